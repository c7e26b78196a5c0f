// The decoders written here: QOI, BMP (uncompressed 1, 4, 8, 24 and 32 bits
// per pixel, and 16 and 32 with bit fields) and ICO (its largest entry, a PNG
// or a BMP without its file header).

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>

#include "decoders.h"
#include "zuda/image/decode.h"

namespace zuda::image::decoders {
namespace {

// Reads little- or big-endian numbers; reading past the end fails the
// reader, and every later read gives 0.
class Reader {
 public:
  // The start may lie past the end of the bytes. Nothing is checked here, and the first read then
  // fails in take().
  explicit Reader(Bytes bytes, std::size_t at = 0) : bytes_(bytes), at_(at) {}

  std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)); }
  std::uint16_t u16le() { return static_cast<std::uint16_t>(take(2)); }
  std::uint32_t u32le() { return static_cast<std::uint32_t>(take(4)); }
  // The four bytes are taken as two's complement, so FE FF FF FF gives -2. dib needs this to see a
  // negative height.
  std::int32_t i32le() { return static_cast<std::int32_t>(u32le()); }
  std::uint32_t u32be() { return std::byteswap(u32le()); }
  bool ok() const { return ok_; }
  std::size_t at() const { return at_; }

 private:
  // A failure latches and leaves the position where it was, so callers can read a whole header and
  // ask ok() once at the end.
  std::uint64_t take(std::size_t count) {
    // The position is compared with the size before the subtraction, which would wrap round for a
    // start past the end.
    if (!ok_ || at_ > bytes_.size() || bytes_.size() - at_ < count) {
      ok_ = false;
      return 0;
    }
    std::uint64_t value = 0;
    // The first byte is the lowest: 34 12 gives 0x1234.
    for (std::size_t i = 0; i < count; ++i) value |= std::uint64_t{bytes_[at_ + i]} << (8 * i);
    at_ += count;
    return value;
  }

  Bytes bytes_;
  std::size_t at_;
  bool ok_ = true;
};

}  // namespace

// --- QOI ------------------------------------------------------------------

