/*
 * Checks the translation between a ClipboardItem and pasteboard data stored as bytes under type
 * names. Writing puts metadata next to the text together with a hash of that text; reading accepts
 * the metadata only if the hash still matches, so metadata left over from other text is ignored.
 * The tables list the written and the read form separately, then the round trip runs both in
 * sequence.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "xstd/sea_hash.h"
#include "zuda/clipboard/pasteboard.h"

namespace zuda::clipboard {
namespace {

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The 8 stored bytes of the hash of `text`, most significant first.
Bytes hash_bytes(std::string_view text) {
  // The hash covers the text plus one trailing 0xFF byte; hashing the text alone would give a
  // value the reader does not accept.
  const std::uint64_t hash = xstd::sea_hash(std::string(text) + "\xFF");
  Bytes bytes;
  // Each step keeps the low byte after the shift: 0x0102030405060708 is stored as 01, 02 and so on
  // up to 08. shift must be signed, since the loop ends when it drops to -8.
  for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(hash >> shift));
  return bytes;
}

ClipboardEntry text_entry(std::string text, std::optional<std::string> metadata = std::nullopt) {
  return ClipboardString{std::move(text), std::move(metadata)};
}

ClipboardEntry image_entry(image::ImageFormat format, Bytes bytes) {
  return image::Image::from_bytes(format, std::move(bytes));
}

// Only an item with a single string entry keeps its metadata, and only then is a hash written.
// Several strings are joined into one text and lose theirs, because no single metadata describes
// the result. An image is written only when it stands alone; two images without text write
// nothing.
TEST(Pasteboard, WritesEachItemShapeUnderItsTypes) {
  struct Case {
    const char* name;
    std::vector<ClipboardEntry> entries;
    PasteboardContents written;
  };
  const Case cases[] = {
      {"no entry", {}, {}},
      {"text", {text_entry("héllo")}, {{"text/plain;charset=utf-8", bytes_of("héllo")}}},
      {"text with metadata",
       {text_entry("héllo", R"({"a":1})")},
       {{"text/plain;charset=utf-8", bytes_of("héllo")},
        {"ruz-text-hash", hash_bytes("héllo")},
        {"ruz-metadata", bytes_of(R"({"a":1})")}}},
      {"png", {image_entry(image::ImageFormat::Png, {1, 2, 3})}, {{"image/png", {1, 2, 3}}}},
      {"icon", {image_entry(image::ImageFormat::Ico, {4})}, {{"image/vnd.microsoft.icon", {4}}}},
      {"several, joined, images and metadata dropped",
       {text_entry("ab", "m"), image_entry(image::ImageFormat::Png, {1}), text_entry("cd", "n")},
       {{"text/plain;charset=utf-8", bytes_of("abcd")}}},
      {"several images, no text", {image_entry(image::ImageFormat::Png, {1}), image_entry(image::ImageFormat::Gif, {2})},
       {}},
  };
  for (const Case& c : cases) EXPECT_EQ(write_pasteboard(ClipboardItem(c.entries)), c.written) << c.name;
}

// Metadata survives only with a hash of exactly 8 bytes that matches the text, and only if it is
// valid UTF-8 itself. Any failure drops the metadata but still returns the text. Without text an
// image is read, and with no known type the result is empty.
TEST(Pasteboard, ReadsTextFirstAndKeepsOnlyVouchedMetadata) {
  const std::string invalid = "a\xC3(b";  // a truncated two-byte sequence
  // 0xC3 announces a second byte, but the parenthesis is not a continuation byte. Decoding
  // replaces the lone 0xC3 with U+FFFD, the bytes EF BF BD, and keeps the parenthesis.
  const std::string repaired = "a\xEF\xBF\xBD(b";
  struct Case {
    const char* name;
    PasteboardContents contents;
    std::optional<ClipboardItem> read;
  };
  // The two invalid UTF-8 cases fix which text is hashed: the hash must match the repaired text
  // that the reader returns, and one made from the raw bytes is refused.
  const Case cases[] = {
      {"nothing", {}, std::nullopt},
      {"text without metadata", {{std::string(kTextType), bytes_of("hi")}}, ClipboardItem({text_entry("hi")})},
      {"empty text", {{std::string(kTextType), {}}}, ClipboardItem({text_entry("")})},
      {"text with its metadata",
       {{std::string(kTextType), bytes_of("hi")}, {std::string(kTextHashType), hash_bytes("hi")},
        {std::string(kMetadataType), bytes_of("meta")}},
       ClipboardItem({text_entry("hi", "meta")})},
      {"text replaced, stale hash",
       {{std::string(kTextType), bytes_of("other")}, {std::string(kTextHashType), hash_bytes("hi")},
        {std::string(kMetadataType), bytes_of("meta")}},
       ClipboardItem({text_entry("other")})},
      {"7-byte hash",
       {{std::string(kTextType), bytes_of("hi")},
        {std::string(kTextHashType), [] { Bytes b = hash_bytes("hi"); b.pop_back(); return b; }()},
        {std::string(kMetadataType), bytes_of("meta")}},
       ClipboardItem({text_entry("hi")})},
      {"9-byte hash",
       {{std::string(kTextType), bytes_of("hi")},
        {std::string(kTextHashType), [] { Bytes b = hash_bytes("hi"); b.push_back(0); return b; }()},
        {std::string(kMetadataType), bytes_of("meta")}},
       ClipboardItem({text_entry("hi")})},
      {"metadata not UTF-8",
       {{std::string(kTextType), bytes_of("hi")}, {std::string(kTextHashType), hash_bytes("hi")},
        {std::string(kMetadataType), bytes_of("\xFF")}},
       ClipboardItem({text_entry("hi")})},
      {"metadata without its hash",
       {{std::string(kTextType), bytes_of("hi")}, {std::string(kMetadataType), bytes_of("meta")}},
       ClipboardItem({text_entry("hi")})},
      {"invalid UTF-8, hash of the decoded text",
       {{std::string(kTextType), bytes_of(invalid)}, {std::string(kTextHashType), hash_bytes(repaired)},
        {std::string(kMetadataType), bytes_of("meta")}},
       ClipboardItem({text_entry(repaired, "meta")})},
      {"invalid UTF-8, hash of the raw bytes",
       {{std::string(kTextType), bytes_of(invalid)}, {std::string(kTextHashType), hash_bytes(invalid)},
        {std::string(kMetadataType), bytes_of("meta")}},
       ClipboardItem({text_entry(repaired)})},
      {"text wins over an image",
       {{"image/png", {1}}, {std::string(kTextType), bytes_of("hi")}},
       ClipboardItem({text_entry("hi")})},
      {"jpeg wins over tiff",
       {{"image/tiff", {1}}, {"image/jpeg", {2}}},
       ClipboardItem({image_entry(image::ImageFormat::Jpeg, {2})})},
      {"an unknown type only", {{"application/x-other", {1}}}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(read_pasteboard(c.contents), c.read) << c.name;
}

// Uses items with one entry only, as items with several entries are joined or dropped on writing
// and would not compare equal.
TEST(Pasteboard, RoundTripsWhatItWrites) {
  const ClipboardItem items[] = {
      ClipboardItem({text_entry("copied", R"({"spans":[]})")}),
      ClipboardItem({text_entry("", "")}),
      ClipboardItem({image_entry(image::ImageFormat::Png, {0x89, 'P', 'N', 'G'})}),
      ClipboardItem({image_entry(image::ImageFormat::Svg, bytes_of("<svg/>"))}),
  };
  for (const ClipboardItem& item : items) EXPECT_EQ(read_pasteboard(write_pasteboard(item)), item);
  const auto png = read_pasteboard(write_pasteboard(items[2]));
  ASSERT_TRUE(png);
  // The id is not stored on the pasteboard; the reader rebuilds the image from its bytes and must
  // arrive at the same one.
  EXPECT_EQ(std::get<image::Image>(png->entries()[0]).id(),
            image::Image::from_bytes(image::ImageFormat::Png, {0x89, 'P', 'N', 'G'}).id());
}

// The hash is correct throughout, so size alone decides. One byte over kMaxMetadataBytes makes the
// metadata count as missing while the text is still read.
TEST(Pasteboard, DataPastTheLimitsReadsAsAbsent) {
  const std::string text = "hi";
  PasteboardContents contents{{std::string(kTextType), bytes_of(text)},
                              {std::string(kTextHashType), hash_bytes(text)},
                              {std::string(kMetadataType), Bytes(kMaxMetadataBytes + 1, 'm')}};
  EXPECT_EQ(read_pasteboard(contents), ClipboardItem({text_entry(text)}));
  // Removing one byte brings the metadata to exactly the limit, which is still accepted.
  contents[std::string(kMetadataType)].pop_back();
  EXPECT_EQ(read_pasteboard(contents)->entries().size(), 1u);
  EXPECT_EQ(std::get<ClipboardString>(read_pasteboard(contents)->entries()[0]).metadata->size(), kMaxMetadataBytes);
}

}  // namespace
}  // namespace zuda::clipboard
