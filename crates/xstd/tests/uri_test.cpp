#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "xstd/uri.h"

namespace xstd {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

TEST(Uri, ParsesTheComponentsOfAbsoluteAndRelativeForms) {
  struct Case {
    std::string_view text;
    std::string_view scheme;
    std::string_view host;
    std::optional<std::uint16_t> port;
    std::string_view path;
    std::optional<std::string_view> query;
  };
  const Case cases[] = {
      {"https://api.example.com/v1/chat?stream=true", "https", "api.example.com", {}, "/v1/chat", "stream=true"},
      {"http://127.0.0.1:11434/api/tags", "http", "127.0.0.1", 11434, "/api/tags", {}},
      {"http://[::1]:1234/v1", "http", "[::1]", 1234, "/v1", {}},
      {"https://user:secret@example.com", "https", "example.com", {}, "", {}},
      {"https://example.com?", "https", "example.com", {}, "", ""},
      {"https://example.com/a%20b#top", "https", "example.com", {}, "/a%20b", {}},
      {"http:///no-host", "http", "", {}, "/no-host", {}},
      {"/v1/models?limit=2", "", "", {}, "/v1/models", "limit=2"},
  };
  for (const auto& c : cases) {
    auto uri = Uri::parse(c.text);
    ASSERT_TRUE(uri.has_value()) << c.text << ": " << uri.error().message();
    EXPECT_EQ(uri->text(), c.text);
    EXPECT_EQ(uri->scheme(), c.scheme) << c.text;
    EXPECT_EQ(uri->host(), c.host) << c.text;
    EXPECT_EQ(uri->port(), c.port) << c.text;
    EXPECT_EQ(uri->path(), c.path) << c.text;
    EXPECT_EQ(uri->query(), c.query) << c.text;
    EXPECT_EQ(uri->is_absolute(), !c.scheme.empty()) << c.text;
  }
}

TEST(Uri, RejectsWhatNoTransportCouldSendWithoutRepeatingTheText) {
  const std::string_view cases[] = {
      "",
      "not a uri",
      "api.example.com/v1",
      "https//example.com",
      "1http://example.com",
      "https:example.com",
      "https://exa mple.com/",
      "https://example.com/a b",
      "https://example.com/%zz",
      "https://example.com/%4",
      "https://example.com:99999/",
      "https://example.com:8o/",
      "https://[::1/",
      "https://[::1]x/",
      "https://example.com/\r\nHost: evil",
      "https://example.com/?key=\"secret\"",
      "https://example.com/caf\xC3\xA9",
  };
  for (const auto text : cases) {
    auto uri = Uri::parse(text);
    ASSERT_FALSE(uri.has_value()) << text;
    EXPECT_THAT(uri.error().message(), StartsWith("invalid URI: "));
    if (!text.empty()) {
      EXPECT_THAT(uri.error().message(), Not(HasSubstr(text)));
    }
  }
}

TEST(Uri, LoggableFormLeavesOutCredentialsQueryAndFragment) {
  EXPECT_EQ(Uri::parse("https://me:pw@generativelanguage.example.com:8443/v1/models?key=SECRET#x")->loggable(),
            "https://generativelanguage.example.com:8443/v1/models");
  EXPECT_EQ(Uri::parse("/v1/models?key=SECRET")->loggable(), "/v1/models");
}

}  // namespace
}  // namespace xstd
