#pragma once

// PlatformTextSystem: the operating system's side of text: fonts, their
// metrics and glyphs, glyph rasters for the atlas, and the layout of one line
// of text into glyph runs. The framework's TextSystem resolves fonts and
// caches metrics through it; the line layout cache asks it to lay out the
// lines it misses; glyph painting rasterises through it.
//
// Fonts are named by FontId, an index into the fonts the implementation has
// loaded. Ids only grow and stay valid for the life of the process; every
// operation that takes one expects an id this text system handed out (from
// `font_id`, or on a run of `compute_line` when it substituted a font).
//
// Threads: any thread may call any operation; implementations synchronise
// themselves and never call back into the framework while holding a lock.
//
// Metrics and glyph boxes are in font design units (divide by units_per_em,
// multiply by the size in pixels); raster bounds are in device pixels, y down.
//
// One implementation per system (zuda-text on Linux); tests use the
// fixed-advance fake of zuda-testing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "geometry/bounds.h"
#include "geometry/device_pixels.h"
#include "geometry/size.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/font/font.h"
#include "zuda/font/font_id.h"
#include "zuda/font/font_metrics.h"
#include "zuda/gplyph/glyph_id.h"
#include "zuda/gplyph/render_glyph_params.h"
#include "zuda/line/font_range.h"
#include "zuda/line/line.h"
#include "zuda/line/line_part.h"
#include "zuda/platform/platform_atlas.h"

namespace zuda::platform {

// A font file's bytes: borrowed ones that live for the whole program
// (embedded data), or owned ones the text system keeps.
using FontFile = std::variant<std::span<const std::uint8_t>, std::vector<std::uint8_t>>;

class PlatformTextSystem {
 public:
  virtual ~PlatformTextSystem() = default;

  // 1. Makes the families of `fonts` available, searched before the
  //    system's own. Either every file is added or none.
  virtual xstd::Result<void> add_fonts(std::vector<FontFile> fonts) = 0;
  // 2. The family names of every available font, the added ones included.
  virtual std::vector<xstd::SharedString> all_font_names() = 0;
  // 3. The loaded face of `font`'s family that best matches its weight and
  //    style; an error for a family that does not exist (never a substitute).
  virtual xstd::Result<font::FontId> font_id(const font::Font& font) = 0;
  // 4.
  virtual font::FontMetrics font_metrics(font::FontId font_id) = 0;
  // 5. The glyph's box, in design units, y up.
  virtual xstd::Result<geometry::Bounds<float>> typographic_bounds(font::FontId font_id, gplyph::GlyphId glyph_id) = 0;
  // 6. The glyph's advance, in design units.
  virtual xstd::Result<geometry::Size<float>> advance(font::FontId font_id, gplyph::GlyphId glyph_id) = 0;
  // 7. The font's glyph for `c`, none when it has no glyph for it.
  virtual std::optional<gplyph::GlyphId> glyph_for_char(font::FontId font_id, char32_t c) = 0;
  // 8. The box, in device pixels, of the glyph raster `params` asks for.
  virtual xstd::Result<geometry::Bounds<geometry::DevicePixels>> glyph_raster_bounds(
      const gplyph::RenderGlyphParams& params) = 0;
  // 9. The raster itself, over `raster_bounds` as operation 8 gave them for
  //    the same params: one coverage byte per pixel, or blue, green, red,
  //    alpha (straight alpha) for an emoji.
  virtual xstd::Result<AtlasBitmap> rasterize_glyph(const gplyph::RenderGlyphParams& params,
                                                    geometry::Bounds<geometry::DevicePixels> raster_bounds) = 0;
  // 10. Lays `text` out on one unwrapped row, each stretch of it in the font
  //     and size of its FontRange (ranges cover the text from its start, in
  //     order). Glyph indices are byte indices into `text` at character
  //     starts; each glyph's x is measured from its run's start, and no
  //     run reaches past line::kRunReach (glyph_run.h). The Line keeps
  //     `text`.
  virtual line::Line compute_line(const xstd::SharedString& text, std::span<const line::FontRange> font_runs) = 0;
  // 11. Operation 10 a stretch at a time (line_part.h): the runs of `text`
  //     from `from` (the line's start, or a cut an earlier call on the same
  //     text and ranges ended at) up to its first cut at or past byte
  //     `until`, and that cut. Laid out part after part, a line gets the
  //     runs and the width operation 10 gives it. A line that may read
  //     right to left anywhere is laid out whole by its first part. `from`
  //     may also lie further on than such a cut, in the same font range, at
  //     a letter that starts a cluster, its pen and run count the caller's:
  //     the layout goes on from there, the bytes in between left out.
  virtual line::LinePart compute_line_part(const xstd::SharedString& text,
                                           std::span<const line::FontRange> font_runs, line::LineCut from,
                                           std::size_t until) = 0;
};

}  // namespace zuda::platform
