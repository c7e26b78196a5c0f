// Whatever bytes a page holds, reading it ends: the bound cuts it to a
// prefix within its size, the parsed tree stays within the nesting bound and
// holds no more nodes than the page has bytes (besides the implied html,
// head and body), and the walks and lookups end. Seeded mutations of a
// corpus of pages, a fixed number of them (fewer under AddressSanitizer,
// which runs them in CI too).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "xhtml/bound.h"
#include "xhtml/document.h"
#include "xstd/testing/mutations.h"

namespace xhtml {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kPages = 1'500;
#else
constexpr int kPages = 8'000;
#endif

constexpr std::size_t kPageBytes = 16 * 1024;
constexpr std::size_t kPageNesting = 60;

const std::vector<std::string>& page_corpus() {
  static const std::vector<std::string> corpus = {
      "<!DOCTYPE html><html><head><title>Tea &amp; cakes &#x1F375; &lt;b&gt;</title>"
      "<script>if (a < b && c > d) document.write('<div>');</script><style>p > a { color: red }</style></head>"
      "<body><div class=\"result results_links\"><a class=\"result__a\" href=\"//e.x/l/?uddg=https%3A%2F%2Fa.b\">"
      "A <b>bold <i>and</i></b> link</a><p>Para<br>graph<p>Another <table><tr><td>cell<td>cell</table>"
      "<ul><li>one<li>two<ol><li>three</ol></ul></div><!-- a comment -- with --> <![CDATA[ raw ]]>"
      "<template><span>inside</span></template></body></html>",
      "<svg viewBox=\"0 0 10 10\"><path d=\"M0 0\"/><foreignObject><div><p>html in svg</p></div></foreignObject>"
      "</svg><math><mi>x</mi><annotation-xml encoding=\"text/html\"><div>y</div></annotation-xml></math>",
      "<frameset><frame src=\"a\"></frameset><noscript><div>no</div></noscript><textarea><div></textarea>"
      "<title><b>not bold</b></title><plaintext><div>",
      "<div title='a\"b' data-x=\"1\" hidden><img src=x alt=\"&quot;\"><embed src=\"f.pdf\" type=application/pdf>"
      "<audio><source src=a.mp3></audio></div></div></div><p></p></p></span>",
      "<b><i><u><s><b><i><u><s>mis</b>nested</i>formatting</u>elements</s><table><b>in<tr>table</b></tr></table>",
  };
  return corpus;
}

struct Shape {
  std::size_t nodes = 0;
  std::size_t depth = 0;  // elements
};

Shape shape_of(const Document& document) {
  Shape shape;
  std::vector<std::pair<Node, std::size_t>> pending{{document.root(), 0}};
  while (!pending.empty()) {
    const auto [node, depth] = pending.back();
    pending.pop_back();
    ++shape.nodes;
    shape.depth = std::max(shape.depth, depth);
    for (const Node child : node.children()) pending.emplace_back(child, depth + (child.is_element() ? 1 : 0));
  }
  return shape;
}

TEST(HtmlProperties, AnyPageIsCutReadAndWalkedWithinItsBounds) {
  xstd::testing::Mutator mutator(20'251'220, "<>/=\"'!-&;#x abcdiv<p<b<table<svg<script<!--");
  for (int i = 0; i < kPages; ++i) {
    std::string page = mutator.next(page_corpus(), 4 * kPageBytes);
    if (mutator.one_in(10)) page = std::string(mutator.below(3'000), '<') + page;  // a nesting bomb in front
    const std::string_view bounded = bounded_page(page, kPageBytes, kPageNesting);
    ASSERT_TRUE(page.starts_with(bounded)) << "page " << i;
    ASSERT_LE(bounded.size(), kPageBytes) << "page " << i;

    const Document document = Document::parse(bounded);
    const Shape shape = shape_of(document);
    // The document node and the implied html, head and body.
    ASSERT_LE(shape.nodes, bounded.size() + 4) << "page " << i << ": " << bounded;
    ASSERT_LE(shape.depth, 2 * kPageNesting + 3) << "page " << i << ": " << bounded;

    std::size_t walked = 0;
    walk(document.root(), [&](Node node) {
      ++walked;
      (void)node.tag_name();
      (void)node.attribute("href");
      (void)node.text();
    });
    ASSERT_EQ(walked, shape.nodes) << "page " << i;
    for (const Node link : elements_with_class(document.root(), "result__a")) ASSERT_TRUE(link.is_element());
    // A byte that is no UTF-8 becomes U+FFFD, three bytes.
    ASSERT_LE(decode_title_text(page).size(), 3 * page.size() + 8) << "page " << i;
  }
}

}  // namespace
}  // namespace xhtml
