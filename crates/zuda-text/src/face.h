#pragma once

// Face: one font face opened with FreeType and HarfBuzz over bytes it keeps
// alive, with what the text system reads of it once (names, weight and
// style, metrics) and the glyph operations, which lock the face because a
// FreeType face serves one thread at a time.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include "geometry/bounds.h"
#include "geometry/device_pixels.h"
#include "geometry/size.h"
#include "xstd/error.h"
#include "zuda/font/font.h"
#include "zuda/font/font_metrics.h"
#include "zuda/gplyph/render_glyph_params.h"
#include "zuda/platform/platform_atlas.h"

namespace zuda_text {

// A font file's bytes and what keeps them alive, shared by the faces over
// them: a buffer, a mapping of the file, or nothing for bytes that live for
// the whole program.
struct FontBytes {
  std::shared_ptr<const void> owner;
  std::span<const std::uint8_t> bytes;
};

class Face {
 public:
  // Opens face `index` of `bytes` (for a variable font's named instance, the
  // instance number in the high 16 bits, as fontconfig gives it). The caller
  // serialises calls with `library`.
  static xstd::Result<std::unique_ptr<Face>> open(FT_Library library, FontBytes bytes, long index);
  // How many faces the bytes hold; an error for bytes FreeType cannot read.
  static xstd::Result<long> count_faces(FT_Library library, std::span<const std::uint8_t> bytes);

  ~Face();
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  // The typographic family name ("IBM Plex Sans" for every weight).
  const std::string& family() const { return family_; }
  const std::string& postscript_name() const { return postscript_name_; }
  // The full name, for messages.
  const std::string& display_name() const { return display_name_; }
  float weight() const { return weight_; }
  zuda::font::FontStyle style() const { return style_; }
  // Colour bitmaps (the emoji font).
  bool has_color() const { return has_color_; }
  const zuda::font::FontMetrics& metrics() const { return metrics_; }
  // Shared by threads: HarfBuzz fonts are immutable once made.
  hb_font_t* hb_font() const { return hb_font_; }

  // 0 when the face has no glyph for `c`.
  std::uint32_t glyph_index(char32_t c);
  // In design units, y up.
  xstd::Result<geometry::Bounds<float>> glyph_box(std::uint32_t glyph);
  xstd::Result<geometry::Size<float>> advance(std::uint32_t glyph);
  xstd::Result<zuda::platform::AtlasBitmap> rasterize(const zuda::gplyph::RenderGlyphParams& params,
                                                      geometry::Bounds<geometry::DevicePixels> bounds);

 private:
  Face(FT_Library library, FontBytes bytes, FT_Face face);

  // The colour strike closest to (at least) `pixels`, selected on the face;
  // its size in pixels per em.
  float select_strike(float pixels);

  FT_Library library_;
  FontBytes bytes_;
  std::mutex lock_;
  FT_Face face_ = nullptr;
  hb_font_t* hb_font_ = nullptr;
  std::string family_;
  std::string postscript_name_;
  std::string display_name_;
  float weight_ = 400.0f;
  zuda::font::FontStyle style_ = zuda::font::FontStyle::Normal;
  bool has_color_ = false;
  bool outlines_ = true;  // false: colour bitmaps only
  zuda::font::FontMetrics metrics_;
};

}  // namespace zuda_text
