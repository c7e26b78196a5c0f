/*
 * Checks how stored conversation content becomes parts for a model request: images turn into
 * Base64, text files, PDFs and links turn into text, and what cannot be used is left out. Tests
 * write files into a temporary folder, wrap them as File parts and pass them to convert or
 * convert_part, which run the conversion on a blocking thread while the main loop waits. The
 * result is flattened by described into short strings, and captured log records show whether a
 * file was refused with a warning or dropped quietly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lomira_ai_chat/testing/pdf_document.h"
#include "lomira_ai_chat/xai/content.h"
#include "xdirs/testing/temp_dir.h"
#include "xlog/testing/log_capture.h"
#include "xruntime/runtime.h"
#include "xruntime/testing/loop_app.h"
#include "xstd/base64.h"

namespace lomira_ai_chat::xai {
namespace {

using ai::api::Base64File;
using ai::api::Content;
using ai::api::Part;
using ai::api::Text;

// Log target that warnings() filters by, so that records from other modules cannot fail a test.
constexpr std::string_view kTarget = "lomira_ai_chat::xai::content";

// Binary mode keeps line ends and non-text bytes unchanged. The temporary stream closes at the end
// of the statement, so the file is complete before a conversion reads it.
void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The type is given as Unknown, so the stored type cannot tell the conversion what the file holds.
ai::api::File stored_file(const std::filesystem::path& path, const char* name) {
  return ai::api::file(path, xstd::SharedString(std::string(name)), xfile::FileType::Unknown);
}

// "text: …" for a text content; for a list, one "Text: …" or "Base64File: …"
// per part ("other" for any other part).
std::vector<std::string> described(const Content& content) {
  if (const auto* text = std::get_if<xstd::SharedString>(&content.form())) {
    return {"text: " + std::string(std::string_view(*text))};
  }
  std::vector<std::string> parts;
  for (const Part& part : std::get<Content::Parts>(content.form())) {
    if (const auto* text = std::get_if<Text>(&part)) {
      parts.push_back("Text: " + std::string(std::string_view(text->text)));
    } else if (const auto* file = std::get_if<Base64File>(&part)) {
      parts.push_back("Base64File: " + std::string(std::string_view(file->base64)));
    } else {
      parts.emplace_back("other");
    }
  }
  return parts;
}

using Parts = std::vector<std::string>;

class ContentConversion : public ::testing::Test {
 protected:
  // Members are initialised before this body runs, so the path is already set when the folder is
  // made.
  ContentConversion() { std::filesystem::create_directories(files); }

  // The conversion as the request builder runs it: on a blocking thread.
  Parts convert(const Content& content) {
    // The lambda borrows content and files by reference; that holds because wait does not return
    // until the blocking task has been joined.
    return described(*loop.wait(xruntime::testing::join(
        runtime.handle().spawn_blocking([&] { return content_from_conversation_content(content, files); }))));
  }
  Parts convert_part(Part part) { return convert(ai::api::content_from_parts({std::move(part)})); }

  std::vector<std::string> warnings() const {
    std::vector<std::string> found;
    for (const auto& record : capture.records()) {
      if (record.target == kTarget && record.level == xlog::Level::Warn) found.push_back(record.message);
    }
    return found;
  }

  // Must stay above files, whose initialiser reads temp.path().
  xdirs::testing::TempDir temp;
  std::filesystem::path files = temp.path() / "files";
  xruntime::testing::MainLoop loop;
  xruntime::Runtime runtime{1};
  xlog::testing::LogCapture capture;
};

TEST_F(ContentConversion, FilesBecomeWhatTheirBytesAre) {
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "\x00\x01\x02 pixels";
  const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + "jfif?";
  write_file(files / "a.png", png);
  write_file(files / "b.jpg", jpeg);
  write_file(files / "notes.txt", "line one\nligne deux é");
  write_file(files / "report.pdf", lomira_ai_chat::testing::pdf_document("Quarterly figures"));
  // The explicit length of 44 keeps the zero bytes, which would otherwise end the string. The
  // literal is split before "data" because the hex escape \x00 would go on to take in the letters
  // "da".
  write_file(files / "sound.wav", std::string("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00"
                                              "\x44\xAC\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00" "data\xF0\xFF\x80\x7F",
                                              44));
  // Ends in the lead byte of a two-byte UTF-8 character with no second byte, so the file is not
  // valid UTF-8.
  write_file(files / "broken.txt", std::string("caf\xC3", 4));

  EXPECT_EQ(convert_part(stored_file(files / "a.png", "a.png").into_part()),
            Parts{"Base64File: " + xstd::base64::encode(png)});
  // Pins the encoder to a literal: nine bytes give twelve characters without padding, so the next
  // check does not rest on the encoder alone.
  EXPECT_EQ(xstd::base64::encode(std::string_view("\xFF\xD8\xFF\xE0jfif?")), "/9j/4GpmaWY/");
  EXPECT_EQ(convert_part(stored_file(files / "b.jpg", "b.jpg").into_part()), Parts{"Base64File: /9j/4GpmaWY/"});
  // The heading uses the stored name "notes", not the file name notes.txt on disk.
  EXPECT_EQ(convert_part(stored_file(files / "notes.txt", "notes").into_part()),
            Parts{"Text: File name: notes:\n\nFile content: line one\nligne deux é"});

  const Parts pdf = convert_part(stored_file(files / "report.pdf", "report").into_part());
  ASSERT_EQ(pdf.size(), 1u);
  // Just the start is compared, which leaves room for whatever the text extraction puts after the
  // sentence.
  EXPECT_THAT(pdf[0], ::testing::StartsWith("Text: File name: report:\n\nFile content: Quarterly figures"));

  // Audio and broken text produce no part at all, and, as the last check shows, no warning either.
  EXPECT_EQ(convert_part(stored_file(files / "sound.wav", "sound").into_part()), Parts{});
  EXPECT_EQ(convert_part(stored_file(files / "broken.txt", "broken").into_part()), Parts{});
  EXPECT_THAT(warnings(), ::testing::IsEmpty()) << "readable files convert without a warning";
}

TEST_F(ContentConversion, OnlyRegularFilesInsideTheFilesFolderAreRead) {
  const auto outside = temp.path() / "outside";
  std::filesystem::create_directories(outside);
  write_file(outside / "secret.txt", "not for the model");
  std::filesystem::create_symlink(outside / "secret.txt", files / "link.txt");
  std::filesystem::create_directories(files / "folder.txt");

  // In order: a path outside the folder, a link inside that points out, a path that begins with
  // the folder but climbs out through "..", a directory with a file's extension, a missing file, a
  // relative path and an empty one.
  const std::filesystem::path refused[] = {
      outside / "secret.txt",
      files / "link.txt",
      files / ".." / "outside" / "secret.txt",
      files / "folder.txt",
      files / "gone.txt",
      "relative.txt",
      "",
  };
  for (const auto& path : refused) {
    // Without this, warnings from earlier paths would pile up and ElementsAre would find more than
    // one.
    capture.clear();
    EXPECT_EQ(convert_part(stored_file(path, "x.txt").into_part()), Parts{}) << path;
    EXPECT_THAT(warnings(), ::testing::ElementsAre("Check file name=x.txt in files data, it should be available"))
        << path;
  }
}

TEST_F(ContentConversion, TextsLinksAndPartsNotStored) {
  EXPECT_EQ(convert(Content(xstd::SharedString("just text"))), Parts{"text: just text"});

  // Four parts go in and two come out. The link's page becomes Markdown without its title and
  // script, while the remote file and the Base64 part, neither of them a stored file, are dropped.
  const Parts converted = convert(ai::api::content_from_parts({
      Text{"question"},
      ai::api::Link{"https://example.org/a", "<html><head><title>T</title><script>steal()</script></head>"
                                             "<body><p>One <b>paragraph</b>.</p></body></html>"}
          .into_part(),
      ai::api::RemoteFile{"https://example.org/x.png"},
      Base64File{"AAAA"}.into_part(),
  }));
  EXPECT_EQ(converted, (Parts{"Text: question", "Text: Link url: https://example.org/a\n\nLink content: One **paragraph**."}));
}

#ifndef NDEBUG
// Calls the conversion directly on the test's own thread. Built only without NDEBUG, as the check
// it expects is a debug one.
TEST(ContentConversionDeathTest, RefusesToRunOutsideTheBlockingThreads) {
  EXPECT_DEATH(content_from_conversation_content(Content(xstd::SharedString("x")), "/tmp"),
               "converted on a blocking thread");
}
#endif

}  // namespace
}  // namespace lomira_ai_chat::xai
