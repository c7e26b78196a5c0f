/*
 * Downloads from a local test server with write_remote_file into a temporary folder, checking both
 * the returned result and the names left on disk, so that a refusal is seen to write nothing. The
 * redirect rule is also tested directly on pairs of URIs, without a server.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "http_client/testing/test_server.h"
#include "stream_http_client/testing/harness.h"
#include "support.h"
#include "web_redirect.h"
#include "xdirs/testing/temp_dir.h"
#include "xfile/write.h"

namespace xfile {
namespace {

namespace fs = std::filesystem;
using http_client::testing::Reply;
using http_client::testing::TestServer;
using stream_http_client::testing::Harness;
using tests::kHtml;
using tests::kPng;
using tests::names_in;
using tests::read_file;

struct Download {
  xdirs::testing::TempDir temp;
  // Must stay above client, whose initialiser reads harness.client.
  Harness harness;
  std::shared_ptr<http_client::HttpClient> client = std::make_shared<stream_http_client::StreamHttpClient>(harness.client);

  // The default name has no extension because the content supplies it: "image" with PNG bytes is
  // written as "image.png".
  xstd::Result<WrittenFile> fetch(std::string url, std::string name = "image") {
    return harness.run(write_remote_file(xstd::SharedString(url), temp.path() / name, client));
  }
};

TEST(WriteRemoteFile, WritesOnlyASuccessfulReply) {
  TestServer server;
  server.route("GET", "/image", Reply::text(200, kPng, "image/png"));
  // The body is HTML, which could be written as text, so the status alone has to stop it.
  server.route("GET", "/missing", Reply::text(404, kHtml, "text/html"));
  server.route("GET", "/moved", Reply::redirect("/image"));
  Download download;

  const auto image = download.fetch(server.url("/image"));
  ASSERT_TRUE(image.has_value()) << image.error().message();
  EXPECT_EQ(*image, (WrittenFile{download.temp.path() / "image.png", FileType::Png}));
  EXPECT_EQ(read_file(image->path), kPng);

  const auto missing = download.fetch(server.url("/missing"), "missing");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), "404 Not Found");

  // The file keeps the name asked for, not that of the redirect's target, and takes its extension
  // from the bytes that finally arrive: "moved.png".
  const auto moved = download.fetch(server.url("/moved"), "moved");
  ASSERT_TRUE(moved.has_value()) << moved.error().message();
  EXPECT_EQ(read_file(moved->path), kPng);

  // The list is exact, so it also shows that the 404 reply left no "missing.txt" behind.
  EXPECT_THAT(names_in(download.temp.path()), ::testing::ElementsAre("image.png", "moved.png"));
}

TEST(WriteRemoteFile, RefusesOtherSchemesAndRedirectsToThem) {
  TestServer server;
  server.route("GET", "/to-ftp", Reply::redirect("ftp://127.0.0.1/image.png"));
  Download download;

  const auto file = download.fetch("file:///etc/passwd");
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error().message(), R"(Unsupported URL scheme: "file")");

  const auto redirected = download.fetch(server.url("/to-ftp"));
  ASSERT_FALSE(redirected.has_value());
  EXPECT_EQ(redirected.error().message(), "Request error, redirect to an unsupported URL scheme: ftp");
  // The one request is the one for "/to-ftp" itself.
  EXPECT_EQ(server.request_count(), 1u) << "nothing is requested past a refused redirect";
  EXPECT_TRUE(names_in(download.temp.path()).empty());
}

TEST(WriteRemoteFile, RefusesABodyLargerThanTheLimit) {
  TestServer server;
  // The body is over the limit by the length of kPng, and it opens as a PNG so that its format
  // gives no other ground for refusal.
  server.route("GET", "/huge", Reply::text(200, kPng + std::string(kRemoteFileLimit, 'x'), "image/png"));
  Download download;
  const auto huge = download.fetch(server.url("/huge"));
  ASSERT_FALSE(huge.has_value());
  EXPECT_EQ(huge.error().message(), "the remote file is larger than 50 MiB");
  EXPECT_TRUE(names_in(download.temp.path()).empty());
}

TEST(WebRedirect, NeverFromHttpsToAnythingElse) {
  struct Case {
    std::string from;
    std::string to;
    bool allowed;
  };
  // From http a redirect may go to http or https; from https only to https, even on the same host.
  // The upper-case pair shows that the scheme is compared without regard to case.
  const Case cases[] = {
      {"http://a.example/x", "http://b.example/y", true},
      {"http://a.example/x", "https://b.example/y", true},
      {"https://a.example/x", "https://b.example/y", true},
      {"HTTPS://a.example/x", "HTTPS://b.example/y", true},
      {"https://a.example/x", "http://a.example/x", false},
      {"https://a.example/x", "ftp://a.example/x", false},
      {"http://a.example/x", "file:///etc/passwd", false},
  };
  for (const auto& c : cases) {
    const auto from = http_client::Uri::parse(c.from);
    const auto to = http_client::Uri::parse(c.to);
    // Both results are dereferenced below, so a text that fails to parse has to end the test here.
    ASSERT_TRUE(from && to) << c.from << " " << c.to;
    EXPECT_EQ(detail::check_web_redirect(*from, *to).has_value(), c.allowed) << c.from << " -> " << c.to;
  }
}

}  // namespace
}  // namespace xfile
