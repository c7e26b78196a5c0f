#pragma once

// A web page as Markdown text, the form in which a fetched page goes to a
// model, and the escapes that keep outside text inert inside Markdown.
//
//   markdown_from_html("<h2>Notes</h2><p>See <a href=\"/a b\">this</a></p>")
//       // "## Notes\n\nSee [this](/a%20b)"
//
// What the page keeps: headings ("#" to "######"), paragraphs and other
// blocks separated by a blank line, links ("[text](href)"), lists ("- " and
// "1. ", nested lists indented), emphasis ("*", "**"), inline code and code
// blocks (fenced with more backticks than the code holds), line breaks, rules,
// and tables as one line of text per row with " | " between cells. White
// space is collapsed outside code; the head, scripts, styles, templates,
// frames, SVG and MathML are dropped with everything in them. The text itself
// is not escaped: the result is read, not rendered.
//
// Limits: the page is first cut by xhtml::bounded_page (xhtml/bound.h) to
// kMaxPageBytes and kMaxPageNesting; the walk keeps its own stack, and lists
// indent at most kMaxListIndent levels, so the result grows at most linearly
// with the page.

#include <cstddef>
#include <string>
#include <string_view>

namespace ai::html {

inline constexpr std::size_t kMaxListIndent = 8;

std::string markdown_from_html(std::string_view html);

// `text` as Markdown text that shows as itself: "\" before each character
// that could start markup (emphasis, links, code, HTML tags, character
// references, headings, lists), and line breaks as spaces, so the text stays
// on one line.
std::string escape_markdown_text(std::string_view text);

// `url` as a link destination that nothing in it can end or break: spaces,
// "(", ")", "<", ">", "\", "`" and control characters are percent-encoded.
std::string markdown_link_destination(std::string_view url);

}  // namespace ai::html
