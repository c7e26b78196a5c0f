#pragma once

// LinuxTextSystem: the platform text system on FreeType, HarfBuzz and
// fontconfig.
//
// Fonts come from two places, searched in this order:
//   - the memory fonts: the files given to `add_fonts` (the bundled fonts),
//     each face kept over its bytes;
//   - the installed fonts, listed by fontconfig. A family is looked up with
//     fontconfig's list call and its exact name, never with its match call,
//     which always answers with some substitute: a family nobody has is an
//     error, and the framework's TextSystem falls back on its own terms.
// Families are named by their typographic family name, so every weight of
// IBM Plex Sans is "IBM Plex Sans". A few aliases answer for the bundled
// families: ".LomiraSans" and ".SystemUIFont" for "IBM Plex Sans";
// ".LomiraMono", "Lilex" and "Ruz Plex Mono" for "IBM Plex Mono" (the code
// font's files carry IBM Plex Mono, their names untouched).
//
// Loading: `add_fonts` and fontconfig's listing only list a face (FreeType
// opens it, reads its names, weight, style and whether it has an "m", and
// closes it); a face is opened, for FreeType and HarfBuzz, when a request
// or a fallback picks it. A family is read once per (family, features,
// fallbacks); every face of it that has an "m" becomes a loaded font, and a
// request's weight and style pick one of them by the CSS font-matching rules,
// from the values listed, which are the ones the opened face reads. A FontId
// indexes the loaded fonts, which only grow. `add_fonts` forgets what was
// settled for the families it adds, so a family asked for too early is found
// afterwards.
//
// Shaping (`compute_line`) is left to right only. Each FontRange is shaped
// with HarfBuzz in its font with the font's features; characters the font has
// no glyph for are shaped again in a fallback face that has them (the memory
// fonts first, then the installed faces that have the character in
// fontconfig's order of preference for the font's family, weight, slant and
// spacing, a colour font first for emoji), which is loaded like any other
// font and named by its own id in the runs. Faces the text system cannot
// draw (without OpenType tables to shape with, such as Type 1 faces, or of
// grey bitmaps only) are passed over. The choice is kept per font and
// character. Characters no font has keep the first font's missing-glyph box.
// Glyph indices are byte offsets of character starts; a run covers the bytes
// from its first glyph's cluster to the next run's. A line is shaped in
// pieces of some 16 KB, each placed as runs of its own; a line's part
// (`compute_line_part`) ends before a piece, where its layout can go on.
//
// Rasters are unhinted grey coverage (one byte per pixel); faces with colour
// bitmaps (the emoji font) rasterise their strike scaled to the glyph's box,
// as straight-alpha blue, green, red, alpha.
//
// Threads: any thread may call. One reader-writer lock guards the fonts;
// font_id takes it for reading on a hit and for writing on a miss, add_fonts
// and compute_line for writing, the rest for reading. A face's FreeType
// state is used by one thread at a time under a lock of its own.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zuda/platform/platform_text_system.h"

namespace zuda_text {

struct FontSources {
  // The font files and folders fontconfig reads, instead of the system's own
  // configuration (none: the system's).
  std::optional<std::vector<std::filesystem::path>> font_paths;
  // Where fontconfig keeps what it learnt of `font_paths`' files.
  std::optional<std::filesystem::path> cache_dir;
};

class LinuxTextSystem final : public zuda::platform::PlatformTextSystem {
 public:
  // Stops the program when FreeType or fontconfig cannot start.
  explicit LinuxTextSystem(FontSources sources = {});
  ~LinuxTextSystem() override;
  LinuxTextSystem(const LinuxTextSystem&) = delete;
  LinuxTextSystem& operator=(const LinuxTextSystem&) = delete;

  // The PostScript name of a loaded font ("IBMPlexSans-Bold"), none for an
  // id this text system did not hand out.
  std::optional<std::string> postscript_name(zuda::font::FontId font_id);
  // Whether a loaded font draws in colour (emoji).
  bool is_emoji(zuda::font::FontId font_id);

  xstd::Result<void> add_fonts(std::vector<zuda::platform::FontFile> fonts) override;
  std::vector<xstd::SharedString> all_font_names() override;
  xstd::Result<zuda::font::FontId> font_id(const zuda::font::Font& font) override;
  zuda::font::FontMetrics font_metrics(zuda::font::FontId font_id) override;
  xstd::Result<geometry::Bounds<float>> typographic_bounds(zuda::font::FontId font_id,
                                                           zuda::gplyph::GlyphId glyph_id) override;
  xstd::Result<geometry::Size<float>> advance(zuda::font::FontId font_id, zuda::gplyph::GlyphId glyph_id) override;
  std::optional<zuda::gplyph::GlyphId> glyph_for_char(zuda::font::FontId font_id, char32_t c) override;
  xstd::Result<geometry::Bounds<geometry::DevicePixels>> glyph_raster_bounds(
      const zuda::gplyph::RenderGlyphParams& params) override;
  xstd::Result<zuda::platform::AtlasBitmap> rasterize_glyph(
      const zuda::gplyph::RenderGlyphParams& params,
      geometry::Bounds<geometry::DevicePixels> raster_bounds) override;
  zuda::line::Line compute_line(const xstd::SharedString& text,
                                std::span<const zuda::line::FontRange> font_runs) override;
  zuda::line::LinePart compute_line_part(const xstd::SharedString& text,
                                         std::span<const zuda::line::FontRange> font_runs, zuda::line::LineCut from,
                                         std::size_t until) override;

 private:
  struct State;

  // What compute_line and compute_line_part share, the lock held for writing.
  zuda::line::LinePart lay_out(std::string_view bytes, std::span<const zuda::line::FontRange> font_runs,
                               zuda::line::LineCut from, std::size_t until);

  std::shared_mutex lock_;
  std::unique_ptr<State> state_;
};

}  // namespace zuda_text
