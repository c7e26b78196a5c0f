/*
 * Checks how the content of a model's reply is made ready to keep: images and files that arrive as
 * URLs, Base64 or raw bytes are written to the files folder and replaced by File parts, while
 * texts pass through. The fixture holds the application, a local HTTP server and a client. A test
 * registers its routes on the server first, then runs the computation through compute, and at last
 * compares both the returned content and what lies on disk.
 */
#include "lomira_ai_chat/xai/response/compute_response_content.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../operations_support.h"
#include "../xai_chat/content_test_support.h"
#include "xlog/testing/log_capture.h"

namespace lomira_ai_chat::tests {
namespace {

namespace fs = std::filesystem;
using ai::api::Part;
using http_client::testing::Reply;
using http_client::testing::TestServer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// "\xFF\xD8\xFF\xE0jpeg body \xF0\x01" in Base64.
constexpr std::string_view kJpegBase64 = "/9j/4GpwZWcgYm9keSDwAQ==";

class ResponseContent : public ::testing::Test {
 protected:
  // Wraps the content in a response with the fixed id "msg_1", so that a test can also see that
  // fields besides the content survive.
  ai::api::Response compute(std::optional<ai::api::Content> content) {
    ai::api::Response response{.provider_message_id = xstd::SharedString("msg_1"), .content = std::move(content)};
    return run(f, xai::compute_response_content(client, std::move(response)));
  }

  static ai::api::Content parts(std::vector<Part> list) { return ai::api::content_from_parts(std::move(list)); }
  static Part text(std::string_view value) { return ai::api::Text{xstd::SharedString(value)}; }
  static Part remote(std::string url) { return ai::api::RemoteFile{xstd::SharedString(std::move(url))}; }
  static Part base64(std::string_view value) { return ai::api::Base64File{xstd::SharedString(value)}; }

  static std::vector<fs::path> files_in_files_dir() {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(files_dir())) paths.push_back(entry.path());
    return paths;
  }

  // Declared first, so the application is destroyed after the server and the client.
  ChatApp f;
  TestServer server;
  std::shared_ptr<http_client::HttpClient> client = new_http_client();
};

TEST_F(ResponseContent, ImagesBecomeFilesInTheirPlaceAndFailuresAreDroppedSilently) {
  // The declared type says nothing about an image; the expected ".png Png" has to come from the
  // PNG signature in the bytes.
  server.route("GET", "/image", Reply::text(200, kPng, "application/octet-stream"));
  xlog::testing::LogCapture log;
  std::vector<Part> list = {text("Here you go"), remote(server.url("/image")), base64(kJpegBase64),
                            base64("not base64!"), text("and a body:")};
  // Moved in: a copy of a reply body holds no bytes.
  list.emplace_back(ai::api::BytesFile(http_client::AsyncBody(kPdf)));
  const auto response = compute(parts(std::move(list)));
  ASSERT_TRUE(response.content.has_value());
  // Six parts go in and five lines come out: the invalid Base64 part leaves no gap or placeholder.
  EXPECT_THAT(summary(*response.content), ElementsAre("text: Here you go", "file .png Png -", "file .jpg Jpg -",
                                                      "text: and a body:", "file .pdf Pdf -"));
  EXPECT_EQ(response.provider_message_id, xstd::SharedString("msg_1"));
  EXPECT_THAT(log.messages(xlog::Level::Warn), IsEmpty());
  EXPECT_THAT(log.messages(xlog::Level::Error), IsEmpty());

  // Indexes 1 and 2 still match the input list, because the dropped part stood after them, at
  // index 3.
  const auto& stored = std::get<ai::api::Content::Parts>(response.content->form());
  const fs::path png(std::get<ai::api::File>(stored[1]).path.view());
  const fs::path jpg(std::get<ai::api::File>(stored[2]).path.view());
  EXPECT_EQ(png.parent_path(), files_dir());
  EXPECT_TRUE(is_uuid_name(png)) << png;
  EXPECT_TRUE(is_uuid_name(jpg)) << jpg;
  EXPECT_EQ(read_file(png), kPng);
  EXPECT_EQ(read_file(jpg), "\xFF\xD8\xFF\xE0jpeg body \xF0\x01");
  // One file each for the PNG, the JPEG and the PDF; the failed part leaves nothing on disk.
  EXPECT_THAT(files_in_files_dir(), SizeIs(3));
}

TEST_F(ResponseContent, TextOrNoContentIsLeftAsItIs) {
  const auto plain = compute(ai::api::Content(xstd::SharedString("just text")));
  ASSERT_TRUE(plain.content.has_value());
  EXPECT_THAT(summary(*plain.content), ElementsAre("plain: just text"));
  EXPECT_FALSE(compute(std::nullopt).content.has_value());
  EXPECT_THAT(files_in_files_dir(), IsEmpty());
}

TEST_F(ResponseContent, DownloadsFollowTheRemoteFileRules) {
  // The reverse of a mislabelled image: the header claims PNG, but the plain words are stored as
  // .txt.
  server.route("GET", "/text", Reply::text(200, "plain words, not an image", "image/png"));
  // The body is a valid PNG opening, so it is the 404 status that drops this part.
  server.route("GET", "/missing", Reply::text(404, kPng, "image/png"));
  // The first URL is plain HTTP; the target of the redirect must be refused just like a direct
  // file: URL.
  server.route("GET", "/to-file", Reply::redirect("file:///etc/passwd"));
  const auto response = compute(parts({remote(server.url("/text")), remote("file:///etc/passwd"),
                                       remote(server.url("/missing")), remote(server.url("/to-file"))}));
  ASSERT_TRUE(response.content.has_value());
  EXPECT_THAT(summary(*response.content), ElementsAre("file .txt Txt -"));
  EXPECT_THAT(files_in_files_dir(), SizeIs(1));
}

TEST_F(ResponseContent, EveryPartFailingLeavesAnEmptyList) {
  // The content stays present as a list with no parts, rather than turning into nullopt.
  const auto response = compute(parts({base64("%%%"), remote("ftp://127.0.0.1/x")}));
  ASSERT_TRUE(response.content.has_value());
  EXPECT_THAT(std::get<ai::api::Content::Parts>(response.content->form()), IsEmpty());
}

}  // namespace
}  // namespace lomira_ai_chat::tests
