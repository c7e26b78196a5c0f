/*
 * Lays out and rasterizes text without real fonts: each code point gets the same advance for its
 * font size, a glyph id equal to the code point, and a solid box as its picture, except the space,
 * which has none. A font is just a family name, and font_id turns a face into an index in loaded_.
 * compute_line and compute_line_part share lay_out, so a line laid out in parts gets the same runs
 * as one laid out at once. lock_ guards families_ and loaded_, neither of which the layout reads.
 */
#include "zuda/testing/fake_text_system.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <variant>

namespace zuda::testing {
namespace {

using geometry::DevicePixels;
using geometry::Pixels;

constexpr gplyph::GlyphId kSpace{U' '};

// Decodes the character at `at` of valid UTF-8 and steps past it.
char32_t next_char(std::string_view text, std::size_t& at) {
  // The lead byte gives the length, and the shifted mask strips its length bits. For C3 A9 the
  // length is 2, C3 & 1F is 3, and 3 << 6 | 29 gives E9, which is é. The bounds checks keep a
  // cut-off last character from reading past the text.
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length && at + i < text.size(); ++i) {
    c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  }
  at = std::min(at + length, text.size());
  return c;
}

// A glyph's box in design units, y up.
geometry::Bounds<float> glyph_box(gplyph::GlyphId glyph_id) {
  // A space has no ink, so its box is empty, though it advances like the other glyphs.
  if (glyph_id == kSpace) return {};
  const float em = static_cast<float>(FakeTextSystem::kUnitsPerEm);
  return {{0.0f, -FakeTextSystem::kDescent * em},
          {FakeTextSystem::kAdvance * em, (FakeTextSystem::kAscent + FakeTextSystem::kDescent) * em}};
}

}  // namespace

FakeTextSystem::FakeTextSystem(std::vector<xstd::SharedString> families) : families_(std::move(families)) {}

