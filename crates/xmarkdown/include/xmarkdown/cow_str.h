#pragma once

// CowStr: a text carried by an event or a tag. Most are views into the parsed
// source (text that Markdown leaves as it is); the others hold bytes of their
// own (a decoded entity, lines joined without their container prefixes) or
// point at a constant (typographic punctuation). Copying a view copies the
// view: it is valid while the source text is alive and unchanged. Sixteen
// bytes: events are many, and their size is what streams through memory.

#include <cstddef>
#include <cstdint>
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
  CowStr(CowStr&& other) noexcept;
  CowStr& operator=(CowStr&& other) noexcept;
  ~CowStr() { release(); }

  std::string_view view() const { return {data_, size_}; }
  operator std::string_view() const { return view(); }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  // True when the text is a view into the parsed source.
  bool is_borrowed() const { return storage_ == Storage::Source; }

  friend bool operator==(const CowStr& a, const CowStr& b) { return a.view() == b.view(); }
  friend bool operator==(const CowStr& a, std::string_view b) { return a.view() == b; }

 private:
  friend class detail::SourceMove;
  enum class Storage : std::uint8_t { Source, Constant, Owned };

  CowStr(std::string_view view, Storage storage)
      : data_(view.data()), size_(static_cast<std::uint32_t>(view.size())), storage_(storage) {}
  void release();

  const char* data_ = "";
  std::uint32_t size_ = 0;  // texts are below 4 GiB, as the parser's offsets are
  Storage storage_ = Storage::Constant;
};

}  // namespace xmarkdown
