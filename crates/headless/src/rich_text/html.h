#pragma once

// The markups of the HTML inside a Markdown document: an HTML block's text
// or one piece of inline HTML, parsed as a whole document (the parser adds
// the implied html, head and body elements) after the page bound has cut it
// (xhtml/bound.h).
//
// Four elements make markups, each start at (start, r) and each end at
// (end, r), start..end being the HTML's range in the tag text and r the rich
// offset at that moment:
//
//   img    Tag Image, TagEnd Image: "src" (no markup without it), "title",
//          "alt", "class" (style and fit, class_style.h), then "height" and
//          "width" (length_from_string), which win over size classes
//   div    Tag Div with its class's style, its children, TagEnd Div
//   embed  Tag Embed, TagEnd Embed: "src" (no markup without it), "name",
//          "type", "class"
//   audio  Tag Audio with no tracks, TagEnd Audio
//
// Other elements are looked through (their children are visited); comments
// and doctypes give nothing. Text does not show: a line feed alone moves the
// rich offset by one; any other text gives an empty paragraph at (0, 0), an
// empty run and its end. Attribute names are matched in lower case; the
// first attribute of a name counts.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "geometry/definite_length.h"
#include "headless/rich_text/rich_text_markup.h"
#include "xstd/shared_string.h"

namespace headless::rich_text {

// Appends the markups of `html` (the tag text start..end) to `markups`,
// advancing `rich_offset` by the lone line feeds.
void compute_html(std::size_t start, std::size_t end, std::size_t& rich_offset, std::string_view html,
                  std::vector<RichTextMarkup>& markups);

// An attribute's length: "40%" is 0.4 of the parent, "40px" and "40" are
// pixels; none for anything else (spaces, other units, non-numbers).
std::optional<geometry::DefiniteLength> length_from_string(const xstd::SharedString& text);

}  // namespace headless::rich_text
