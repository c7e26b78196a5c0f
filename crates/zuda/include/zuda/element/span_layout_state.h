#pragma once

// SpanLayoutState: what a span's last measurement and prepaint found,
// shared through its SpanLayout (span.h). The measure writes everything but
// the bounds (and clears them), prepaint writes the bounds (and the lines,
// when the layout settled on another width), paint and the queries read.

#include <memory>
#include <optional>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/size.h"
#include "zuda/style/text_style.h"
#include "zuda/text_system/text_shaper.h"

namespace zuda::element {

// What shaping the span's text needs; only the span itself reads it.
struct SpanShaping;

struct SpanLayoutState {
  // One per hard line, top to bottom; none after a min-content measurement
  // that asked for no width (`shaped` false).
  text_system::TextShaper::LineBoxes line_boxes;
  bool shaped = false;
  // Set by each measurement of a frame and dropped at its prepaint, which
  // shapes the lines again when the width the layout settled on is not the
  // one last measured.
  std::shared_ptr<const SpanShaping> shaping;
  // The overflow marker the measurement was made with; painting truncates to it.
  std::optional<style::TextOverflow> text_overflow;
  std::optional<geometry::Pixels> wrap_width;
  // None until the first measurement.
  std::optional<geometry::Size<geometry::Pixels>> size;
  // Window coordinates; none until prepaint.
  std::optional<geometry::Bounds<geometry::Pixels>> bounds;
  geometry::Pixels line_height{};
  style::TextAlign text_align = style::TextAlign::Left;
};

}  // namespace zuda::element
