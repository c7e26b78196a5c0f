/*
 * Pins the observable behaviour of the image module's small value types: how ids are derived, the
 * exact wording of errors, which decoder formats convert, how source text is classified, and the
 * style defaults. Several tests walk a table of cases, so a new variant is covered by adding a
 * row. The message strings are compared whole, so any change of wording shows up here.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "xlog/testing/fresh_process.h"
#include "zuda/image/decode.h"
#include "zuda/image/image.h"
#include "zuda/image/image_cache_error.h"
#include "zuda/image/image_source.h"
#include "zuda/components/image_style.h"
#include "zuda/image/render_image.h"

namespace zuda::image {
namespace {

// For {1, 2, 3} the words are the length 3, then 0x0201 from the first two bytes read
// little-endian, then 0x03. The format takes no part, so equal bytes labelled PNG and GIF share an
// id.
TEST(Image, IdHashesTheLengthThenTheBytesWhateverTheFormat) {
  // h = (rotl(h, 5) ^ word) * K for the length, then the 2-byte and 1-byte tail pieces.
  constexpr std::uint64_t kSeed = 0x517cc1b727220a95;
  const auto step = [](std::uint64_t h, std::uint64_t word) { return (std::rotl(h, 5) ^ word) * kSeed; };
  const std::uint64_t expected = step(step(step(0, 3), 0x0201), 0x03);

  const Image png = Image::from_bytes(ImageFormat::Png, {1, 2, 3});
  const Image gif = Image::from_bytes(ImageFormat::Gif, {1, 2, 3});
  EXPECT_EQ(png.id(), expected);
  EXPECT_EQ(gif.id(), png.id());
  EXPECT_NE(Image::from_bytes(ImageFormat::Png, {1, 2, 3, 0}).id(), png.id());
  // Hashing the length is what separates these two. A zero word applied to a zero state leaves it
  // zero, so without the length a lone 0 byte would hash like no bytes at all.
  EXPECT_NE(Image::from_bytes(ImageFormat::Png, {}).id(), Image::from_bytes(ImageFormat::Png, {0}).id());
}

// The ids count in the process, from its first image.
TEST(RenderImage, IdsCountUpFromZero) {
  // The counter is shared by the whole process and other tests create RenderImages too, so the ids
  // would otherwise depend on which tests ran earlier.
  EXPECT_IN_FRESH_PROCESS({
    const auto make = [] {
      Frames frames;
      frames.push_back(Frame{1, 1, {0, 0, 0, 0}, {}});
      return RenderImage(std::move(frames), 1.0f);
    };
    const RenderImage first = make();
    const RenderImage second = make();
    EXPECT_EQ(first.id(), 0u);
    EXPECT_EQ(second.id(), 1u);
  });
}

TEST(RenderImageDeathTest, AFrameIndexPastTheFramesStops) {
  Frames frames;
  frames.push_back(Frame{1, 1, {0, 0, 0, 0}, {}});
  const RenderImage image(std::move(frames), 1.0f);
  // One frame makes 0 the only valid index, so 1 is the first past the end. The statement runs in
  // a child process, and the text is matched against what it prints to stderr.
  EXPECT_DEATH(image.frame(1), "frame index out of range");
}

TEST(ImageCacheError, DisplayTexts) {
  struct Case {
    ImageCacheError error;
    std::string_view text;
  };
  // The first row converts a plain xstd::Error and gets the generic prefix; the others use a
  // specific kind. In the HTTP row the reason and the body are the same words, which is why they
  // appear twice in the text.
  const Case cases[] = {
      {xstd::Error("boom"), "error: boom"},
      {ImageCacheError::io(xstd::Error("unexpected end of file")), "IO error: unexpected end of file"},
      {ImageCacheError::Kind(ImageCacheError::HttpStatus{"https://x.test/a.png", 404, "Not Found", "Not Found"}),
       "unexpected http status for https://x.test/a.png: 404 Not Found, body: Not Found"},
      {ImageCacheError::asset("Embedded resource not found: icons/x.svg"),
       "asset error: Embedded resource not found: icons/x.svg"},
      {ImageCacheError::decode(xstd::Error("invalid PNG")), "image error: invalid PNG"},
      {ImageCacheError::svg(xstd::Error("bad XML")), "svg error: bad XML"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.message(), c.text);
}

TEST(ImageFormat, FromDecoderFormats) {
  // An empty `format` marks a decoder format with no ImageFormat counterpart; `error` is compared
  // only for those rows.
  struct Case {
    DecoderFormat decoder;
    std::optional<ImageFormat> format;
    std::string_view error;
  };
  const Case cases[] = {
      {DecoderFormat::Png, ImageFormat::Png, ""},
      {DecoderFormat::Jpeg, ImageFormat::Jpeg, ""},
      {DecoderFormat::Gif, ImageFormat::Gif, ""},
      {DecoderFormat::WebP, ImageFormat::Webp, ""},
      {DecoderFormat::Tiff, ImageFormat::Tiff, ""},
      {DecoderFormat::Bmp, ImageFormat::Bmp, ""},
      {DecoderFormat::Ico, std::nullopt, "image format unsupported: Ico"},
      {DecoderFormat::Avif, std::nullopt, "image format unsupported: Avif"},
      {DecoderFormat::OpenExr, std::nullopt, "image format unsupported: OpenExr"},
  };
  for (const Case& c : cases) {
    const auto format = image_format_from(c.decoder);
    if (c.format) {
      EXPECT_EQ(format, *c.format);
    } else {
      // Stops before error() is read from a result that holds a value.
      ASSERT_FALSE(format);
      EXPECT_EQ(format.error().message(), c.error);
    }
  }
}

// Text that fails to parse is not an error but becomes an embedded path. A relative path has no
// scheme, a raw space is not allowed in a URI, and empty text has neither, so all three fall
// through. Either way the text is kept unchanged.
TEST(ImageSource, TextIsAUriWhenItParsesAsAnAbsoluteUriElseEmbedded) {
  struct Case {
    std::string_view text;
    bool uri;
  };
  const Case cases[] = {
      {"https://example.com/cat.png", true},
      {"http://127.0.0.1:8080/a.svg?x=1", true},
      {"icons/close.svg", false},
      {"https://example.com/a cat.png", false},
      {"", false},
  };
  for (const Case& c : cases) {
    const ImageSource source = ImageSource::from_text(c.text);
    const Resource* resource = source.resource();
    // The pointer is dereferenced below, so a source without a resource has to end the test here.
    ASSERT_NE(resource, nullptr) << c.text;
    if (c.uri) {
      ASSERT_TRUE(std::holds_alternative<UriResource>(*resource)) << c.text;
      EXPECT_EQ(std::get<UriResource>(*resource).uri.view(), c.text);
    } else {
      ASSERT_TRUE(std::holds_alternative<EmbeddedResource>(*resource)) << c.text;
      EXPECT_EQ(std::get<EmbeddedResource>(*resource).path.view(), c.text);
    }
  }
}

TEST(ImageStyle, DefaultsAndDebugForm) {
  const components::ImageStyle style;
  EXPECT_EQ(style.object_fit, style::ObjectFit::Contain);
  EXPECT_FALSE(style.grayscale);
  EXPECT_FALSE(style.loading);
  EXPECT_FALSE(style.fallback);
  // The debug form ends in `..` because it leaves out loading and fallback.
  EXPECT_EQ(fmt::format("{:?}", style), "ImageStyle { grayscale: false, object_fit: Contain, .. }");
}

}  // namespace
}  // namespace zuda::image
