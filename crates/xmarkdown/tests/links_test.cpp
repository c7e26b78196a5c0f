/*
 * Checks find_links() on plain text: which URLs and mail addresses it finds, where each one ends,
 * and how it tells the two kinds apart.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "xmarkdown/links.h"

namespace xmarkdown {
namespace {

struct LinkCase {
  std::string_view text;
  std::vector<std::string_view> links;  // the text of each link found
};

TEST(FindLinks, WhatIsFoundAndWhereItEnds) {
  const LinkCase cases[] = {
      {"see https://a.b/x.", {"https://a.b/x"}},
      {"(https://a.b/(c))", {"https://a.b/(c)"}},
      {"https://bücher.de/ä", {"https://bücher.de/ä"}},
      {"mail a@b.com now", {"a@b.com"}},
      {"mail a@b now", {}},
      {"https:// alone", {}},
      {"https://", {}},
      {"[https://a.b]", {"https://a.b"}},
      {"\"http://a.b/c?d=e&f\", then", {"http://a.b/c?d=e&f"}},
      {"two: http://a.b and ftp://c.d/e!", {"http://a.b", "ftp://c.d/e"}},
      {"mailto:x@y.org.", {"mailto:x@y.org"}},
      {"first.last+tag@mail.example.co.uk.", {"first.last+tag@mail.example.co.uk"}},
      {"user@-bad.com", {}},
      {"https://user@host.com/x", {"https://user@host.com/x"}},
      {"<https://a.b/c>", {"https://a.b/c"}},
      {"a:b and 1://x", {}},
  };
  for (const LinkCase& c : cases) {
    std::vector<std::string_view> found;
    for (const FoundLink& link : find_links(c.text))
      found.push_back(c.text.substr(link.range.start, link.range.end - link.range.start));
    EXPECT_EQ(found, c.links) << c.text;
  }
}

TEST(FindLinks, TellsUrlsFromAddresses) {
  const auto links = find_links("https://a.b x@y.z");
  // Fatal on purpose of the indexing below, which needs both links to be there.
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].kind, FoundLinkKind::Url);
  EXPECT_EQ(links[1].kind, FoundLinkKind::Email);
}

}  // namespace
}  // namespace xmarkdown
