#include "xmarkdown/cow_str.h"

#include <cstring>

namespace xmarkdown {

CowStr CowStr::owned(std::string_view text) {
  CowStr result;
  result.storage_ = Storage::Owned;
  result.bytes_ = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(result.bytes_.get(), text.data(), text.size());
  result.view_ = std::string_view(result.bytes_.get(), text.size());
  return result;
}

CowStr::CowStr(const CowStr& other) : view_(other.view_), storage_(other.storage_) {
  if (storage_ == Storage::Owned) *this = owned(other.view_);
}

CowStr& CowStr::operator=(const CowStr& other) {
  if (this == &other) return *this;
  if (other.storage_ == Storage::Owned) {
    *this = owned(other.view_);
  } else {
    bytes_.reset();
    view_ = other.view_;
    storage_ = other.storage_;
  }
  return *this;
}

}  // namespace xmarkdown
