/*
 * Calls parse_release with release records as JSON text and compares the fields it yields, then
 * checks three helpers around it: the quoting of reply bodies, the building of the query URL and
 * the admission of download URLs. The tests call these functions directly and share no state, so
 * they need neither a server nor an installation.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "download.h"
#include "xstd/base64.h"
#include "xupdate/release.h"

namespace xupdate {
namespace {

using xsemantic_version::SemanticVersion;

TEST(Release, ReadsTheServiceReply) {
  const std::string digest(64, 'A');
  // The unknown `notes` member must be skipped, not refused. The digest goes in as 64 capital
  // letters and comes out in lower case, the form sha256_hex writes.
  const auto release = parse_release(R"({"appVersion":"1.2.3","url":"https://x/a.tar.gz","notes":[1],"sha256":")" +
                                     digest + R"("})");
  ASSERT_TRUE(release.has_value()) << release.error().report();
  EXPECT_EQ(release->app_version, SemanticVersion(1, 2, 3));
  EXPECT_EQ(release->url, "https://x/a.tar.gz");
  EXPECT_EQ(release->sha256, std::string(64, 'a'));

  const auto without_digest = parse_release(R"({"appVersion":"1.2.3","url":"https://x/a.tar.gz"})");
  ASSERT_TRUE(without_digest.has_value());
  EXPECT_EQ(without_digest->sha256, std::nullopt) << "older services send no digest";
  EXPECT_EQ(without_digest->size, std::nullopt);
  EXPECT_EQ(without_digest->signature, std::nullopt);

  // Sixty-four bytes is the length of an Ed25519 signature; the parsed field must hold the decoded
  // bytes, not the Base64 text.
  const std::string signature = xstd::base64::encode(std::string(64, '\x01'));
  const auto signed_release =
      parse_release(R"({"appVersion":"1.2.3","url":"https://x/a.tar.gz","size":48213377,"signature":")" + signature +
                    R"("})");
  ASSERT_TRUE(signed_release.has_value()) << signed_release.error().report();
  EXPECT_EQ(signed_release->size, 48213377u);
  EXPECT_EQ(signed_release->signature, std::vector<std::uint8_t>(64, 1));
}

TEST(Release, RefusesMalformedReplies) {
  // Each reply is broken in one place. "AAAA" is valid Base64 but decodes to three bytes, so it
  // fails on length alone, and a repeated `url` is refused rather than settled by taking the first
  // or last.
  for (const std::string_view json : {
           R"({"appVersion":"v1.2.3","url":"https://x"})",
           R"({"appVersion":"1.2","url":"https://x"})",
           R"({"appVersion":"1.2.3"})",
           R"({"appVersion":"1.2.3","url":"https://x","url":"https://y"})",
           R"({"appVersion":"1.2.3","url":"https://x","sha256":"abc"})",
           R"({"appVersion":"1.2.3","url":"https://x","sha256":")" "zz" "00000000000000000000000000000000000000000000000000000000000000\"}",
           R"({"appVersion":"1.2.3","url":"https://x","size":-1})",
           R"({"appVersion":"1.2.3","url":"https://x","size":"12"})",
           R"({"appVersion":"1.2.3","url":"https://x","signature":"not base64"})",
           R"({"appVersion":"1.2.3","url":"https://x","signature":"AAAA"})",
       }) {
    EXPECT_FALSE(parse_release(json).has_value()) << json;
  }
}

TEST(Release, QuotedBodiesEscapeAndRepairTheirText) {
  EXPECT_EQ(quoted_body(""), R"("")");
  // The byte FF can't occur in UTF-8, so it is replaced by U+FFFD, which is EF BF BD.
  EXPECT_EQ(quoted_body("say \"hi\"\n\xff"), "\"say \\\"hi\\\"\\n\xEF\xBF\xBD\"");
}

TEST(ReleaseQuery, EncodesItsValues) {
  // Left as they are, the & and = in the id would add a parameter x=1 to the query.
  EXPECT_EQ(detail::release_query_url("https://releases.example", "id&x=1", "STABLE", "linux", "x86_64"),
            "https://releases.example/release?app_id=id%26x%3D1&app_channel=STABLE&os=linux&arch=x86_64");
}

TEST(UpdateUrls, OnlyHttpsOrTheOneTestOrigin) {
  struct Case {
    std::string_view url;
    std::string_view test_origin;
    bool admitted;
  };
  for (const Case& c : {
           Case{"https://releases.example/a.tar.gz", "", true},
           Case{"http://releases.example/a.tar.gz", "", false},
           Case{"ftp://releases.example/a.tar.gz", "", false},
           Case{"file:///etc/passwd", "", false},
           Case{"not a url", "", false},
           Case{"http://127.0.0.1:8080/a", "http://127.0.0.1:8080", true},
           Case{"http://127.0.0.1:8081/a", "http://127.0.0.1:8080", false},
           Case{"http://127.0.0.2:8080/a", "http://127.0.0.1:8080", false},
       }) {
    EXPECT_EQ(detail::check_update_url(c.url, c.test_origin).has_value(), c.admitted) << c.url << " " << c.test_origin;
  }
}

}  // namespace
}  // namespace xupdate
