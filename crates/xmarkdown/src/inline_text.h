#pragma once

// InlineText: the inline content of one leaf block as the inline parser
// reads it: its lines joined by their line endings, without the container
// prefixes and indentation before each line, and without the white space at
// the very end. When the lines follow each other in the source with nothing
// left out between them, the content is a view of the source; else it is
// copied. Offsets into the content map back to the source line by line.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "blocks.h"

namespace xmarkdown::detail {

class InlineText {
 public:
  // The lines of a paragraph, heading or title.
  void assign_lines(std::string_view source, std::span<const Line> lines);
  // One stretch of a single line (a table cell, an ATX heading's text).
  void assign_span(std::string_view source, std::uint32_t start, std::uint32_t end);

  std::string_view content() const { return content_; }
  std::string_view source() const { return source_; }

  // The source offset of a content offset, as the start of a range.
  std::uint32_t to_source(std::uint32_t offset) const;
  // The source offset of a content offset, as the end of a range (the end of
  // a line's last byte, not the start of the next line).
  std::uint32_t to_source_end(std::uint32_t offset) const;
  Range source_range(std::uint32_t start, std::uint32_t end) const {
    return {to_source(start), start == end ? to_source(start) : to_source_end(end)};
  }
  // Whether content [start, end) is one unbroken stretch of the source.
  bool contiguous(std::uint32_t start, std::uint32_t end) const;
  // The source bytes of content [start, end), which must be contiguous.
  std::string_view source_view(std::uint32_t start, std::uint32_t end) const {
    return source_.substr(to_source(start), end - start);
  }

 private:
  struct Piece {
    std::uint32_t content_start;
    std::uint32_t source_start;
  };
  std::size_t piece_of(std::uint32_t offset) const;

  std::string_view source_;
  std::string_view content_;
  std::string buffer_;
  std::vector<Piece> pieces_;
};

}  // namespace xmarkdown::detail
