/*
 * Turns markdown and its markups into plain vectors of strings and positions that a test can
 * compare whole, and gives GoogleTest readable output for positions, ranges and markups. The
 * helpers that take markdown parse it afresh on each call and keep no state. The placeholder check
 * is built on the walk that gathers a markup's positions.
 */
#pragma once

// Helpers shared by the rich text tests.

#include <fmt/core.h>

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "headless/rich_text/markdown.h"
#include "headless/rich_text/rich_text_markup.h"
#include "headless/testing/rich_text.h"

namespace headless::rich_text {

// GoogleTest prints positions and ranges in their debug forms.
inline void PrintTo(const RichTextIx& ix, std::ostream* out) { *out << fmt::format("{}", ix); }
// GoogleTest finds these by argument-dependent lookup, so they stand in the namespace of the types
// they print and not in the tests namespace below.
inline void PrintTo(const RichTextRange& range, std::ostream* out) { *out << fmt::format("{}", range); }
inline void PrintTo(const RichTextMarkup& markup, std::ostream* out) { *out << fmt::format("{}", markup); }

}  // namespace headless::rich_text

namespace headless::rich_text::tests {

// The debug form of each markup, one a line.
inline std::vector<std::string> debug_lines(std::span<const RichTextMarkup> markups) {
  std::vector<std::string> lines;
  lines.reserve(markups.size());
  for (const RichTextMarkup& markup : markups) lines.push_back(fmt::format("{:?}", markup));
  return lines;
}

inline std::vector<std::string> converted(std::string_view markdown) {
  return debug_lines(rich_text_markups_from_markdown(markdown));
}

using headless::testing::rich_text_fixtures;

// The source text of each displayed piece (text_rich_text_ranges).
inline std::vector<std::string> shown_pieces(std::string_view markdown) {
  std::vector<std::string> pieces;
  for (const RichTextRange& range : text_rich_text_ranges(rich_text_markups_from_markdown(markdown))) {
    pieces.emplace_back(markdown.substr(range.start.tag_text_utf8_ix,
                                        range.end.tag_text_utf8_ix - range.start.tag_text_utf8_ix));
  }
  return pieces;
}

// Every position a markup carries, in its order.
inline std::vector<RichTextIx> positions_of(const RichTextMarkup& markup) {
  std::vector<RichTextIx> found;
  // Picks positions by member name, so a new kind of payload is covered once it has one of these
  // members. A payload with several adds from each in this order, and one with none adds nothing.
  const auto add = [&](const auto& payload) {
    if constexpr (requires { payload.rich_text_ix; }) found.push_back(payload.rich_text_ix);
    if constexpr (requires { payload.rich_text_range; }) {
      found.push_back(payload.rich_text_range.start);
      found.push_back(payload.rich_text_range.end);
    }
    if constexpr (requires { payload.pieces(); }) {
      for (const RichTextRange& piece : payload.pieces()) {
        found.push_back(piece.start);
        found.push_back(piece.end);
      }
    }
  };
  std::visit(
      [&](const auto& payload) {
        // A payload with a `value` wraps a variant of its own, so it is opened one level further
        // before its positions are read.
        if constexpr (requires { payload.value; }) {
          std::visit(add, payload.value);
        } else {
          add(payload);
        }
      },
      markup.value);
  return found;
}

// The empty paragraph, run and end that stand for text inside embedded HTML.
inline bool is_html_text_placeholder(const RichTextMarkup& markup) {
  const auto at_origin = positions_of(markup);
  // Without this, a markup that carries no position would pass the loop below unchecked.
  if (at_origin.empty()) return false;
  for (const RichTextIx& ix : at_origin) {
    if (ix != RichTextIx{}) return false;
  }
  const auto* tag = markup.get_if<RichTextTag>();
  const auto* end = markup.get_if<RichTextTagEnd>();
  return markup.get_if<RichTextMarkup::Text>() || (tag && tag->get_if<RichTextTag::Paragraph>()) ||
         (end && end->get_if<RichTextTagEnd::Paragraph>());
}

}  // namespace headless::rich_text::tests
