/*
 * Checks the ordered header collection and the parsing that guards it. Names and values are parsed
 * into their own types before they can enter a HeaderMap, lookups ignore case, and iteration gives
 * the fields in order with the spelling they were added with. The last test covers which names
 * count as credentials.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "http_client/header_map.h"

namespace http_client {
namespace {

// Dereferences the parse result unchecked, as value does, so both are only for literals known to
// be valid; rejected text is tested through parse itself.
HeaderName name(std::string_view text) { return *HeaderName::parse(text); }
HeaderValue value(std::string_view text) { return *HeaderValue::parse(text); }

// Flattens the map in iteration order and keeps the spelling of each name, so one comparison
// covers order, case and duplicates.
std::vector<std::string> fields(const HeaderMap& headers) {
  std::vector<std::string> lines;
  for (const auto& [field_name, field_value] : headers) {
    lines.push_back(std::string(field_name.text()) + ": " + std::string(field_value.text()));
  }
  return lines;
}

TEST(HeaderMap, LooksUpWithoutRegardToCaseAndKeepsTheOrderAdded) {
  HeaderMap headers;
  headers.append(name("Content-Type"), value("application/json"));
  headers.append(name("Accept"), value("text/event-stream"));
  headers.append(name("x-extra"), value("1"));
  headers.append(name("X-Extra"), value("2"));

  EXPECT_EQ(*headers.get("content-type"), "application/json");
  // With two fields of the same name, get returns the one added first; get_all gives both in the
  // order added.
  EXPECT_EQ(*headers.get("X-EXTRA"), "1");
  ASSERT_EQ(headers.get_all("x-extra").size(), 2u);
  EXPECT_EQ(*headers.get_all("x-extra")[1], "2");
  EXPECT_EQ(headers.get("missing"), nullptr);
  EXPECT_THAT(fields(headers),
              ::testing::ElementsAre("Content-Type: application/json", "Accept: text/event-stream", "x-extra: 1",
                                     "X-Extra: 2"));
}

TEST(HeaderMap, InsertReplacesEveryFieldOfTheNameInPlaceOfTheFirst) {
  HeaderMap headers;
  headers.append(name("a"), value("1"));
  headers.append(name("User-Agent"), value("one"));
  headers.append(name("b"), value("2"));
  headers.append(name("user-agent"), value("two"));
  // The new field takes the position of the first match and its own spelling, and the later match
  // is dropped. A name not yet present, such as "c" below, goes to the end.
  headers.insert(name("USER-AGENT"), value("three"));
  headers.insert(name("c"), value("3"));
  EXPECT_THAT(fields(headers), ::testing::ElementsAre("a: 1", "USER-AGENT: three", "b: 2", "c: 3"));

  EXPECT_EQ(headers.remove("user-agent"), 1u);
  EXPECT_EQ(headers.remove("user-agent"), 0u);
  EXPECT_THAT(fields(headers), ::testing::ElementsAre("a: 1", "b: 2", "c: 3"));
}

TEST(HeaderMap, NamesMustBeTokensAndValuesMustNotBreakTheLine) {
  for (const auto bad : {"", "Content Type", "x:y", "caf\xC3\xA9", "a\r\n"}) {
    ASSERT_FALSE(HeaderName::parse(bad).has_value()) << bad;
    EXPECT_EQ(HeaderName::parse(bad).error().message(), "invalid HTTP header name");
  }
  using namespace std::string_view_literals;
  // The sv suffix keeps the length of each literal. Through a plain char pointer "a\0b" would end
  // at the zero byte and be tested as the valid value "a".
  for (const auto bad : {"a\r\nInjected: yes"sv, "a\nb"sv, "a\0b"sv, "\x7f"sv}) {
    ASSERT_FALSE(HeaderValue::parse(bad).has_value());
    EXPECT_EQ(HeaderValue::parse(bad).error().message(), "invalid HTTP header value");
  }
  EXPECT_TRUE(HeaderValue::parse("").has_value());
  // Tabs and bytes above 0x7F are accepted in a value, though the same two bytes make a name
  // invalid above.
  EXPECT_TRUE(HeaderValue::parse("Bearer sk-1\t\xC3\xA9").has_value());
}

TEST(HeaderMap, CredentialNamesAreKnownInAnyCase) {
  for (const auto credential : {"Authorization", "cookie", "X-Api-Key", "x-goog-api-key"}) {
    EXPECT_TRUE(is_credential_header(name(credential))) << credential;
  }
  // The whole name has to match: "x-api-key-id" merely begins with a credential name and is not
  // one.
  for (const auto plain : {"Content-Type", "anthropic-version", "x-api-key-id", "Proxy-Authorization"}) {
    EXPECT_FALSE(is_credential_header(name(plain))) << plain;
  }
}

}  // namespace
}  // namespace http_client
