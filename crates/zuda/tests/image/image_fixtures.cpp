/*
 * Turns a size and a colour into the encoded bytes of a small image, with a function for each
 * format. QOI, BMP and ICO are put together byte by byte with the little-endian and big-endian
 * append helpers; the others go through a codec. TIFF and OpenEXR are written to a temporary file,
 * read back and removed, while the remaining codecs deliver their bytes in memory. Several
 * functions hand a vector of Rgba to a codec as raw bytes, which relies on Rgba being four bytes
 * in r, g, b, a order.
 */
#include "image_fixtures.h"

#include <tiffio.h>
#include <avif/avif.h>
#include <gif_lib.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <ImfRgbaFile.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "zuda/testing/image_encoding.h"

namespace zuda::image::testing {
namespace {

// The image must have at least one pixel, because element 0 is written unconditionally. The width
// is widened first so that the product is not computed in 32 bits.
std::vector<Rgba> pixels_of(std::uint32_t width, std::uint32_t height, Rgba first, Rgba rest) {
  std::vector<Rgba> pixels(std::size_t{width} * height, rest);
  pixels[0] = first;
  return pixels;
}

// Appends the low 16 bits, low byte first; higher bits are dropped.
void put_u16(Bytes& out, std::uint32_t value) {
  out.push_back(std::uint8_t(value));
  out.push_back(std::uint8_t(value >> 8));
}
// Low half first, so the whole value is little-endian: 0x00010020 becomes 20 00 01 00.
void put_u32(Bytes& out, std::uint32_t value) {
  put_u16(out, value & 0xffff);
  put_u16(out, value >> 16);
}
// High byte first, the order PNG and QOI use for their header fields.
void put_u32_be(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

// A file that cannot be opened gives an empty result rather than an error.
Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Needs a running test: current_test_info() is null outside one, so tiff() and openexr() cannot be
// called from a static initialiser.
std::filesystem::path temp_file(std::string_view name) {
  return std::filesystem::temp_directory_path() /
         (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + std::string(name));
}

// The 40-byte info header and the BGRA rows, bottom-up, of a 32-bit bitmap;
// `height_factor` 2 makes room for an icon's mask.
void put_dib32(Bytes& out, std::uint32_t size, Rgba colour, std::uint32_t height_factor) {
  put_u32(out, 40);
  put_u32(out, size);
  // An icon's bitmap states the colour rows and mask rows together: a 16-pixel entry with factor 2
  // says 32, though only 16 colour rows follow.
  put_u32(out, size * height_factor);
  put_u16(out, 1);
  put_u16(out, 32);
  for (int i = 0; i < 6; ++i) put_u32(out, 0);
  // The pixels are all alike, so the bottom-up row order needs no special handling here.
  for (std::uint32_t i = 0; i < size * size; ++i) {
    out.insert(out.end(), {colour.b, colour.g, colour.r, colour.a});
  }
  // The 1-bit mask rows (all opaque), each padded to 4 bytes.
  out.insert(out.end(), std::size_t((size + 31) / 32 * 4) * size, 0);
}

}  // namespace

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes png(std::uint32_t width, std::uint32_t height, Rgba first, Rgba rest) {
  const std::vector<Rgba> pixels = pixels_of(width, height, first, rest);
  return zuda::testing::encode_png({reinterpret_cast<const std::uint8_t*>(pixels.data()), pixels.size() * 4}, width,
                                   height);
}

Bytes png_header_claiming(std::uint32_t width, std::uint32_t height) {
  Bytes out = png(1, 1, {0, 0, 0, 255}, {0, 0, 0, 255});
  // IHDR's data starts after the signature (8), the length (4) and the type (4).
  Bytes patched_width;
  // Despite its name the buffer takes both fields, eight bytes in all, since height directly
  // follows width in IHDR.
  put_u32_be(patched_width, width);
  put_u32_be(patched_width, height);
  std::copy(patched_width.begin(), patched_width.end(), out.begin() + 16);
  // A PNG chunk's checksum covers its type and data but not its length: 4 + 13 bytes from offset
  // 12. It is therefore stored at 12 + 17 = 29, and must be computed after the new size is in
  // place or a decoder would stop at the checksum instead of the size.
  const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, out.data() + 12, 4 + 13));
  Bytes crc_bytes;
  put_u32_be(crc_bytes, crc);
  std::copy(crc_bytes.begin(), crc_bytes.end(), out.begin() + 29);
  return out;
}

