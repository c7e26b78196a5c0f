/*
 * Checks format detection and the three classify questions against small byte samples. One table
 * pairs the beginnings of files with the expected extension, a second test pins the edge of the
 * signature window, and the last puts each question to each sample and then compares the debug
 * log. The loops use non-fatal expectations that print the sample, so one wrong row does not hide
 * the others.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support.h"
#include "xfile/classify.h"
#include "xfile/file_format.h"
#include "xlog/testing/log_capture.h"

namespace xfile {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using tests::kGif;
using tests::kHtml;
using tests::kJpeg;
using tests::kPdf;
using tests::kPng;
using tests::kWav;

// `signature` placed at `offset` in zeros, with a tail after it.
std::string at_offset(std::size_t offset, std::string signature) {
  // For offset 36865 and "CD001" this gives 36865 + 5 + 16 = 36886 bytes, a little more than the
  // window holds.
  return std::string(offset, '\0') + signature + std::string(16, '\0');
}

// The avif, heic, mov, m4a and webm samples also satisfy a more general row, so they fail if the
// signature table is reordered to put that row first.
TEST(DetectFormat, SignatureTable) {
  struct Case {
    // Samples with zero bytes need the s suffix; a plain literal would be cut at its first zero
    // when converted to a string.
    std::string bytes;
    std::string_view extension;
  };
  const Case cases[] = {
      {"", "empty"},
      {kPng, "png"},
      {kJpeg, "jpg"},
      {kPdf, "pdf"},
      {kWav, "wav"},
      {kGif, "gif"},
      {"GIF87a", "gif"},
      {"RIFF\x10\0\0\0WEBPVP8 "s, "webp"},
      {"RIFF\x10\0\0\0AVI LIST"s, "avi"},
      {"BM\x36\0\0\0"s, "bmp"},
      {"II*\0\x08\0\0\0"s, "tif"},
      {"MM\0*\0\0\0\x08"s, "tif"},
      {"\0\0\0\x1c" "ftypavif\0\0\0\0"s, "avif"},
      {"\0\0\0\x18" "ftypheic\0\0\0\0"s, "heic"},
      {"\0\0\0\x18" "ftypisom\0\0\0\0"s, "mp4"},
      {"\0\0\0\x14" "ftypqt  \0\0\0\0"s, "mov"},
      {"\0\0\0\x1c" "ftypM4A \0\0\0\0"s, "m4a"},
      {"\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\x82\x84webm"s, "webm"},
      {"\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\x82\x88matroska"s, "mkv"},
      {"PK\3\4\x14\0"s, "zip"},
      {"\x1F\x8B\x08\0"s, "gz"},
      {"7z\xBC\xAF\x27\x1C\0\x04"s, "7z"},
      {"Rar!\x1A\x07\x01\0"s, "rar"},
      {at_offset(257, "ustar"), "tar"},
      {at_offset(36865, "CD001"), "iso"},
      {"ID3\x04\0\0"s, "mp3"},
      {"\xFF\xFB\x90\x64"s, "mp3"},
      {"fLaC\0\0\0\x22"s, "flac"},
      {"OggS\0\x02"s, "ogg"},
      {"\x7F" "ELF\x02\x01\x01"s, "elf"},
      {"MZ\x90\0\x03\0"s, "exe"},
      {"\xCF\xFA\xED\xFE\x07\0\0\x01"s, "macho"},
      {"\0asm\x01\0\0\0"s, "wasm"},
      {"SQLite format 3\0\x10\0"s, "sqlite"},
      {kHtml, "bin"},
      {"\x00\x01\x02\x03"s, "bin"},
  };
  for (const auto& c : cases) {
    // Prints at most 24 bytes of the sample, as the disc image one is over 36,000 bytes long.
    EXPECT_EQ(detect_format(c.bytes).extension, c.extension) << ::testing::PrintToString(c.bytes.substr(0, 24));
  }
}

TEST(DetectFormat, LooksOnlyAtTheSignatureWindow) {
  // A disc image's last descriptor ends exactly at the window's edge.
  EXPECT_EQ(detect_format(at_offset(36865, "CD001")).extension, "iso");
  // One byte further on, the marker would end at 36871, past the window's 36870, so its last byte
  // is cut off.
  EXPECT_EQ(detect_format(at_offset(36866, "CD001")).extension, "bin");
  EXPECT_EQ(detect_format(std::string(kSignatureWindow, '\0') + kPng).extension, "bin");
}

TEST(Classify, TheThreeQuestionsAndWhatTheyLog) {
  // The only bad byte is the last one, just past the window, so a text check limited to the window
  // would wrongly accept it. 0xFF does not occur in valid UTF-8.
  std::string invalid_after_the_window(kSignatureWindow + 1, 'a');
  invalid_after_the_window.back() = '\xFF';
  struct Case {
    std::string label;
    // A view, so the string built above has to outlive the table.
    std::string_view bytes;
    bool pdf;
    bool image;
    bool text;
  };
  // The webp sample counts as text because its bytes are all below 0x80, zeros included, which is
  // valid UTF-8.
  const Case cases[] = {
      {"pdf", kPdf, true, false, false},
      {"png", kPng, false, true, false},
      {"jpeg", kJpeg, false, true, false},
      {"gif is no image here", kGif, false, false, false},
      {"webp is no image here", "RIFF\x10\0\0\0WEBPVP8 "sv, false, false, true},
      {"empty", "", false, false, true},
      {"html", kHtml, false, false, true},
      {"invalid utf-8 after the window", invalid_after_the_window, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_pdf_file(c.bytes), c.pdf) << c.label;
    EXPECT_EQ(is_image_file(c.bytes), c.image) << c.label;
    EXPECT_EQ(is_text_file(c.bytes), c.text) << c.label;
  }

  // Capturing starts after the loop, so the records come from the three calls below and not from
  // the table.
  xlog::testing::LogCapture capture;
  is_pdf_file(kPdf);
  is_image_file(kGif);
  is_text_file("");
  std::vector<std::pair<std::string, std::string>> logged;
  for (const auto& record : capture.records()) {
    if (record.level == xlog::Level::Debug) logged.emplace_back(record.target, record.message);
  }
  // ElementsAre fixes both number and order, so an extra debug record fails the test too.
  EXPECT_THAT(logged, ::testing::ElementsAre(
                          std::pair{"xfile::pdf::is_pdf_file"s, "file_format=Portable Document Format"s},
                          std::pair{"xfile::image::is_image_file"s, "file_format=Graphics Interchange Format"s},
                          std::pair{"xfile::text::is_text_file"s, "is_text=true"s}));
}

}  // namespace
}  // namespace xfile
