#pragma once

// FakeTextSystem: a platform text system with fixed, simple geometry, so
// text-layout tests can compute every position by hand:
//   - one glyph per character, its id the code point (none for U+0000);
//   - every advance half the font size (kAdvance), ascent 0.8 and descent
//     0.2 of it; metrics in 1000 units per em;
//   - glyph runs exactly where the FontRanges cut the text (text no range
//     covers gets no glyphs), and where a run reaches kRunReach; a line's
//     parts (compute_line_part) end between runs;
//   - characters U+1F300 to U+1FAFF drawn as emoji;
//   - a space has an empty glyph box, so it has no raster.
// A "font file" given to add_fonts is its family name as UTF-8 bytes.
// Families not known fail font_id; each family, weight and style that
// resolves gets its own id.
//
// Like every text system it may be called from any thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "xstd/shared_string.h"
#include "zuda/platform/platform_text_system.h"

namespace zuda::testing {

class FakeTextSystem final : public platform::PlatformTextSystem {
 public:
  static constexpr float kAdvance = 0.5f;  // of the font size
  static constexpr float kAscent = 0.8f;
  static constexpr float kDescent = 0.2f;
  static constexpr std::uint32_t kUnitsPerEm = 1000;

  static constexpr bool is_emoji(char32_t c) { return c >= 0x1F300 && c <= 0x1FAFF; }

  // A text system that knows `families`.
  explicit FakeTextSystem(std::vector<xstd::SharedString> families = {".SystemUIFont", "IBM Plex Sans", "Lilex"});

  // How many lines were laid out whole so far, and how many parts of lines.
  std::size_t compute_line_calls() const { return compute_line_calls_.load(); }
  std::size_t compute_line_part_calls() const { return compute_line_part_calls_.load(); }

  xstd::Result<void> add_fonts(std::vector<platform::FontFile> fonts) override;
  std::vector<xstd::SharedString> all_font_names() override;
  xstd::Result<font::FontId> font_id(const font::Font& font) override;
  font::FontMetrics font_metrics(font::FontId font_id) override;
  xstd::Result<geometry::Bounds<float>> typographic_bounds(font::FontId font_id, gplyph::GlyphId glyph_id) override;
  xstd::Result<geometry::Size<float>> advance(font::FontId font_id, gplyph::GlyphId glyph_id) override;
  std::optional<gplyph::GlyphId> glyph_for_char(font::FontId font_id, char32_t c) override;
  xstd::Result<geometry::Bounds<geometry::DevicePixels>> glyph_raster_bounds(
      const gplyph::RenderGlyphParams& params) override;
  xstd::Result<platform::AtlasBitmap> rasterize_glyph(const gplyph::RenderGlyphParams& params,
                                                      geometry::Bounds<geometry::DevicePixels> raster_bounds) override;
  line::Line compute_line(const xstd::SharedString& text, std::span<const line::FontRange> font_runs) override;
  line::LinePart compute_line_part(const xstd::SharedString& text, std::span<const line::FontRange> font_runs,
                                   line::LineCut from, std::size_t until) override;

 private:
  static line::LinePart lay_out(std::string_view bytes, std::span<const line::FontRange> font_runs,
                                line::LineCut from, std::size_t until);

  std::mutex lock_;
  std::vector<xstd::SharedString> families_;
  std::vector<font::Font> loaded_;  // a FontId indexes it
  std::atomic<std::size_t> compute_line_calls_{0};
  std::atomic<std::size_t> compute_line_part_calls_{0};
};

}  // namespace zuda::testing