// The bytes of a font file are taken as the family name itself. Names are gathered first and added
// only once all files have passed, so a failure leaves families_ as it was.
xstd::Result<void> FakeTextSystem::add_fonts(std::vector<platform::FontFile> fonts) {
  std::vector<xstd::SharedString> added;
  for (const platform::FontFile& file : fonts) {
    const auto bytes = std::visit([](const auto& bytes) { return std::span<const std::uint8_t>(bytes); }, file);
    if (bytes.empty()) return xstd::fail("Could not load an embedded font.");
    added.emplace_back(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  std::lock_guard lock(lock_);
  families_.insert(families_.end(), added.begin(), added.end());
  return {};
}

std::vector<xstd::SharedString> FakeTextSystem::all_font_names() {
  std::lock_guard lock(lock_);
  return families_;
}

xstd::Result<font::FontId> FakeTextSystem::font_id(const font::Font& font) {
  std::lock_guard lock(lock_);
  if (std::ranges::find(families_, font.family) == families_.end()) {
    return xstd::fail("no font family named {}", xstd::debug_quoted(font.family));
  }
  // Only family, weight and style tell faces apart. Fonts that differ in anything else share the
  // id of the one loaded first.
  const auto same_face = [&](const font::Font& loaded) {
    return loaded.family == font.family && loaded.weight == font.weight && loaded.style == font.style;
  };
  if (const auto it = std::ranges::find_if(loaded_, same_face); it != loaded_.end()) {
    return font::FontId{static_cast<std::size_t>(it - loaded_.begin())};
  }
  loaded_.push_back(font);
  // The id is the position in loaded_, which this method only appends to, so ids given out earlier
  // keep their meaning.
  return font::FontId{loaded_.size() - 1};
}

// The id is ignored, as all faces share these metrics. They are in design units with y up, which
// makes the descent negative.
font::FontMetrics FakeTextSystem::font_metrics(font::FontId) {
  const float em = static_cast<float>(kUnitsPerEm);
  return {.units_per_em = kUnitsPerEm,
          .ascent = kAscent * em,
          .descent = -kDescent * em,
          .line_gap = 0.0f,
          .underline_position = -0.1f * em,
          .underline_thickness = 0.05f * em,
          .cap_height = 0.7f * em,
          .x_height = 0.5f * em,
          .bounding_box = {{0.0f, -kDescent * em}, {em, (kAscent + kDescent) * em}}};
}

xstd::Result<geometry::Bounds<float>> FakeTextSystem::typographic_bounds(font::FontId, gplyph::GlyphId glyph_id) {
  return glyph_box(glyph_id);
}

xstd::Result<geometry::Size<float>> FakeTextSystem::advance(font::FontId, gplyph::GlyphId) {
  return geometry::Size<float>{kAdvance * static_cast<float>(kUnitsPerEm), 0.0f};
}

// The id is the code point, the same mapping lay_out uses, so both ways of getting a glyph agree.
std::optional<gplyph::GlyphId> FakeTextSystem::glyph_for_char(font::FontId, char32_t c) {
  if (c == U'\0') return std::nullopt;
  return gplyph::GlyphId{static_cast<std::uint32_t>(c)};
}

xstd::Result<geometry::Bounds<DevicePixels>> FakeTextSystem::glyph_raster_bounds(
    const gplyph::RenderGlyphParams& params) {
  const geometry::Bounds<float> box = glyph_box(params.glyph_id);
  const float scale = params.font_size.value / static_cast<float>(kUnitsPerEm) * params.scale_factor;
  // Flipped to y down, then rounded outward to whole device pixels.
  const float left = std::floor(box.origin.x * scale);
  // The box's upper edge becomes the smaller y. If it spans -2.4 to 9.6 after scaling, top is
  // floor(-9.6) = -10 and bottom is ceil(2.4) = 3, a height of 13.
  const float top = std::floor(-(box.origin.y + box.size.height) * scale);
  const float right = std::ceil((box.origin.x + box.size.width) * scale);
  const float bottom = std::ceil(-box.origin.y * scale);
  return geometry::Bounds<DevicePixels>{
      {DevicePixels(static_cast<std::int32_t>(left)), DevicePixels(static_cast<std::int32_t>(top))},
      {DevicePixels(static_cast<std::int32_t>(right - left)), DevicePixels(static_cast<std::int32_t>(bottom - top))}};
}

xstd::Result<platform::AtlasBitmap> FakeTextSystem::rasterize_glyph(const gplyph::RenderGlyphParams& params,
                                                                    geometry::Bounds<DevicePixels> raster_bounds) {
  // glyph_raster_bounds gives a space a size of zero, so asking for its bitmap ends here.
  if (raster_bounds.size.width.value == 0 || raster_bounds.size.height.value == 0) {
    return xstd::fail("glyph bounds are empty");
  }
  // A glyph shifted by part of a pixel can reach into one more column or row, so the bitmap may be
  // one larger than raster_bounds each way. The size returned with it is the one to use.
  const std::int32_t width = raster_bounds.size.width.value + (params.subpixel_variant.x != 0 ? 1 : 0);
  const std::int32_t height = raster_bounds.size.height.value + (params.subpixel_variant.y != 0 ? 1 : 0);
  const std::size_t bytes_per_pixel = params.is_emoji ? 4 : 1;
  // Full coverage; emoji opaque black (blue, green, red, alpha).
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                   bytes_per_pixel);
  // The last byte of a pixel is its alpha, or its only byte when there is one per pixel. The
  // vector starts zeroed, which leaves the emoji colors black.
  for (std::size_t i = 0; i < pixels.size(); i += bytes_per_pixel) pixels[i + bytes_per_pixel - 1] = 0xFF;
  return platform::AtlasBitmap{{DevicePixels(width), DevicePixels(height)}, std::move(pixels)};
}

line::Line FakeTextSystem::compute_line(const xstd::SharedString& text, std::span<const line::FontRange> font_runs) {
  ++compute_line_calls_;
  // With until at the end of the text the cut inside lay_out is not reached, so this part is the
  // whole line and its end x is the line's width.
  line::LinePart whole = lay_out(text.view(), font_runs, {}, text.size());
  return line::Line(std::move(whole.runs), text, whole.end.x);
}

// Passing the end of one part as the from of the next carries on with the byte, x, run number and
// font range where the first stopped.
line::LinePart FakeTextSystem::compute_line_part(const xstd::SharedString& text,
                                                 std::span<const line::FontRange> font_runs, line::LineCut from,
                                                 std::size_t until) {
  ++compute_line_part_calls_;
  return lay_out(text.view(), font_runs, from, until);
}

// A run is the fake's piece: a part stops before the first run that starts
// at or past `until`.
line::LinePart FakeTextSystem::lay_out(std::string_view bytes, std::span<const line::FontRange> font_runs,
                                       line::LineCut from, std::size_t until) {
  line::LinePart part;
  std::vector<line::GlyphRun>& runs = part.runs;
  // Along the row in double, each run reaching kRunReach at most, as the
  // real line layout places glyphs.
  double x = from.x;
  std::size_t at = from.utf8_ix;
  std::size_t range_start = 0;
  // A cut can lie in the middle of a range, whose end must still be counted from its own start.
  // With ranges of 5 and 7 bytes and a cut at byte 8 in the second, range_start is 5 and the range
  // ends at 12.
  for (std::size_t r = 0; r < from.font_range_ix; ++r) range_start += font_runs[r].len;
  for (std::size_t r = from.font_range_ix; r < font_runs.size(); ++r) {
    const line::FontRange& range = font_runs[r];
    if (at >= bytes.size()) break;
    // The ranges may claim more bytes than the text has, so the end is clamped.
    const std::size_t end = std::min(range_start + range.len, bytes.size());
    range_start += range.len;
    const double advance = static_cast<double>((range.font_size * kAdvance).value);
    // A range of no bytes still makes its (empty) run.
    do {
      // This is tested only between runs, so a part may go past until to finish the run it is in.
      // r stays the current range, since the next run belongs to it.
      if (at >= until) {
        part.end = {.utf8_ix = at, .x = x, .run_ix = from.run_ix + runs.size(), .font_range_ix = r};
        return part;
      }
      line::GlyphRun run;
      run.ix = from.run_ix + runs.size();
      run.font_id = range.font_id;
      run.utf8_ix = at;
      run.font_size = range.font_size;
      run.ascent = range.font_size * kAscent;
      run.descent = range.font_size * kDescent;
      run.line_height = range.line_height;
      run.x = x;
      // The limit applies to where a glyph starts, so the last one may stick out. With an advance
      // of 10 and a reach of 25, glyphs sit at 0, 10 and 20 and the run is 30 wide.
      while (at < end && x - run.x < line::kRunReach) {
        const std::size_t index = at;
        const char32_t c = next_char(bytes, at);
        // Positions are relative to the run and narrowed only after the subtraction, which keeps
        // them precise far along a line. The index is a byte offset into the whole text, not a
        // character count.
        run.glyphs.push_back({.position = {Pixels::from_f64(x - run.x), Pixels()},
                              .index = static_cast<std::uint32_t>(index),
                              .is_emoji = is_emoji(c),
                              .id = gplyph::GlyphId{static_cast<std::uint32_t>(c)}});
        x += advance;
      }
      run.len = at - run.utf8_ix;
      run.width = Pixels::from_f64(x - run.x);
      runs.push_back(std::move(run));
    } while (at < end);
  }
  // This end lies past the last range, so a part continued from it has no runs and the same end.
  part.end = {.utf8_ix = bytes.size(), .x = x, .run_ix = from.run_ix + runs.size(), .font_range_ix = font_runs.size()};
  return part;
}

}  // namespace zuda::testing