Bytes jpeg(std::uint32_t width, std::uint32_t height, Rgba colour) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(std::size_t{width} * height * 3);
  // JPEG has no alpha channel, so colour.a is ignored. The format is lossy, so decoded values may
  // be slightly off the given colour.
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) rgb.insert(rgb.end(), {colour.r, colour.g, colour.b});
  return zuda::testing::encode_jpeg(rgb, width, height, 95);
}

Bytes tiff(std::uint32_t width, std::uint32_t height, Rgba colour) {
  const std::filesystem::path path = temp_file("fixture.tif");
  TIFF* file = TIFFOpen(path.c_str(), "w");
  TIFFSetField(file, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(file, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(file, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(file, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(file, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(file, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Declares the fourth sample as straight alpha; without this tag a reader is not told what the
  // extra channel means.
  const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
  TIFFSetField(file, TIFFTAG_EXTRASAMPLES, 1, &extra);
  std::vector<std::uint8_t> row;
  for (std::uint32_t x = 0; x < width; ++x) row.insert(row.end(), {colour.r, colour.g, colour.b, colour.a});
  // One row buffer serves every scanline because the image is a single colour.
  for (std::uint32_t y = 0; y < height; ++y) TIFFWriteScanline(file, row.data(), y, 0);
  // Closing writes out the directory and any buffered data, so it has to come before the file is
  // read back.
  TIFFClose(file);
  Bytes out = read_file(path);
  std::filesystem::remove(path);
  return out;
}

Bytes openexr(std::uint32_t width, std::uint32_t height, Rgba colour) {
  const std::filesystem::path path = temp_file("fixture.exr");
  // OpenEXR stores linear light, so the 8-bit colour is decoded with a 2.2 power curve: 255 gives
  // 1.0 and 128 about 0.22. Alpha is already linear and is only divided by 255.
  const auto linear = [](std::uint8_t value) { return std::pow(value / 255.0f, 2.2f); };
  std::vector<Imf::Rgba> pixels(std::size_t{width} * height,
                                Imf::Rgba(linear(colour.r), linear(colour.g), linear(colour.b), colour.a / 255.0f));
  {
    // The inner scope ends the output file's lifetime, which completes the file before read_file
    // opens it.
    Imf::RgbaOutputFile file(path.c_str(), int(width), int(height), Imf::WRITE_RGBA);
    // The strides count pixels, not bytes: 1 to the next column, width to the next row.
    file.setFrameBuffer(pixels.data(), 1, width);
    file.writePixels(int(height));
  }
  Bytes out = read_file(path);
  std::filesystem::remove(path);
  return out;
}

Bytes avif(std::uint32_t width, std::uint32_t height, Rgba colour) {
  // 4:4:4 keeps chroma at full resolution, so no colour is averaged between neighbouring pixels.
  avifImage* image = avifImageCreate(width, height, 8, AVIF_PIXEL_FORMAT_YUV444);
  avifRGBImage rgb{};
  avifRGBImageSetDefaults(&rgb, image);
  rgb.format = AVIF_RGB_FORMAT_RGBA;
  std::vector<Rgba> pixels(std::size_t{width} * height, colour);
  // The RGB view only borrows the vector's memory, so there is no avifRGBImageFreePixels call to
  // match it.
  rgb.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
  rgb.rowBytes = width * 4;
  avifImageRGBToYUV(image, &rgb);
  avifEncoder* encoder = avifEncoderCreate();
  encoder->speed = AVIF_SPEED_FASTEST;
  encoder->minQuantizer = encoder->maxQuantizer = AVIF_QUANTIZER_LOSSLESS;
  avifRWData output = AVIF_DATA_EMPTY;
  const avifResult result = avifEncoderWrite(encoder, image, &output);
  // The bytes are copied before the library's buffer is freed, and the result is checked only
  // after all three objects are released, so the throw leaks nothing.
  Bytes out(output.data, output.data + output.size);
  avifRWDataFree(&output);
  avifEncoderDestroy(encoder);
  avifImageDestroy(image);
  if (result != AVIF_RESULT_OK) throw std::runtime_error(avifResultToString(result));
  return out;
}

Bytes qoi(std::uint32_t width, std::uint32_t height, Rgba colour) {
  Bytes out = bytes_of("qoif");
  put_u32_be(out, width);
  put_u32_be(out, height);
  // Four channels, then colour space 0, which is sRGB with linear alpha.
  out.insert(out.end(), {4, 0});
  // One full pixel, then runs of up to 62 repeating it.
  out.insert(out.end(), {0xff, colour.r, colour.g, colour.b, colour.a});
  // The first pixel is already written. The subtraction is unsigned, so the image must have at
  // least one pixel.
  std::size_t left = std::size_t{width} * height - 1;
  while (left > 0) {
    const std::size_t run = std::min<std::size_t>(left, 62);
    // A run is stored less one under the tag bits 11. Lengths 63 and 64 would give 0xfe and 0xff,
    // which are the tags for full RGB and RGBA pixels, hence the limit of 62. A 10 x 10 image
    // leaves 99 pixels: 0xfd for 62, then 0xe4 for 37.
    out.push_back(std::uint8_t(0xc0 | (run - 1)));
    left -= run;
  }
  // The fixed end marker of a QOI stream.
  out.insert(out.end(), {0, 0, 0, 0, 0, 0, 0, 1});
  return out;
}

Bytes bmp24(std::uint32_t width, std::uint32_t height, Rgba colour) {
  // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16.
  const std::uint32_t stride = (width * 3 + 3) / 4 * 4;
  Bytes out = bytes_of("BM");
  // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
  // pixels written below.
  put_u32(out, 54 + stride * height);
  put_u32(out, 0);
  put_u32(out, 54);
  put_u32(out, 40);
  put_u32(out, width);
  put_u32(out, height);
  put_u16(out, 1);
  put_u16(out, 24);
  for (int i = 0; i < 6; ++i) put_u32(out, 0);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) out.insert(out.end(), {colour.b, colour.g, colour.r});
    out.insert(out.end(), stride - width * 3, 0);
  }
  return out;
}

Bytes ico(const std::vector<std::uint32_t>& sizes, Rgba colour) {
  // The list must not be empty, since the iterator is dereferenced. If the largest size occurs
  // twice, both entries get the colour.
  const std::uint32_t largest = *std::max_element(sizes.begin(), sizes.end());
  std::vector<Bytes> entries;
  for (std::uint32_t size : sizes) {
    Bytes entry;
    put_dib32(entry, size, size == largest ? colour : Rgba{0, 0, 0, 255}, 2);
    entries.push_back(std::move(entry));
  }
  Bytes out;
  put_u16(out, 0);
  put_u16(out, 1);
  put_u16(out, std::uint32_t(sizes.size()));
  // Image data starts after the 6-byte header and a 16-byte directory entry per image. For sizes
  // 16 and 32 the first entry is at 38 and, being 40 + 1024 + 64 bytes long, puts the second at
  // 1166.
  std::uint32_t offset = 6 + 16 * std::uint32_t(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    // The side is stored in one byte, where 0 stands for 256; the remainder produces exactly that.
    out.insert(out.end(), {std::uint8_t(sizes[i] % 256), std::uint8_t(sizes[i] % 256), 0, 0});
    put_u16(out, 1);
    put_u16(out, 32);
    put_u32(out, std::uint32_t(entries[i].size()));
    put_u32(out, offset);
    offset += std::uint32_t(entries[i].size());
  }
  for (const Bytes& entry : entries) out.insert(out.end(), entry.begin(), entry.end());
  return out;
}

Bytes webp(std::uint32_t width, std::uint32_t height, Rgba colour) {
  std::vector<Rgba> pixels(std::size_t{width} * height, colour);
  std::uint8_t* output = nullptr;
  // The simple lossless call does not preserve the colour of fully transparent pixels, so only
  // alpha is dependable when colour.a is 0.
  const std::size_t size = WebPEncodeLosslessRGBA(reinterpret_cast<const std::uint8_t*>(pixels.data()), int(width),
                                                  int(height), int(width) * 4, &output);
  Bytes out(output, output + size);
  WebPFree(output);
  return out;
}

Bytes animated_webp(std::uint32_t width, std::uint32_t height, const std::vector<AnimationFrame>& frames) {
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(int(width), int(height), &options);
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  int timestamp = 0;
  for (const AnimationFrame& frame : frames) {
    WebPPicture picture;
    WebPPictureInit(&picture);
    // Set before the allocation, which uses it to choose between ARGB and YUV planes; lossless
    // encoding works on ARGB.
    picture.use_argb = 1;
    picture.width = int(width);
    picture.height = int(height);
    WebPPictureAlloc(&picture);
    // Each frame is a full canvas, transparent outside its rectangle. The rectangle must lie
    // within the canvas, because the loops index by it without clipping.
    std::vector<Rgba> pixels(std::size_t{width} * height, Rgba{0, 0, 0, 0});
    for (std::uint32_t y = frame.y; y < frame.y + frame.height; ++y) {
      for (std::uint32_t x = frame.x; x < frame.x + frame.width; ++x) pixels[y * width + x] = frame.colour;
    }
    WebPPictureImportRGBA(&picture, reinterpret_cast<const std::uint8_t*>(pixels.data()), int(width) * 4);
    WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
    timestamp += frame.delay_ms;
  }
  // Frames are added by start time, so the last one's duration is known only from this closing
  // call. Delays of 100 and 50 add frames at 0 and 100 and end at 150.
  WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
  WebPData data;
  WebPDataInit(&data);
  WebPAnimEncoderAssemble(encoder, &data);
  Bytes out(data.bytes, data.bytes + data.size);
  WebPDataClear(&data);
  WebPAnimEncoderDelete(encoder);
  return out;
}

Bytes gif(std::uint32_t width, std::uint32_t height, const std::vector<AnimationFrame>& frames) {
  Bytes out;
  int error = 0;
  // The encoder keeps a pointer to `out` and appends to it through the callback until the file is
  // closed.
  GifFileType* file = EGifOpen(&out,
                               [](GifFileType* file, const GifByteType* bytes, int size) {
                                 auto* target = static_cast<Bytes*>(file->UserData);
                                 target->insert(target->end(), bytes, bytes + size);
                                 return size;
                               },
                               &error);
  // Selects GIF89a, the version that has the graphics control extension used for delay and
  // transparency.
  EGifSetGifVersion(file, true);
  // Colour 0 is transparent; each frame's colour gets its own entry.
  std::vector<GifColorType> colours{{0, 0, 0}};
  // giflib accepts only colour maps whose size is a power of two, so the list is then padded: two
  // frames make 3 entries, raised to 4.
  for (const AnimationFrame& frame : frames) colours.push_back({frame.colour.r, frame.colour.g, frame.colour.b});
  while (colours.size() & (colours.size() - 1)) colours.push_back({0, 0, 0});
  // With no frames the list has one entry, which passes the power-of-two test but is below GIF's
  // minimum of two.
  if (colours.size() < 2) colours.push_back({0, 0, 0});
  ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
  EGifPutScreenDesc(file, int(width), int(height), 8, 0, map);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const AnimationFrame& frame = frames[i];
    // Delays are cut to whole hundredths of a second, so 25 ms becomes 2. The final 0 names the
    // transparent colour index.
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, frame.delay_ms / 10, 0};
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    // The extension applies to the image that follows it, so it must precede the image descriptor.
    EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, int(length), extension);
    EGifPutImageDesc(file, int(frame.x), int(frame.y), int(frame.width), int(frame.height), false, nullptr);
    // Frame i uses colour i + 1 because entry 0 is the transparent one. The index is a single
    // byte, which limits an animation to 255 frames.
    std::vector<GifPixelType> row(frame.width, GifPixelType(i + 1));
    for (std::uint32_t y = 0; y < frame.height; ++y) EGifPutLine(file, row.data(), int(frame.width));
  }
  GifFreeMapObject(map);
  // Closing writes the trailer into `out`, so it must happen before the return.
  EGifCloseFile(file, &error);
  return out;
}

}  // namespace zuda::image::testing
