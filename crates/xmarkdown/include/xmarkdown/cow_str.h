#pragma once

// CowStr: a text carried by an event or a tag. Most are views into the parsed
// source (text that Markdown leaves as it is); the others hold bytes of their
// own (a decoded entity, lines joined without their container prefixes) or
// point at a constant (typographic punctuation). Copying a view copies the
// view: it is valid while the source text is alive and unchanged.

#include <cstddef>
#include <memory>
#include <string_view>

namespace xmarkdown {

namespace detail {
class SourceMove;
}

class CowStr {
 public:
  CowStr() = default;

  // A view into the parsed source.
  static CowStr borrowed(std::string_view source_bytes) { return CowStr(source_bytes, Storage::Source); }
  // A text that lives as long as the program (a string literal).
  static CowStr constant(std::string_view static_text) { return CowStr(static_text, Storage::Constant); }
  // A copy of `text`, owned by this value.
  static CowStr owned(std::string_view text);

  CowStr(const CowStr& other);
  CowStr& operator=(const CowStr& other);
  CowStr(CowStr&&) noexcept = default;
  CowStr& operator=(CowStr&&) noexcept = default;
  ~CowStr() = default;

  std::string_view view() const { return view_; }
  operator std::string_view() const { return view_; }
  bool empty() const { return view_.empty(); }
  std::size_t size() const { return view_.size(); }
  // True when the text is a view into the parsed source.
  bool is_borrowed() const { return storage_ == Storage::Source; }

  friend bool operator==(const CowStr& a, const CowStr& b) { return a.view_ == b.view_; }
  friend bool operator==(const CowStr& a, std::string_view b) { return a.view_ == b; }

 private:
  friend class detail::SourceMove;
  enum class Storage : unsigned char { Source, Constant, Owned };

  CowStr(std::string_view view, Storage storage) : view_(view), storage_(storage) {}

  std::string_view view_;
  std::unique_ptr<char[]> bytes_;  // Owned only
  Storage storage_ = Storage::Constant;
};

}  // namespace xmarkdown
