/*
 * Exercises message content in memory, which is either one text or a list of parts. Tables cover
 * merging, taking out the text and the Base64 files, file URLs, media types found from the data,
 * and debug text, mostly by comparing strings. One test needs a body that has not been read yet,
 * so it runs a local HTTP server and fetches from it before copying the part that holds the body.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/core.h>

#include "ai/api/content.h"
#include "http_client/testing/test_server.h"
#include "stream_http_client/testing/harness.h"
#include "xlog/testing/log_capture.h"
#include "xstd/base64.h"

namespace ai::api {
namespace {

using xfile::FileType;
using xstd::SharedString;

// Takes a reference, so printing makes no copy of a part; the copy test below shows that copying
// can lose bytes.
std::string debug(const auto& value) { return fmt::format("{:?}", value); }

// Returns a Part rather than a Text, so it can stand in a braced list beside files and links.
Part text_part(std::string text) { return Text{SharedString(std::move(text))}; }

const File kFile{.path = "/files/a.png", .name = std::nullopt, .file_type = FileType::Png};
const Link kLink{.url = "https://example.com", .content = "page"};

// add_content_ changes its receiver in place. A text that gains something turns into a list with
// the old text as its first part; texts are not glued together, so "a" plus "b" gives two parts.
TEST(Content, MergeTable) {
  struct Case {
    std::string label;
    Content content;
    Content added;
    std::string expected;
  };
  std::vector<Case> cases;
  cases.push_back({"a part on an empty text keeps the empty text first", Content(SharedString("")),
                   content_from_parts({Part(kLink)}),
                   R"(Parts([Text { text: "" }, Link { link: Link { url: "https://example.com", content: "page" } }]))"});
  // With nothing to append there is no reason to switch form: the result is Text("a") and not
  // Parts with one text in it.
  cases.push_back({"an empty list leaves a text a text", Content(SharedString("a")), content_from_parts({}), R"(Text("a"))"});
  cases.push_back({"text after text is two parts", Content(SharedString("a")), Content(SharedString("b")),
                   R"(Parts([Text { text: "a" }, Text { text: "b" }]))"});
  cases.push_back({"parts are appended in order", content_from_parts({text_part("a")}),
                   content_from_parts({text_part("b"), Part(kFile)}),
                   R"(Parts([Text { text: "a" }, Text { text: "b" }, )"
                   R"(File { file: File { path: "/files/a.png", name: None, file_type: Png } }]))"});
  // The reverse does not happen: a list that gains one text stays a list instead of collapsing to
  // Text("x").
  cases.push_back({"an empty list gains the parts", content_from_parts({}), Content(SharedString("x")),
                   R"(Parts([Text { text: "x" }]))"});
  // Not const, because the first content is altered in place and the second is moved into it.
  for (auto& c : cases) {
    c.content.add_content_(std::move(c.added));
    EXPECT_EQ(debug(c.content), c.expected) << c.label;
  }

  // add_part_ turns a text into a list in the same way. The blank line in the result proves that
  // there are two parts, since one joined text would read "ab".
  Content single(SharedString("a"));
  single.add_part_(text_part("b"));
  EXPECT_EQ(single.text(), "a\n\nb");
}

TEST(Content, TextJoinsOnlyTheTextParts) {
  struct Case {
    std::string label;
    Content content;
    std::string text;
  };
  // The separator goes between text parts, not between all parts: file, "x", link, "y" gives
  // "x\n\ny", with nothing before x and only one break in the middle. It depends on how many text
  // parts there are, not on whether the text gathered so far is empty, as the last row shows.
  const Case cases[] = {
      {"the text form", Content(SharedString("whole")), "whole"},
      {"no separator for other parts",
       content_from_parts({Part(kFile), text_part("x"), Part(kLink), text_part("y")}), "x\n\ny"},
      {"only a file", content_from_parts({Part(kFile)}), ""},
      {"an empty list", content_from_parts({}), ""},
      {"empty texts still separate", content_from_parts({text_part(""), text_part("")}), "\n\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.content.text(), c.text) << c.label;
}

// Without a Base64 file the result is nullopt, not an empty list, for the text form and the list
// form alike. A File given by its path does not count.
TEST(Content, Base64FilesAreCopiedInOrderOrNone) {
  EXPECT_EQ(Content(SharedString("x")).base64_files(), std::nullopt);
  EXPECT_EQ(content_from_parts({text_part("x"), Part(kFile)}).base64_files(), std::nullopt);
  // The text between the two files is skipped, and the files keep their list order.
  const auto found = content_from_parts({Part(Base64File{"AAAA"}), text_part("x"), Part(Base64File{"BBBB"})})
                         .base64_files();
  ASSERT_TRUE(found.has_value());
  EXPECT_THAT(*found, ::testing::ElementsAre(Base64File{"AAAA"}, Base64File{"BBBB"}));
}

TEST(File, UrlEscapesOnlySpaces) {
  struct Case {
    std::string path;
    std::string url;
  };
  // In the second row "100% #1?" becomes "100%%20#1?": the first percent sign comes from the path
  // and is left alone, and "%20" replaces the space. The signs # and ? and non-ASCII letters also
  // pass unchanged.
  const Case cases[] = {
      {"/Users/me/My Files/a b.png", "file:///Users/me/My%20Files/a%20b.png"},
      {"/files/100% #1?.png", "file:///files/100%%20#1?.png"},
      {"relative/é.png", "file://relative/é.png"},
      {"", "file://"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file(c.path, std::nullopt, FileType::Png).file_url(), c.url) << c.path;
  }
}

TEST(File, KeepsItsFieldsAndDropsAPathThatIsNotUtf8) {
  const File named = file("/files/a.pdf", SharedString("report.pdf"), FileType::Pdf);
  EXPECT_EQ(named, (File{.path = "/files/a.pdf", .name = SharedString("report.pdf"), .file_type = FileType::Pdf}));
  // The byte FF cannot occur in UTF-8. The whole path is then dropped, not just the bad byte, and
  // a File is still returned.
  EXPECT_EQ(file(std::string("/files/\xFF.png"), std::nullopt, FileType::Png).path, "");
}

// The type comes from the signature at the start of the decoded data. What is not recognised, or
// cannot be decoded, is reported as image/png, so a caller gets a type in those cases too.
TEST(Base64File, MediaTypeByTheFirstDecodedBytes) {
  struct Case {
    std::string label;
    std::string base64;
    std::string_view media_type;
  };
  // The webp row passes its length, 20, because the literal contains zero bytes and would
  // otherwise end at the first. Its "WEBP" mark starts at offset 8, after "RIFF" and a four-byte
  // size. The short gif has six bytes, so a check that demanded a longer prefix for every format
  // would miss it.
  const Case cases[] = {
      {"jpeg", xstd::base64::encode(std::string("\xFF\xD8\xFF\xE0 and more bytes of the image")), "image/jpeg"},
      {"png", xstd::base64::encode(std::string("\x89PNG\r\n\x1a\n and more bytes")), "image/png"},
      {"gif", xstd::base64::encode(std::string("GIF89a and more bytes")), "image/gif"},
      {"webp", xstd::base64::encode(std::string("RIFF\x10\0\0\0WEBPVP8 more", 20)), "image/webp"},
      {"a short gif", xstd::base64::encode(std::string("GIF87a")), "image/gif"},
      {"anything else", xstd::base64::encode(std::string("%PDF-1.7 and more")), "image/png"},
      {"not base64", "!!!!", "image/png"},
      {"empty", "", "image/png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64File{SharedString(c.base64)}.media_type(), c.media_type) << c.label;
  }
}

// A streamed body can be read only once, so two parts cannot both own it. The copy gets an empty
// body and the original keeps the stream.
TEST(BytesFile, ACopyIsEmptyWhileTheOriginalStillYieldsItsBytes) {
  // Locals are destroyed in reverse order, so the server outlives the harness whose client
  // connects to it.
  http_client::testing::TestServer server;
  server.route("GET", "/image", http_client::testing::Reply::stream(200, "image/png").chunk("streamed image bytes"));
  stream_http_client::testing::Harness harness;
  auto response = harness.run(harness.client.get(server.url("/image"), {}, false));
  ASSERT_TRUE(response.has_value()) << response.error().message();

  // Moves the response body into the part without reading it; the copy below must meet a body that
  // is still unread.
  Part original(BytesFile(std::move(response->body)));
  // Starts just before the copy, so that messages from the fetch do not reach the exact match at
  // the end.
  xlog::testing::LogCapture capture;
  Part copy = original;

  auto& copied_body = std::get<BytesFile>(copy).bytes_mut();
  EXPECT_TRUE(std::holds_alternative<http_client::AsyncBody::Empty>(copied_body.form()));
  // Reading consumes the body it is given. The copy is drained first, and the original must still
  // give the full text after that.
  EXPECT_EQ(harness.run(http_client::read_to_end(std::move(copied_body), {1 << 20, "the file"})), "");
  EXPECT_EQ(harness.run(http_client::read_to_end(std::move(std::get<BytesFile>(original).bytes_mut()), {1 << 20, "the file"})),
            "streamed image bytes");
#ifndef NDEBUG
  // Checked only when NDEBUG is not defined. The matcher wants exactly one warning, so the two
  // reads above must not log another.
  EXPECT_THAT(capture.messages(xlog::Level::Warn),
              ::testing::ElementsAre("a BytesFile with an unread body was copied: the copy holds no bytes"));
#endif
}

// Long texts are shown as their first 96 characters and "...", so 100 x's print as 96 and the
// dots.
TEST(Content, DebugFormsCutLongTextsAndNeverReadABody) {
  const std::string long_text(100, 'x');
  const std::string cut = std::string(96, 'x') + "...";
  // Holds the finished text, not the value, so that one table can cover both Content and Part.
  struct Case {
    std::string label;
    std::string rendered;
    std::string expected;
  };
  // A link's url is not shortened, though it has 120 characters here, while its content is. A body
  // prints as "..." whatever it holds: showing it would mean reading it, and a stream could not be
  // read again. Quotes inside a name are escaped.
  const Case cases[] = {
      {"text content", debug(Content(SharedString(long_text))), "Text(\"" + cut + "\")"},
      {"text part", debug(Part(Text{SharedString(long_text)})), "Text { text: \"" + cut + "\" }"},
      {"named file", debug(Part(File{.path = "/f/a b.pdf", .name = SharedString("a\"b"), .file_type = FileType::Pdf})),
       R"(File { file: File { path: "/f/a b.pdf", name: Some("a\"b"), file_type: Pdf } })"},
      {"link keeps its url whole",
       debug(Part(Link{.url = SharedString("https://example.com/" + long_text), .content = SharedString(long_text)})),
       "Link { link: Link { url: \"https://example.com/" + long_text + "\", content: \"" + cut + "\" } }"},
      {"remote file", debug(Part(RemoteFile{"https://example.com/a.png"})),
       R"(RemoteFile { remote_file: RemoteFile { url: "https://example.com/a.png" } })"},
      {"base64 file", debug(Part(Base64File{SharedString(long_text)})),
       "Base64File { base64_file: Base64File { base64: \"" + cut + "\" } }"},
      {"bytes file", debug(Part(BytesFile(http_client::AsyncBody(std::string("secret"))))),
       "BytesFile { bytes_file: BytesFile { bytes: ... } }"},
      {"parts", debug(content_from_parts({text_part("a"), Part(RemoteFile{"u"})})),
       R"(Parts([Text { text: "a" }, RemoteFile { remote_file: RemoteFile { url: "u" } }]))"},
      {"no parts", debug(content_from_parts({})), "Parts([])"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.rendered, c.expected) << c.label;
}

}  // namespace
}  // namespace ai::api
