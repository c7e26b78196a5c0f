#pragma once

// LineRun: one styled stretch of a text after its font was resolved, the
// input of the shaper: font, size and line height (which decide the glyphs)
// together with the colour and decorations (which only decide drawing).

#include <cstddef>
#include <optional>

#include "color/hsla.h"
#include "geometry/pixels.h"
#include "zuda/font/font_id.h"
#include "zuda/line/line_style_run.h"
#include "zuda/style/text_decoration.h"

namespace zuda::text_system {

struct LineRun {
  color::Hsla color{};
  std::size_t len = 0;  // bytes
  font::FontId font_id{};
  std::optional<style::StrikethroughStyle> strikethrough{};
  geometry::Pixels font_size{};
  geometry::Pixels line_height{};  // already rounded
  std::optional<style::UnderlineStyle> underline{};
  std::optional<color::Hsla> background_color{};

  // Whether this run draws like `style_run`: same colour, background,
  // underline and strikethrough (floats compared as numbers), so the two can
  // share one style run. Font, size and line height do not take part.
  bool is_line_style_run_matched(const line::LineStyleRun& style_run) const;

  // Floats compare as numbers.
  friend bool operator==(const LineRun&, const LineRun&) = default;
};

}  // namespace zuda::text_system
