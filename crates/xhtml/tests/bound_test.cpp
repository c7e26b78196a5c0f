/*
 * Checks bounded_page from both sides: pages that keep nesting must come back shorter, ordinary
 * pages must come back whole, and a size cut must not split a character. The nesting test parses
 * the cut page with Document::parse, so it measures the real tree and not the scan's own count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "xhtml/bound.h"
#include "xhtml/document.h"

namespace xhtml {
namespace {

constexpr std::size_t kNesting = 40;

std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

// The element nesting depth of the parsed page.
std::size_t parsed_depth(std::string_view html) {
  // Only elements add a level and a text takes its parent's depth, so a lone paragraph measures 3:
  // html, body, p.
  const auto document = Document::parse(html);
  std::size_t deepest = 0;
  std::vector<std::pair<Node, std::size_t>> pending{{document.root(), 0}};
  while (!pending.empty()) {
    // Copied, not referenced, because pop_back destroys the stack's entry.
    const auto [node, depth] = pending.back();
    pending.pop_back();
    deepest = std::max(deepest, depth);
    for (const Node child : node.children()) pending.emplace_back(child, depth + (child.is_element() ? 1 : 0));
  }
  return deepest;
}

// Pages built to nest deeper than the scan sees if it trusts what it should
// not: every one is cut so that the parsed tree stays within the bound.
TEST(HtmlBound, HostilePagesAreCutBeforeTheyNestTooDeep) {
  // Each piece leaves elements open in the parser while something in it looks like a close, or
  // makes the parser add or ignore elements. The slash in a div start tag, for one, closes nothing
  // in HTML.
  const std::string_view pieces[] = {
      "<div>",
      "<b>",
      "<div/>",
      "<table><td>",
      "<div></x>",
      "<div><!--</div>-->",
      "<div title=\"></div>\">",
      "<div title='a'></div'>",
      "<div><script></div></script>",
      "<svg><p><path/>",
      "<svg><foreignObject><path/>",
      "<math><mi><img>",
      "<div><![CDATA[</div>]]>",
      "<select><style></select><div>",
      "<script><!--<script></script></div><div>",
      "<frameset><div>",
      "<b id=1><p><b id=2><p>",
      "<div><b></div>x",
      "<li><ul>",
      "<optgroup>",
      "<select><div><option><select><option>",
      "<table><tr><td><table><tr><td>",
      "<tbody><optgroup></tbody>",
      "<select><ul></select><li></ul>",
      "<ul><li><table><td></ul>",
  };
  for (const std::string_view piece : pieces) {
    const std::string page = repeated(piece, 3000) + "end";
    const std::string_view bounded = bounded_page(page, kMaxPageBytes, kNesting);
    EXPECT_LT(bounded.size(), page.size()) << piece;
    // The tree may be deeper than the scan's count because the parser adds elements. With table
    // and td, 40 counted elements are 20 pairs; tbody and tr are implied in each, giving 80
    // levels, and html and body make 82, within the limit of 83.
    EXPECT_LE(parsed_depth(bounded), 2 * kNesting + 3) << piece;
  }
}

TEST(HtmlBound, PagesOfOrdinaryShapeAreKeptWhole) {
  // The space before the circle's slash matters: an unquoted value runs to a space or ">", so
  // without it the slash would join the value and the element would stay open.
  const std::string icon = "<svg viewBox='0 0 9 9'><title>Icon</title><path d='M0 0'/><circle r=1 /></svg>";
  const std::string_view pages[] = {
      "<p>one<p>two<br><img src=x alt='<div>'><hr><input>",
      "<ul><li>a<li>b<li><ul><li>c</ul></ul>",
      "<dl><dt>t<dd>d<dt>u<dd>e</dl>",
      "<table><tr><td>1<td>2<tr><td>3<th>4</table>",
      "<select><option>a<option>b<optgroup><option>c</select>",
      "<div><script>if (a<b && c>d) document.write('<div>')</script></div>",
      "<div><style>a > b { color: red }</style><textarea><p></textarea></div>",
      "<div><!-- <div> --><!--><!---></div>",
      "<pre><code>x</code></pre><?php x ?></div>",
  };
  for (const std::string_view page : pages) {
    // With 500 copies against a bound of 40, even one element per copy wrongly counted as open
    // would get the page cut.
    const std::string many = "<!DOCTYPE html><html><head><meta charset=utf-8><title>a</title><link rel=x></head><body>" +
                             repeated(page, 500) + repeated(icon, 500) + "</body></html>";
    EXPECT_EQ(bounded_page(many, kMaxPageBytes, kNesting).size(), many.size()) << page;
  }
}

TEST(HtmlBound, SizeIsCutAtACharacterBoundary) {
  const std::string page = "<p>" + repeated("é", 10);  // two bytes each
  // Three bytes of tag and two characters make 7. Byte 8 would be half of the third character, so
  // the cut moves back to 7, while a limit of 9 fits it exactly.
  EXPECT_EQ(bounded_page(page, 8, kNesting), "<p>éé");
  EXPECT_EQ(bounded_page(page, 9, kNesting), "<p>ééé");
  EXPECT_EQ(bounded_page(page, 100, kNesting), page);
  // The 500 bytes fit the size limit, so nesting decides: ten are kept and the cut falls before
  // the eleventh.
  EXPECT_EQ(bounded_page(repeated("<div>", 100), 1000, 10), repeated("<div>", 10));
  EXPECT_EQ(bounded_page("", 10, 10), "");
}

}  // namespace
}  // namespace xhtml