xstd::Result<Frames> qoi(Bytes bytes) {
  // The four magic bytes are skipped, not checked. Eight bytes of size and two of description
  // follow, which makes the 14 bytes where the pixel stream starts.
  Reader header(bytes, 4);
  const std::uint32_t width = header.u32be();
  const std::uint32_t height = header.u32be();
  header.u8();  // channels: the stream always carries four
  header.u8();  // colour space
  if (!header.ok()) return xstd::fail("invalid QOI: short header");
  Frame frame = XTRY(still_frame(width, height));

  // Pixels seen so far, each in the slot its hash gives. This table and the starting pixel must
  // begin with the same values the encoder used, or every reference back to them would decode
  // wrongly.
  std::array<std::array<std::uint8_t, 4>, 64> seen{};
  std::array<std::uint8_t, 4> pixel{0, 0, 0, 255};  // r, g, b, a
  std::size_t at = 14;
  // Ops and their operands must end before the padding. Input under 8 bytes gives an end of 0,
  // which the check before the first op turns into an error.
  const std::size_t end = bytes.size() >= 8 ? bytes.size() - 8 : 0;  // the stream ends with 8 padding bytes
  int run = 0;
  for (std::size_t out = 0; out < frame.bgra.size(); out += 4) {
    // A pending run repeats the previous pixel without touching the stream, so the stream may
    // already be used up while the last run is written out.
    if (run > 0) {
      --run;
    } else {
      if (at >= end) return xstd::fail("invalid QOI: the pixel stream ends early");
      const std::uint8_t op = bytes[at++];
      // Counts from the byte after the op, because `at` is captured by reference and has already
      // moved on.
      const auto need = [&](std::size_t count) { return at + count <= end; };
      // The two full-byte ops come before the two-bit tags: 0xfe and 0xff also have both top bits
      // set and would otherwise be taken for runs of 62 and 63.
      if (op == 0xfe) {
        if (!need(3)) return xstd::fail("invalid QOI: the pixel stream ends early");
        pixel = {bytes[at], bytes[at + 1], bytes[at + 2], pixel[3]};
        at += 3;
      } else if (op == 0xff) {
        if (!need(4)) return xstd::fail("invalid QOI: the pixel stream ends early");
        pixel = {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
        at += 4;
      } else if ((op >> 6) == 0) {
        // The tag bits are zero here, so the op itself is the slot, 0 to 63. A slot not yet filled
        // gives transparent black.
        pixel = seen[op];
      } else if ((op >> 6) == 1) {
        // Each two-bit field holds a difference of -2 to 1, stored with 2 added. The cast wraps
        // modulo 256, so 0 with a difference of -2 becomes 254.
        pixel[0] = std::uint8_t(pixel[0] + ((op >> 4) & 3) - 2);
        pixel[1] = std::uint8_t(pixel[1] + ((op >> 2) & 3) - 2);
        pixel[2] = std::uint8_t(pixel[2] + (op & 3) - 2);
      } else if ((op >> 6) == 2) {
        if (!need(1)) return xstd::fail("invalid QOI: the pixel stream ends early");
        // Green changes by -32 to 31, and red and blue by that amount plus -8 to 7 of their own.
        // For the bytes A5 9A green gains 37 - 32 = 5, red 5 - 8 + 9 = 6 and blue 5 - 8 + 10 = 7.
        const int green = (op & 0x3f) - 32;
        const std::uint8_t next = bytes[at++];
        pixel[0] = std::uint8_t(pixel[0] + green - 8 + ((next >> 4) & 0x0f));
        pixel[1] = std::uint8_t(pixel[1] + green);
        pixel[2] = std::uint8_t(pixel[2] + green - 8 + (next & 0x0f));
      } else {
        // The pixel written in this pass is the first of the run, so the count holds only the
        // repeats: 0xc2 gives 2 more, three pixels in all.
        run = op & 0x3f;
      }
      // Done after every op, since a later op may name this slot. The starting pixel 0, 0, 0, 255
      // hashes to 2805 % 64 = 53.
      seen[(pixel[0] * 3 + pixel[1] * 5 + pixel[2] * 7 + pixel[3] * 11) % 64] = pixel;
    }
    frame.bgra[out + 0] = pixel[2];
    frame.bgra[out + 1] = pixel[1];
    frame.bgra[out + 2] = pixel[0];
    frame.bgra[out + 3] = pixel[3];
  }
  return one(std::move(frame));
}

// --- BMP ------------------------------------------------------------------

namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

// One channel of a bit-field pixel, scaled to 8 bits.
std::uint8_t channel(std::uint32_t value, std::uint32_t mask) {
  // An absent channel counts as full, which makes pixels without an alpha mask opaque. It also
  // keeps zero out of the division below.
  if (mask == 0) return 255;
  const int shift = std::countr_zero(mask);
  const std::uint32_t max = mask >> shift;
  return static_cast<std::uint8_t>(((value & mask) >> shift) * 255 / max);
}

// A device-independent bitmap starting at its info header. In an icon the
// height counts the colour image and the 1-bit mask after it.
xstd::Result<Frames> dib(Bytes bytes, std::size_t header_at, std::optional<std::size_t> pixels_at, bool in_icon) {
  Reader header(bytes, header_at);
  const std::uint32_t header_size = header.u32le();
  if (header_size < 40) return xstd::fail("invalid BMP: unsupported header");
  const std::int32_t width = header.i32le();
  std::int32_t raw_height = header.i32le();
  header.u16le();  // planes
  const std::uint16_t bits = header.u16le();
  const std::uint32_t compression = header.u32le();
  header.u32le();  // image size
  header.i32le();
  header.i32le();  // resolution
  std::uint32_t palette_size = header.u32le();
  header.u32le();  // important colours
  // In the order red, green, blue, alpha. These defaults serve 32-bit pixels and, on the next
  // line, 16-bit ones with five bits per channel; bit fields replace them.
  std::array<std::uint32_t, 4> masks{0x00ff0000, 0x0000ff00, 0x000000ff, 0};
  if (bits == 16) masks = {0x7c00, 0x03e0, 0x001f, 0};
  if (compression == kBiBitfields) {
    // Right after the 40-byte header: outside it in the short form, inside the longer ones.
    Reader fields(bytes, header_at + 40);
    masks[0] = fields.u32le();
    masks[1] = fields.u32le();
    masks[2] = fields.u32le();
    // The alpha mask is the fourth word, bytes 52 to 55 of the header, so a shorter header cannot
    // contain it.
    masks[3] = header_size >= 56 ? fields.u32le() : 0;
    if (!fields.ok()) return xstd::fail("invalid BMP: short header");
  }
  if (!header.ok()) return xstd::fail("invalid BMP: short header");
  if (compression != kBiRgb && !(compression == kBiBitfields && (bits == 16 || bits == 32))) {
    return xstd::fail("unsupported BMP: compressed pixels");
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return xstd::fail(fmt::format("unsupported BMP: {} bits per pixel", bits));
  }
  // A negative height marks rows stored from the top down; its magnitude is the real height.
  const bool top_down = raw_height < 0;
  if (raw_height == std::numeric_limits<std::int32_t>::min() || width <= 0) return xstd::fail("invalid BMP: bad size");
  std::uint64_t height = static_cast<std::uint64_t>(top_down ? -std::int64_t{raw_height} : raw_height);
  // A 32 x 32 icon states a height of 64.
  if (in_icon) height /= 2;
  Frame frame = XTRY(still_frame(std::uint64_t(width), height));

  // Masks after a short header push the palette back by three words. Longer headers already count
  // them in their own size.
  const std::size_t palette_at = header_at + header_size + (compression == kBiBitfields && header_size < 52 ? 12 : 0);
  // Zero stands for the full palette, for example 16 colours at 4 bits.
  if (bits <= 8 && palette_size == 0) palette_size = 1u << bits;
  // Keeps the loop below inside the 256 entries of the array.
  if (palette_size > 256) return xstd::fail("invalid BMP: palette too large");
  std::array<std::array<std::uint8_t, 4>, 256> palette{};
  if (bits <= 8) {
    Reader colours(bytes, palette_at);
    for (std::uint32_t i = 0; i < palette_size; ++i) {
      // The file stores blue, green, red and an unused byte. Braces evaluate their elements from
      // left to right, so the three reads stay in that order.
      palette[i] = {colours.u8(), colours.u8(), colours.u8(), 255};
      colours.u8();
    }
    if (!colours.ok()) return xstd::fail("invalid BMP: short palette");
  }

  const std::size_t start = pixels_at ? *pixels_at : palette_at + (bits <= 8 ? palette_size * 4 : 0);
  // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, which take 12 bytes.
  const std::size_t stride = ((std::size_t(width) * bits + 31) / 32) * 4;
  // Dividing the remaining bytes by the stride avoids a product of stride and height that might
  // overflow. Once this holds, the rows below can be read without further checks.
  if (start > bytes.size() || (bytes.size() - start) / stride < height) {
    return xstd::fail("invalid BMP: the pixels end early");
  }
  bool any_alpha = false;
  for (std::uint64_t row = 0; row < height; ++row) {
    const std::uint8_t* source = bytes.data() + start + stride * row;
    // Bottom-up files store the last row first: with a height of 3, stored row 0 goes to row 2.
    const std::uint64_t target_row = top_down ? row : height - 1 - row;
    std::uint8_t* target = frame.bgra.data() + target_row * frame.width * 4;
    for (std::uint32_t x = 0; x < frame.width; ++x, target += 4) {
      if (bits <= 8) {
        const std::size_t bit = std::size_t(x) * bits;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12, so it is
        // the low half of byte 1.
        const unsigned index = (source[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        std::memcpy(target, palette[index].data(), 4);
      } else if (bits == 24) {
        target[0] = source[x * 3];
        target[1] = source[x * 3 + 1];
        target[2] = source[x * 3 + 2];
        target[3] = 255;
      } else {
        const std::uint32_t value = bits == 16 ? std::uint32_t(source[x * 2]) | std::uint32_t(source[x * 2 + 1]) << 8
                                               : std::uint32_t(source[x * 4]) | std::uint32_t(source[x * 4 + 1]) << 8 |
                                                     std::uint32_t(source[x * 4 + 2]) << 16 |
                                                     std::uint32_t(source[x * 4 + 3]) << 24;
        // The masks run red, green, blue and the target blue, green, red, so the indexes are
        // crossed.
        target[0] = channel(value, masks[2]);
        target[1] = channel(value, masks[1]);
        target[2] = channel(value, masks[0]);
        // 32-bit icons carry alpha in the fourth byte without a mask.
        const std::uint32_t alpha_mask = masks[3] != 0 ? masks[3] : (in_icon && bits == 32 ? 0xff000000u : 0u);
        target[3] = channel(value, alpha_mask);
        any_alpha = any_alpha || (alpha_mask != 0 && target[3] != 0);
      }
    }
  }
  // Without alpha of its own an icon's transparency is its 1-bit mask.
  if (in_icon && !any_alpha) {
    const std::size_t mask_at = start + stride * height;
    const std::size_t mask_stride = ((std::size_t(width) + 31) / 32) * 4;
    // A mask that is missing or cut short is no error; the pixels then keep the alpha they have.
    if (mask_at <= bytes.size() && (bytes.size() - mask_at) / mask_stride >= height) {
      for (std::uint64_t row = 0; row < height; ++row) {
        const std::uint8_t* source = bytes.data() + mask_at + mask_stride * row;
        const std::uint64_t target_row = top_down ? row : height - 1 - row;
        for (std::uint32_t x = 0; x < frame.width; ++x) {
          // A set bit means transparent, and the highest bit of a byte is its leftmost pixel. The
          // colour bytes stay as they are.
          if ((source[x / 8] >> (7 - x % 8)) & 1) frame.bgra[(target_row * frame.width + x) * 4 + 3] = 0;
        }
      }
    }
  }
  return one(std::move(frame));
}

}  // namespace

xstd::Result<Frames> bmp(Bytes bytes) {
  // The offset of the pixels is stored at byte 10, and the info header follows the 14-byte file
  // header.
  Reader header(bytes, 10);
  const std::uint32_t pixels_at = header.u32le();
  if (!header.ok()) return xstd::fail("invalid BMP: short header");
  return dib(bytes, 14, pixels_at, false);
}

// --- ICO ------------------------------------------------------------------

xstd::Result<Frames> ico(Bytes bytes) {
  Reader directory(bytes, 4);
  const std::uint16_t count = directory.u16le();
  if (!directory.ok() || count == 0) return xstd::fail("invalid ICO: no entries");
  // The largest entry; of equal sizes, the deepest colour.
  std::uint64_t best_area = 0;
  // Every entry has an area of at least 1, so the first one replaces these zeros.
  std::uint16_t best_bits = 0;
  std::uint32_t best_size = 0;
  std::uint32_t best_offset = 0;
  for (std::uint16_t i = 0; i < count; ++i) {
    const std::uint32_t width = directory.u8();
    const std::uint32_t height = directory.u8();
    directory.u8();   // colours
    directory.u8();   // reserved
    directory.u16le();  // planes
    const std::uint16_t bits = directory.u16le();
    const std::uint32_t size = directory.u32le();
    const std::uint32_t offset = directory.u32le();
    if (!directory.ok()) return xstd::fail("invalid ICO: short directory");
    // A side is one byte, and 0 stands for 256.
    const std::uint64_t area = std::uint64_t(width == 0 ? 256 : width) * (height == 0 ? 256 : height);
    if (area > best_area || (area == best_area && bits > best_bits)) {
      best_area = area;
      best_bits = bits;
      best_size = size;
      best_offset = offset;
    }
  }
  // Only the chosen entry's range is checked. Subtracting after the first comparison cannot wrap.
  if (best_offset > bytes.size() || bytes.size() - best_offset < best_size) {
    return xstd::fail("invalid ICO: an entry lies outside the file");
  }
  const Bytes entry = bytes.subspan(best_offset, best_size);
  // The entry's own bytes decide how it is decoded, since the directory does not say whether it is
  // a PNG.
  if (detect_format(entry) == DecoderFormat::Png) return png(entry);
  return dib(entry, 0, std::nullopt, true);
}

}  // namespace zuda::image::decoders
