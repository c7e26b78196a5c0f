#pragma once

// SpanLayoutState: what a span's last measurement and prepaint found,
// shared through its SpanLayout (span.h). A measurement that shapes lines
// writes everything but the bounds (and clears them), prepaint writes the
// bounds (and the lines, when the layout settled on another width), paint
// and the queries read. Lines shaped once serve every later frame whose span
// has the same inputs and width.

#include <memory>
#include <optional>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/size.h"
#include "zuda/style/text_style.h"
#include "zuda/text_system/text_shaper.h"

namespace zuda::element {

// What shaping the span's text needs, and what its lines are made from;
// only the span itself reads them.
struct SpanShaping;
struct SpanInputs;

struct SpanLayoutState {
  // One per hard line, top to bottom; none before the first shaping
  // (`shaped` false).
  text_system::TextShaper::LineBoxes line_boxes;
  bool shaped = false;
  // The text, runs and rules the lines were shaped from.
  std::shared_ptr<const SpanInputs> inputs;
  // The wrap width of the last min-content answer, which asked for no
  // width: asked again for it, the span answers the same; cleared when lines
  // are shaped.
  std::optional<std::optional<geometry::Pixels>> min_content_wrap_width;
  // Set by each measurement of a frame and dropped at its prepaint, which
  // shapes the lines again when the width the layout settled on is not the
  // one last measured.
  std::shared_ptr<const SpanShaping> shaping;
  // The overflow marker the lines were shaped with; painting truncates to it.
  std::optional<style::TextOverflow> text_overflow;
  // The width the lines were wrapped to (none: unbroken but for hard breaks).
  std::optional<geometry::Pixels> wrap_width;
  // What the lines measure; none until the first shaping.
  std::optional<geometry::Size<geometry::Pixels>> size;
  // What the text measures unbroken but for hard breaks (the max-content
  // answer of a text that wraps), for `inputs`: a layout that asks for it
  // before the width it settles on is answered without shaping the lines
  // twice every frame. Kept while lines are shaped again from equal inputs.
  std::optional<geometry::Size<geometry::Pixels>> unbroken_size;
  // Window coordinates; none until prepaint.
  std::optional<geometry::Bounds<geometry::Pixels>> bounds;
  geometry::Pixels line_height{};
  style::TextAlign text_align = style::TextAlign::Left;
};

}  // namespace zuda::element
