/*
 * Runs compute_content_urls over short texts and compares the links it finds, in order and with
 * repeats kept, with the expected lists.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/xmessage_content/content_urls.h"

namespace ai::xmessage_content {
namespace {

// Copies each link into a string of its own, so that the lists can be compared and printed by
// gtest.
std::vector<std::string> urls_in(std::string_view text) {
  std::vector<std::string> found;
  for (const auto& url : compute_content_urls(text)) found.emplace_back(url);
  return found;
}

TEST(ComputeContentUrls, LinkFinderTable) {
  struct Case {
    std::string_view text;
    std::vector<std::string> urls;
  };
  const Case cases[] = {
      {"see example.com/x.", {"example.com/x"}},
      {"a@b.com", {}},
      {"mail info.me@b.com now", {}},
      {"https://bücher.de/a", {"https://bücher.de/a"}},
      {"bücher.de and 例子.中国", {"bücher.de", "例子.中国"}},
      {"a.com then a.com", {"a.com", "a.com"}},
      {"version 1.2", {}},
      {"notes.txt and file.pdf", {}},
      {"HTTP://Example.COM/Path?q=1&r=2#top, then", {"HTTP://Example.COM/Path?q=1&r=2#top"}},
      {"WWW.EXAMPLE.ORG:8080/x?", {"WWW.EXAMPLE.ORG:8080/x"}},
      {"(see https://a.org/x_(y)).", {"https://a.org/x_(y)"}},
      {"[https://a.org/x]", {"https://a.org/x"}},
      {"\"example.com\"", {"example.com"}},
      {"<https://a.org/x>", {"https://a.org/x"}},
      {"詳細はhttps://a.org/x。", {"https://a.org/x。"}},
      {"http://localhost:8080/x", {"http://localhost:8080/x"}},
      {"localhost:8080 and 192.168.0.1", {}},
      {"xhttp://a.com and ftp://a.com/x", {}},
      {"https:// and http://", {}},
      {"-a.com a-.com a-b.com", {"a-b.com"}},
      {"example.comx", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(urls_in(c.text), c.urls) << c.text;
  }
}

}  // namespace
}  // namespace ai::xmessage_content
