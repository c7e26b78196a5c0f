/*
 * Checks the conversion of HTML pages to Markdown on small samples, its limits on very deep and
 * very large pages, and the escaping of text and link destinations.
 */
#include <gtest/gtest.h>

#include <string>

#include "ai/html/markdown.h"
#include "xhtml/bound.h"

namespace ai::html {
namespace {

// Views are enough because the rows are built from string literals, which outlive the test.
struct Case {
  std::string_view name;
  std::string_view html;
  std::string_view markdown;
};

TEST(HtmlMarkdown, PagesBecomeMarkdown) {
  // Delimiters grow with their content: code holding single backticks is wrapped in two, and a
  // block holding three gets a fence of four. Whitespace runs collapse in inline code but are kept
  // in pre blocks. The ordered list numbers on from its start attribute, so start=3 gives 3 and 4.
  const Case cases[] = {
      {"one paragraph", "<html><head><title>T</title></head><body><p>Hello,   world!</p></body></html>",
       "Hello, world!"},
      {"plain text", "just text", "just text"},
      {"headings and paragraphs", "<h1>Title</h1><p>One</p><h3> Sub <em>x</em></h3><div>Two</div>",
       "# Title\n\nOne\n\n### Sub *x*\n\nTwo"},
      {"links", "<p>See <a href=\"/a b(1)\">the <b>docs</b></a> and <a>no href</a><a href=x></a>.</p>",
       "See [the **docs**](/a%20b%281%29) and no href."},
      {"emphasis keeps spaces outside", "<p>a<strong> b </strong>c<i></i>d</p>", "a **b** cd"},
      {"lists", "<ul><li>one<li>two<ul><li>inner</li></ul></li></ul><ol start=3><li>x<li>y</ol>",
       "- one\n- two\n  - inner\n\n3. x\n4. y"},
      {"loose list item", "<ul><li><p>a</p><p>b</p></li></ul>", "- a\n\n  b"},
      {"inline code", "<p>Run <code>a  `b`</code> or <code>`</code></p>", "Run `` a `b` `` or `` ` ``"},
      {"code block", "<pre><code>int main() {\n  return 0;\n}\n</code></pre><p>after</p>",
       "```\nint main() {\n  return 0;\n}\n```\n\nafter"},
      {"fence longer than the code's backticks", "<pre>a ``` b</pre>", "````\na ``` b\n````"},
      {"tables as rows", "<table><tr><th>A</th><th>B</th></tr><tr><td>1</td><td><p>2</p></td></tr><tr><td></td><td>3</td></tr></table>",
       "A | B\n1 | 2\n3"},
      {"line breaks and rules", "<p>a<br>b</p><hr><p>c</p>", "a\nb\n\n---\n\nc"},
      {"scripts, styles and the rest dropped",
       "<style>p{}</style><p>a<script>alert('x')</script>b</p><svg><text>s</text></svg><template>t</template>"
       "<noscript>n</noscript>",
       "ab"},
      {"empty page", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(markdown_from_html(c.html), c.markdown) << c.name;
}

TEST(HtmlMarkdown, HostilePagesStayBounded) {
  // Nested far past the bound: the walk neither recurses nor indents without end.
  std::string lists;
  for (int i = 0; i < 100000; ++i) lists += "<ul><li>x";
  // The bound per line is two spaces for each indent level plus the four bytes of "- x" and its
  // newline.
  const std::string markdown = markdown_from_html(lists);
  // One line per item at most, indented at most kMaxListIndent levels.
  EXPECT_LT(markdown.size(), (2 * kMaxListIndent + 4) * xhtml::kMaxPageNesting);
  EXPECT_EQ(markdown.substr(0, 6), "- x\n  ");
  EXPECT_EQ(markdown.find(std::string(2 * kMaxListIndent + 1, ' ')), std::string::npos);

  std::string formatting;
  // This opens 600000 elements, yet the output must stay in proportion to the nesting bound and
  // not to the input.
  for (int i = 0; i < 200000; ++i) formatting += "<b><i><a href=x>";
  EXPECT_LT(markdown_from_html(formatting + "deep").size(), 16 * xhtml::kMaxPageNesting);

  // Plain letters map one to one, so the exact size shows that the 100 bytes beyond the page limit
  // are cut off.
  const std::string huge(xhtml::kMaxPageBytes + 100, 'a');
  EXPECT_EQ(markdown_from_html(huge).size(), xhtml::kMaxPageBytes);
}

TEST(HtmlMarkdown, Escapes) {
  // Entities are not decoded, so &amp; only gains a backslash, and the newline becomes a space to
  // keep the text on one line.
  EXPECT_EQ(escape_markdown_text("a *b* [c](d) <img src=x> &amp; `e` #1 _f_ \\ !g|h~\nnext"),
            "a \\*b\\* \\[c\\]\\(d\\) \\<img src=x\\> \\&amp; \\`e\\` \\#1 \\_f\\_ \\\\ \\!g\\|h\\~ next");
  // Characters that could end or break the destination are percent-encoded, the newline as %0A,
  // while the query's ?, = and & and the non-ASCII letter stay as they are.
  EXPECT_EQ(markdown_link_destination("https://x.org/a b(c)<d>\\`e`?q=1&r=é\n"),
            "https://x.org/a%20b%28c%29%3Cd%3E%5C%60e%60?q=1&r=é%0A");
}

}  // namespace
}  // namespace ai::html
