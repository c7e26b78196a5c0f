/*
 * Checks the parsed tree, the order of walk, and attribute and class lookups on small pages, all
 * through the public Document and Node calls.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xhtml/document.h"

namespace xhtml {
namespace {

using ::testing::ElementsAre;

// The nodes below `root` as "tag" for elements and "'text'" for texts, in
// the order walk visits them.
std::vector<std::string> walked(Node root) {
  // The document node and comments add no entry, so the "note" comment is missing from the
  // expected list below.
  std::vector<std::string> seen;
  walk(root, [&](Node node) {
    if (node.is_element()) seen.push_back(node.tag_name());
    if (node.kind() == Node::Kind::Text) seen.push_back("'" + std::string(node.text()) + "'");
  });
  return seen;
}

TEST(Html, ParsesAsABrowserWouldAndWalksInDocumentOrder) {
  // The second p closes the first without an end tag, and my-tag, unknown to Gumbo, takes its name
  // from the source text.
  const auto document = Document::parse("<p>One &amp; <b>two</b><my-tag>three</my-tag><!-- note --><p>four");
  EXPECT_EQ(document.root().kind(), Node::Kind::Document);
  EXPECT_THAT(walked(document.root()),
              ElementsAre("html", "head", "body", "p", "'One & '", "b", "'two'", "my-tag", "'three'", "p", "'four'"));

  // Input without markup still gets html, head and body, with all of it as one text.
  const auto plain = Document::parse(R"({"not": "html"})");
  EXPECT_THAT(walked(plain.root()), ElementsAre("html", "head", "body", R"('{"not": "html"}')"));
}

TEST(Html, AttributesAndClasses) {
  const auto document = Document::parse(
      R"(<a HREF="/x?a=1&amp;b=2" class=" first  result__a	last">x</a><a class="Result__a">y</a><a>z</a>)");
  // Class names compare case-sensitively, so "Result__a" on the second link is not found.
  const auto links = elements_with_class(document.root(), "result__a");
  ASSERT_EQ(links.size(), 1u);
  const Node link = links[0];
  EXPECT_EQ(link.attribute("href"), "/x?a=1&b=2");
  EXPECT_EQ(link.attribute("title"), std::nullopt);
  struct Case {
    std::string_view name;
    bool has;
  };
  // Only whole tokens match: a prefix, an empty name or two names joined by spaces must fail.
  for (const Case c : {Case{"first", true}, {"result__a", true}, {"last", true}, {"result", false}, {"", false},
                       {"first  result__a", false}}) {
    EXPECT_EQ(link.has_class(c.name), c.has) << c.name;
  }
  EXPECT_FALSE(link.children()[0].has_class("first")) << "a text node has no classes";
}

}  // namespace
}  // namespace xhtml
