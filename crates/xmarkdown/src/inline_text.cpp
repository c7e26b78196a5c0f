/*
 * Builds the text for inline parsing and maps its offsets back to the source. Each assign method
 * replaces the content and the sorted list of pieces, which pair a content offset with its source
 * offset. The mapping methods search that list, so they need a piece: after assign_lines with no
 * lines there is none to find.
 */
#include "inline_text.h"

#include <algorithm>

#include "chars.h"

namespace xmarkdown::detail {

void InlineText::assign_lines(std::string_view source, std::span<const Line> lines) {
  source_ = source;
  pieces_.clear();
  if (lines.empty()) {
    content_ = {};
    return;
  }
  // The content's end: the last line without its trailing white space.
  std::uint32_t last_end = lines.back().end;
  while (last_end > lines.back().start && is_space_or_tab(source[last_end - 1])) --last_end;

  bool contiguous = true;
  for (std::size_t i = 1; i < lines.size(); ++i) contiguous = contiguous && lines[i].start == lines[i - 1].eol_end;
  if (contiguous) {
    content_ = source.substr(lines.front().start, last_end - lines.front().start);
    pieces_.push_back({0, lines.front().start});
    return;
  }
  buffer_.clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    // For "> ab\n> cd" with lines starting at 2 and 7, the pieces are {0, 2} and {3, 7}, so
    // content offset 3 maps to 7.
    pieces_.push_back({static_cast<std::uint32_t>(buffer_.size()), line.start});
    const std::uint32_t end = i + 1 == lines.size() ? last_end : line.eol_end;
    buffer_.append(source.substr(line.start, end - line.start));
  }
  // Taken after the last append, since growth can move the buffer's bytes.
  content_ = buffer_;
}

void InlineText::assign_span(std::string_view source, std::uint32_t start, std::uint32_t end) {
  source_ = source;
  pieces_.clear();
  pieces_.push_back({0, start});
  content_ = source.substr(start, end - start);
}

std::size_t InlineText::piece_of(std::uint32_t offset) const {
  if (pieces_.size() == 1) return 0;
  const auto after = std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                                      [](std::uint32_t value, const Piece& piece) { return value < piece.content_start; });
  return static_cast<std::size_t>(after - pieces_.begin()) - 1;
}

std::uint32_t InlineText::to_source(std::uint32_t offset) const {
  const Piece& piece = pieces_[piece_of(offset)];
  return piece.source_start + (offset - piece.content_start);
}

// Maps the last byte and steps past it: in the example above an end at 3 gives 5, just after the
// line ending, where to_source(3) gives 7, past the next prefix.
std::uint32_t InlineText::to_source_end(std::uint32_t offset) const {
  if (offset == 0) return to_source(0);
  return to_source(offset - 1) + 1;
}

bool InlineText::contiguous(std::uint32_t start, std::uint32_t end) const {
  return pieces_.size() == 1 || end <= start || piece_of(start) == piece_of(end - 1);
}

}  // namespace xmarkdown::detail
