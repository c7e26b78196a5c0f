/*
 * Feeds small generated files to the image decoders and checks the frames that come out: size,
 * delay, pixel bytes in blue, green, red, alpha order, and error text. Fixtures build the encoded
 * bytes, detect_format picks a decoder from their signature, and decode returns either a list of
 * frames or an error. Other tests go through Image, which carries a declared format. Damaged input
 * and oversized headers are held to the same size limits as good input.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include <fmt/ranges.h>

#include "image_fixtures.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/image/decode.h"
#include "zuda/image/image.h"
#include "zuda/image/render_image.h"
#include "zuda/svg/svg_renderer.h"

namespace zuda::image {
namespace {

using ::testing::HasSubstr;
using testing::AnimationFrame;
using testing::Bytes;
using testing::Rgba;

std::array<std::uint8_t, 4> pixel(const Frame& frame, std::uint32_t x, std::uint32_t y) {
  // Rows are packed without padding, four bytes per pixel: in a frame 4 wide, (1, 1) starts at
  // byte (1 * 4 + 1) * 4 = 20. Nothing checks the range, so callers must pass coordinates inside
  // the frame.
  const std::uint8_t* at = frame.bgra.data() + (std::size_t{y} * frame.width + x) * 4;
  return {at[0], at[1], at[2], at[3]};
}

// Within `tolerance` per channel, for lossy formats.
bool near(std::array<std::uint8_t, 4> actual, std::array<std::uint8_t, 4> expected, int tolerance) {
  for (int i = 0; i < 4; ++i) {
    // The limit itself passes: with a tolerance of 6, an expected 200 accepts 194 to 206. Alpha is
    // held to the same limit as the colours.
    if (std::abs(int(actual[i]) - int(expected[i])) > tolerance) return false;
  }
  return true;
}

TEST(DecodeImage, OneSmallImageOfEveryDetectedFormat) {
  const Rgba colour{200, 100, 50, 255};
  struct Case {
    std::string_view name;
    Bytes bytes;
    DecoderFormat format;
    int tolerance;
  };
  const Case cases[] = {
      {"png", testing::png(3, 2, colour, colour), DecoderFormat::Png, 0},
      {"jpeg", testing::jpeg(3, 2, colour), DecoderFormat::Jpeg, 6},
      {"gif", testing::gif(3, 2, {{0, 0, 3, 2, colour, 0}}), DecoderFormat::Gif, 0},
      {"webp", testing::webp(3, 2, colour), DecoderFormat::WebP, 0},
      {"tiff", testing::tiff(3, 2, colour), DecoderFormat::Tiff, 0},
      {"bmp", testing::bmp24(3, 2, colour), DecoderFormat::Bmp, 0},
      {"ico", testing::ico({16, 2}, colour), DecoderFormat::Ico, 0},
      {"avif", testing::avif(3, 2, colour), DecoderFormat::Avif, 6},
      {"openexr", testing::openexr(3, 2, colour), DecoderFormat::OpenExr, 5},
      {"qoi", testing::qoi(3, 2, colour), DecoderFormat::Qoi, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An assertion rather than an expectation, because decoding with the wrong format would only
    // produce misleading failures after it.
    ASSERT_EQ(detect_format(c.bytes), c.format);
    const auto frames = decode(c.format, c.bytes);
    ASSERT_TRUE(frames) << frames.error().message();
    ASSERT_EQ(frames->size(), 1u);
    const Frame& frame = (*frames)[0];
    if (c.format == DecoderFormat::Ico) {
      EXPECT_EQ(frame.width, 16u);  // the largest entry
      EXPECT_EQ(frame.height, 16u);
    } else {
      EXPECT_EQ(frame.width, 3u);
      EXPECT_EQ(frame.height, 2u);
    }
    // A still image carries the default delay.
    EXPECT_EQ(frame.delay, FrameDelay{});
    // The colour {200, 100, 50} is red first, so the frame must hold 50, 100, 200. Reading the
    // last pixel also shows that the final row was decoded and lies where width and height say.
    EXPECT_TRUE(near(pixel(frame, frame.width - 1, frame.height - 1), {50, 100, 200, 255}, c.tolerance))
        << fmt::format("{}", fmt::join(pixel(frame, frame.width - 1, frame.height - 1), ","));
  }
}

TEST(DecodeImage, APngsFirstPixelReadsBackAsBlueGreenRedAlpha) {
  // The first colour goes to the pixel at (0, 0) and the second to the rest. An alpha of 40 makes
  // scaling visible: premultiplied, the blue 30 would come out near 5.
  const Image image = Image::from_bytes(ImageFormat::Png, testing::png(2, 2, {10, 20, 30, 40}, {0, 0, 0, 255}));
  const auto decoded = image.to_image_data(svg::SvgRenderer(std::make_shared<asset::EmptyAssetManager>()));
  ASSERT_TRUE(decoded) << decoded.error().message();
  EXPECT_EQ((*decoded)->frame_count(), 1u);
  EXPECT_EQ((*decoded)->scale_factor(), 1.0f);
  // Straight alpha: the colour bytes are not scaled by it.
  EXPECT_EQ(pixel((*decoded)->frame(0), 0, 0), (std::array<std::uint8_t, 4>{30, 20, 10, 40}));
}

TEST(DecodeImage, BytesOfAnotherFormatThanDeclaredFail) {
  // The declared format chooses the decoder; if the signature were consulted instead, these JPEG
  // bytes would decode and the test would fail.
  const Image image = Image::from_bytes(ImageFormat::Png, testing::jpeg(2, 2, {1, 2, 3, 255}));
  const auto decoded = image.to_image_data(svg::SvgRenderer(std::make_shared<asset::EmptyAssetManager>()));
  ASSERT_FALSE(decoded);
  EXPECT_THAT(decoded.error().message(), HasSubstr("invalid PNG"));
}

TEST(DecodeImage, AGifKeepsItsFramesComposedAndTheirDelaysInOrder) {
  // Each entry gives x, y, width, height, colour and delay. The frames shrink from the full canvas
  // to a 2x2 square and then a single pixel, so something of every frame stays visible in the last
  // one.
  const Bytes bytes = testing::gif(4, 4,
                                   {{0, 0, 4, 4, {255, 0, 0, 255}, 100},
                                    {1, 1, 2, 2, {0, 255, 0, 255}, 250},
                                    {0, 0, 1, 1, {0, 0, 255, 255}, 40}});
  const auto frames = decode(DecoderFormat::Gif, bytes);
  ASSERT_TRUE(frames) << frames.error().message();
  ASSERT_EQ(frames->size(), 3u);
  EXPECT_EQ((*frames)[0].delay, (FrameDelay{100, 1}));
  EXPECT_EQ((*frames)[1].delay, (FrameDelay{250, 1}));
  EXPECT_EQ((*frames)[2].delay, (FrameDelay{40, 1}));
  // Each frame is the whole canvas: the later frames draw over the earlier ones.
  const Frame& last = (*frames)[2];
  EXPECT_EQ(last.width, 4u);
  // Blue comes from the third frame, the green at (1, 1) remains from the second, and the red at
  // (3, 3) from the first. In this byte order red reads 0, 0, 255, 255.
  EXPECT_EQ(pixel(last, 0, 0), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(last, 1, 1), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
  EXPECT_EQ(pixel(last, 3, 3), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
}

TEST(DecodeImage, AStillWebpGivesOneFrameAnAnimatedOneAllOnTransparentBlack) {
  const auto still = decode(DecoderFormat::WebP, testing::webp(2, 2, {9, 8, 7, 255}));
  ASSERT_TRUE(still) << still.error().message();
  EXPECT_EQ(still->size(), 1u);

  // The two squares touch only at the centre, so (3, 3) is uncovered in the first frame and must
  // be transparent there, then green in the second. WebP stores frame offsets halved, which is why
  // they are even.
  const Bytes animated = testing::animated_webp(
      4, 4, {{0, 0, 2, 2, {255, 0, 0, 255}, 100}, {2, 2, 2, 2, {0, 255, 0, 255}, 200}});
  const auto frames = decode(DecoderFormat::WebP, animated);
  ASSERT_TRUE(frames) << frames.error().message();
  ASSERT_EQ(frames->size(), 2u);
  EXPECT_EQ((*frames)[0].delay, (FrameDelay{100, 1}));
  EXPECT_EQ(pixel((*frames)[0], 0, 0), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
  EXPECT_EQ(pixel((*frames)[0], 3, 3), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(pixel((*frames)[1], 3, 3), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
}

TEST(DecodeImage, HeadersClaimingHugeSizesFailBeforeAllocating) {
  // At four bytes per pixel this size would need 40 GB, so the refusal has to come from the header
  // alone.
  const auto png = decode(DecoderFormat::Png, testing::png_header_claiming(100000, 100000));
  ASSERT_FALSE(png);
  EXPECT_EQ(png.error().message(), "image too large: 100000x100000");

  // A QOI header is eight bytes of size and nothing else.
  Bytes qoi = testing::bytes_of("qoif");
  // Both sizes are big-endian 0x00004001, which is 16385, one past the largest side allowed.
  qoi.insert(qoi.end(), {0, 0, 0x40, 0x01, 0, 0, 0x40, 0x01, 4, 0});
  const auto decoded = decode(DecoderFormat::Qoi, qoi);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().message(), "image too large: 16385x16385");
}

TEST(DecodeImage, SizeCaps) {
  struct Case {
    std::uint64_t width, height;
    bool ok;
  };
  // The side and the area are limited separately. 16384x4096 and 8192x8192 both hold exactly
  // 67,108,864 pixels and pass; 8193x8192 is 8192 pixels over. 16385x1 has a tiny area but fails
  // on its side, and a zero side is refused.
  const Case cases[] = {
      {16384, 4096, true}, {16385, 1, false}, {1, 16385, false}, {8192, 8192, true},
      {8193, 8192, false},  {0, 10, false},    {10, 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(check_image_size(c.width, c.height).has_value(), c.ok) << c.width << "x" << c.height;
  // The first argument stays the same in both calls, so going from 4 to 5 is what tips the result.
  EXPECT_TRUE(check_animation_size(std::uint64_t{64} << 20, 4));
  EXPECT_FALSE(check_animation_size(std::uint64_t{64} << 20, 5));
}

// A decode of damaged bytes either fails or gives frames the caps allow,
// each as many bytes as its size says.
void expect_failure_or_capped_image(const xstd::Result<Frames>& decoded) {
  // An error is an accepted outcome, so only successes are inspected. The assertion below needs a
  // function returning void, and it leaves this helper only, not the test that called it.
  if (!decoded) return;
  ASSERT_FALSE(decoded->empty()) << "an image without frames is no success";
  std::uint64_t total = 0;
  for (const Frame& frame : *decoded) {
    EXPECT_GT(frame.width, 0u);
    EXPECT_GT(frame.height, 0u);
    EXPECT_LE(frame.width, kMaxImageSide);
    EXPECT_LE(frame.height, kMaxImageSide);
    // Widened to 64 bits before multiplying, so that a wrong size cannot wrap around and slip
    // under the limit.
    EXPECT_LE(std::uint64_t{frame.width} * frame.height, kMaxImagePixels);
    EXPECT_EQ(frame.bgra.size(), std::size_t{frame.width} * frame.height * 4);
    total += frame.bgra.size();
  }
  EXPECT_LE(total, kMaxAnimationBytes);
}

TEST(DecodeImage, TruncatedAndGarbledInputsFailCleanly) {
  const Rgba colour{1, 2, 3, 255};
  const Bytes fixtures[] = {
      testing::png(8, 8, colour, colour),  testing::jpeg(8, 8, colour), testing::gif(8, 8, {{0, 0, 8, 8, colour, 0}}),
      testing::webp(8, 8, colour),         testing::tiff(8, 8, colour), testing::bmp24(8, 8, colour),
      testing::ico({8}, colour),           testing::qoi(8, 8, colour),  testing::openexr(8, 8, colour),
  };
  for (const Bytes& bytes : fixtures) {
    // Detected from the intact bytes, because a cut or altered copy might no longer be recognised.
    // The dereference relies on every fixture here having a known signature.
    const DecoderFormat format = *detect_format(bytes);
    SCOPED_TRACE(debug_name(format));
    // Four bytes leave little more than a signature, half usually ends inside the data, and one
    // byte short tests the very end.
    for (std::size_t length : {std::size_t{4}, bytes.size() / 2, bytes.size() - 1}) {
      SCOPED_TRACE(length);
      const Bytes cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(length));
      // Fails or decodes what is there; never reads past the end (AddressSanitizer).
      expect_failure_or_capped_image(decode(format, cut));
    }
    Bytes garbled = bytes;
    // Bytes 12, 19, 26 and so on are changed, while the first 12 stay intact so that the damage is
    // likely to get past the signature check. XOR with a non-zero value changes each byte it
    // touches.
    for (std::size_t i = 12; i < garbled.size(); i += 7) garbled[i] ^= 0x5a;
    expect_failure_or_capped_image(decode(format, garbled));
  }
}

TEST(DetectFormat, SignatureTable) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view bytes;
    std::optional<DecoderFormat> format;
  };
  // Literals with embedded zero bytes need the sv suffix or an explicit length; converted from a
  // plain pointer, "RIFF\0..." would end after four characters. The split before "ftypavif" stops
  // the hex escape from swallowing the f as another digit. The WAVE row shows that RIFF alone does
  // not make a WebP.
  const Case cases[] = {
      {"\x89PNG\r\n\x1a\n....", DecoderFormat::Png},
      {"\xff\xd8\xff\xe0", DecoderFormat::Jpeg},
      {"GIF89a..", DecoderFormat::Gif},
      {"RIFF\0\0\0\0WEBPVP8 "sv, DecoderFormat::WebP},
      {"RIFF\0\0\0\0WAVEfmt "sv, std::nullopt},
      {"II*\0"sv, DecoderFormat::Tiff},
      {"BM....", DecoderFormat::Bmp},
      {std::string_view("\0\0\1\0\1\0", 6), DecoderFormat::Ico},
      {std::string_view("\0\0\0\x1c" "ftypavif", 12), DecoderFormat::Avif},
      {"qoif", DecoderFormat::Qoi},
      {"<svg xmlns='http://www.w3.org/2000/svg'/>", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(detect_format(testing::bytes_of(c.bytes)), c.format) << c.bytes;
}

}  // namespace
}  // namespace zuda::image
