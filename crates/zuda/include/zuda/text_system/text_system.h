#pragma once

// TextSystem: the application's one font registry, over the platform text
// system. It answers four questions for the rest of the framework:
//   - which loaded font a font description means (`font_id`, and
//     `resolve_font`, which falls back along a fixed list of families);
//   - a font's box at a size (`read_metrics`), to cull glyphs;
//   - where a glyph's raster lies (`raster_bounds`), for the atlas;
//   - the resolved runs of a styled text (`line_run_from_text_style`,
//     `line_runs_from_span_style_runs`), the shaper's input.
//
// Life cycle: the application creates one from its platform's text system
// at start-up and shares it (std::shared_ptr) with its windows for the life
// of the process. On construction it registers the monospaced font zuda
// carries (IBM Plex Mono Regular), which answers the first fallback family,
// so text is drawn even on a machine without any of the fallback families.
//
// Caches only grow: font ids (and the failures of font lookups), metrics and
// raster bounds are never evicted. `add_fonts` forgets remembered failures,
// so a family asked for before its fonts were added is found afterwards.
// Raster-bound failures are not remembered.
//
// Threads: any thread may use it. Each cache has a reader-writer lock; the
// platform is asked for a font id outside any lock (two callers that miss
// together both ask, the later answer is kept), and for metrics and raster
// bounds under the cache's write lock.

#include <cstddef>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "geometry/bounds.h"
#include "geometry/device_pixels.h"
#include "geometry/pixels.h"
#include "xstd/error.h"
#include "xstd/fx_hash.h"
#include "zuda/font/font.h"
#include "zuda/font/font_id.h"
#include "zuda/font/font_metrics.h"
#include "zuda/gplyph/render_glyph_params.h"
#include "zuda/platform/platform_text_system.h"
#include "zuda/style/span_style.h"
#include "zuda/style/text_style.h"
#include "zuda/text_system/line_run.h"
#include "zuda/util/small_vec.h"

namespace zuda::text_system {

class TextSystem {
 public:
  // The families tried, in order, for a font that does not resolve.
  static constexpr std::string_view kFallbackFamilies[] = {
      "Ruz Plex Mono", "Helvetica", "Segoe UI", "Ubuntu", "Adwaita Sans", "Cantarell", "Noto Sans", "DejaVu Sans",
      "Arial"};

  explicit TextSystem(std::shared_ptr<platform::PlatformTextSystem> platform_text_system);
  TextSystem(const TextSystem&) = delete;
  TextSystem& operator=(const TextSystem&) = delete;

  const std::shared_ptr<platform::PlatformTextSystem>& platform_text_system() const { return platform_; }

  // Hands the files to the platform and answers its result. On success the
  // remembered failures are forgotten.
  xstd::Result<void> add_fonts(std::vector<platform::FontFile> fonts);

  // The font's id, or the platform's error; both remembered.
  xstd::Result<font::FontId> font_id(const font::Font& font);

  // The font's id, else the first of the fallback families that resolves
  // (weight 400, normal style; the font's own fallbacks are not consulted).
  // Stops the program when none does.
  font::FontId resolve_font(const font::Font& font);

  // The font's bounding box at `font_size`.
  geometry::Bounds<geometry::Pixels> read_metrics(font::FontId font_id, geometry::Pixels font_size);

  // The box of a glyph's raster, in device pixels; failures are not cached.
  xstd::Result<geometry::Bounds<geometry::DevicePixels>> raster_bounds(const gplyph::RenderGlyphParams& params);

  // One run of `len` bytes in `style`, its font resolved and its size and
  // line height (rounded) in pixels at `rem_size`.
  LineRun line_run_from_text_style(const style::TextStyle& style, std::size_t len, geometry::Pixels rem_size);

  // The runs of a text of `text_len` bytes styled by `runs` over `base`:
  // runs beyond the text are dropped (the last one shortened), and text the
  // runs leave uncovered gets one more run in `base`.
  std::vector<LineRun> line_runs_from_span_style_runs(std::span<const style::SpanStyleRun> runs,
                                                      const style::TextStyle& base, std::size_t text_len,
                                                      geometry::Pixels rem_size);

 private:
  struct FxHash {
    std::size_t operator()(font::FontId id) const noexcept {
      return static_cast<std::size_t>(xstd::FxHasher().write_word(id.value).finish());
    }
  };

  // A failed lookup is remembered by its message.
  using FontIdEntry = std::variant<font::FontId, std::string>;

  LineRun resolved_run(const style::TextStyle& style, std::size_t len, geometry::Pixels rem_size);

  std::shared_ptr<platform::PlatformTextSystem> platform_;
  std::shared_mutex font_ids_lock_;
  std::unordered_map<font::Font, FontIdEntry> font_ids_;
  std::shared_mutex metrics_lock_;
  std::unordered_map<font::FontId, font::FontMetrics, FxHash> metrics_;
  std::shared_mutex raster_bounds_lock_;
  std::unordered_map<gplyph::RenderGlyphParams, geometry::Bounds<geometry::DevicePixels>> raster_bounds_;
  util::SmallVec<font::Font, 2> fallback_font_stack_;
};

}  // namespace zuda::text_system
