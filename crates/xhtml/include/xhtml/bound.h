#pragma once

// Bounding a page from outside before it is parsed.
//
// The parser's time grows with the square of the element nesting depth (a
// few kilobytes of "<b>" nested ten thousand deep take seconds), and its
// memory with the page. A page is therefore cut before parsing: at
// `max_bytes` bytes, and at the first start tag that could take the nesting
// past `max_nesting` elements.
//
//   const auto document = Document::parse(bounded_page(body, kMaxPageBytes, kMaxPageNesting));
//
// The nesting is read by a scan that never underestimates it: it follows the
// tokenizer's states that decide what a tag is (attribute values, comments,
// raw text such as scripts, foreign content such as inline SVG), counts every
// start tag that may open an element and closes an element only on an end tag
// that certainly closes it. Where the scan cannot tell what the parser will
// do (a frameset, a script that opens "<!--" and then "<script", CDATA
// outside SVG and MathML), it stops closing elements and counts every start
// tag from there on. The elements the parser adds by itself (a table's body
// and row, reopened formatting elements) at most double the count, so the
// parsed tree is at most 2 * max_nesting + 3 elements deep.
//
// A cut falls on a "<" or a character boundary, so a UTF-8 page stays UTF-8.
// The scan is linear in the page.

#include <cstddef>
#include <string_view>

namespace xhtml {

// 5 MiB: the longest page a fetched link keeps.
inline constexpr std::size_t kMaxPageBytes = 5 * 1024 * 1024;
// Deeper than any page of ordinary shape (a few dozen levels), shallow enough
// that parsing stays in milliseconds.
inline constexpr std::size_t kMaxPageNesting = 400;

// The longest prefix of `html` within both bounds.
std::string_view bounded_page(std::string_view html, std::size_t max_bytes, std::size_t max_nesting);

}  // namespace xhtml
