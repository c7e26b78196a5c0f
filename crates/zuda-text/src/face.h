#pragma once

// Face: one font face opened with FreeType and HarfBuzz over bytes it keeps
// alive, with what the text system reads of it once (its FaceInfo, metrics)
// and the glyph operations, which lock the face because a FreeType face
// serves one thread at a time.
//
// FaceSlot: a face listed by its FaceInfo and opened only when first asked
// for. Listing reads the same values opening does, with the same code, so a
// face is chosen among its family's exactly as if they had all been opened.

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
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

// What a face says of itself: enough to list it and to choose it among its
// family's faces.
struct FaceInfo {
  // The typographic family name ("IBM Plex Sans" for every weight).
  std::string family;
  std::string postscript_name;
  // The full name, for messages.
  std::string display_name;
  float weight = 400.0f;
  zuda::font::FontStyle style = zuda::font::FontStyle::Normal;
  // Colour bitmaps (the emoji font).
  bool has_color = false;
  // Whether the face has a glyph for "m": the text system loads only faces
  // that do.
  bool has_m = false;
  // Every glyph as wide as the others (a code font).
  bool fixed_pitch = false;
  // Whether the text system can draw the face's glyphs: HarfBuzz shapes
  // from a face's OpenType tables, and glyphs are drawn from outlines or
  // colour bitmaps. A Type 1, PCF or BDF face, or one of grey bitmaps only,
  // would take its glyphs' room and draw nothing.
  bool drawable = false;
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

  const FaceInfo& info() const { return info_; }
  bool has_color() const { return info_.has_color; }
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
  FaceInfo info_;
  bool outlines_ = true;  // false: colour bitmaps only
  zuda::font::FontMetrics metrics_;
};

class FaceSlot {
 public:
  // Lists face `index` of `bytes` (numbered as for Face::open): the face is
  // opened with FreeType, read and closed at once. The caller serialises
  // calls with `library`.
  static xstd::Result<std::shared_ptr<FaceSlot>> list(FT_Library library, FontBytes bytes, long index);

  const FaceInfo& info() const { return info_; }
  // The face, opened on the first call. The caller serialises calls with
  // `library` and with readers of `opened`.
  xstd::Result<Face*> open(FT_Library library);
  // The face once `open` has made it, else null.
  Face* opened() const { return face_.get(); }

 private:
  FaceSlot(FontBytes bytes, long index, FaceInfo info)
      : bytes_(std::move(bytes)), index_(index), info_(std::move(info)) {}

  FontBytes bytes_;
  long index_;
  FaceInfo info_;
  std::unique_ptr<Face> face_;
};

}  // namespace zuda_text
