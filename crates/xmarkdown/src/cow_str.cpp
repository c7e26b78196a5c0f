/*
 * Implements the copying, moving and freeing of a string that either points at bytes held
 * elsewhere or owns a heap copy, as storage_ tells. Copying an owned string duplicates its bytes,
 * while copying any other kind shares the pointer. A move takes the pointer over and leaves the
 * source an empty constant, so one buffer never has two owners.
 */
#include "xmarkdown/cow_str.h"

#include <cstring>
#include <memory>
#include <utility>

namespace xmarkdown {

CowStr CowStr::owned(std::string_view text) {
  // The bytes are held by a unique_ptr while they are filled, then by this
  // value, which hands them back to one in release().
  auto bytes = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(bytes.get(), text.data(), text.size());
  return CowStr(std::string_view(bytes.release(), text.size()), Storage::Owned);
}

void CowStr::release() {
  if (storage_ == Storage::Owned) std::unique_ptr<char[]>(const_cast<char*>(data_)).reset();
  // Back to an empty constant, so a second release frees nothing.
  storage_ = Storage::Constant;
  data_ = "";
  size_ = 0;
}

CowStr::CowStr(const CowStr& other) {
  if (other.storage_ == Storage::Owned) {
    *this = owned(other.view());
  } else {
    data_ = other.data_;
    size_ = other.size_;
    storage_ = other.storage_;
  }
}

CowStr& CowStr::operator=(const CowStr& other) {
  if (this == &other) return *this;
  // The copy is complete before the move assignment releases the old bytes.
  if (other.storage_ == Storage::Owned) return *this = owned(other.view());
  release();
  data_ = other.data_;
  size_ = other.size_;
  storage_ = other.storage_;
  return *this;
}

CowStr::CowStr(CowStr&& other) noexcept : data_(other.data_), size_(other.size_), storage_(other.storage_) {
  other.storage_ = Storage::Constant;
  other.data_ = "";
  other.size_ = 0;
}

CowStr& CowStr::operator=(CowStr&& other) noexcept {
  if (this == &other) return *this;
  release();
  data_ = std::exchange(other.data_, "");
  size_ = std::exchange(other.size_, 0);
  storage_ = std::exchange(other.storage_, Storage::Constant);
  return *this;
}

}  // namespace xmarkdown
