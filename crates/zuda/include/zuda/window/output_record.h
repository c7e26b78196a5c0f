#pragma once

// OutputRecord: where an element's last prepaint and paint output lies in
// the frame it was drawn in, and what it was drawn under. Drawn again under
// the same, with nothing it shows changed, the element replays its ranges
// (Window::reuse_prepaint, reuse_paint) instead of drawing itself again. A
// cached view keeps one of its own (any_view_element.cpp); any other element
// keeps one as its element state, a KeptOutput under its id.
//
// A record can be replayed only while both its stamps are the rendered
// frame's. A cached view that replays a range holding records moves them
// with it into the frame being built, and so does a window that replays the
// frame around cached views it draws again alone: a record inside a view
// that replayed stays good for the frame after.

#include <functional>
#include <optional>

#include "geometry/bounds.h"
#include "geometry/move.h"
#include "geometry/pixels.h"
#include "zuda/Forward.h"
#include "zuda/style/text_style.h"
#include "zuda/window/frame.h"

namespace zuda::window {

struct OutputRecord {
  geometry::Bounds<geometry::Pixels> bounds;
  geometry::Bounds<geometry::Pixels> content_mask;
  style::TextStyle text_style;
  PrepaintRange prepaint_range;
  FrameStamp stamp;
  PaintRange paint_range;
  FrameStamp paint_stamp;

  // Whether the output lies in the frame stamped `rendered` and was drawn at
  // `at` under `mask` and `style`. Bounds compare coordinate by coordinate as
  // floats: a fraction of a pixel differs, NaN never matches.
  bool replays_under(const geometry::Bounds<geometry::Pixels>& at, const geometry::Bounds<geometry::Pixels>& mask,
                     const style::TextStyle& style, const FrameStamp& rendered) const {
    const auto same = [](const geometry::Bounds<geometry::Pixels>& a, const geometry::Bounds<geometry::Pixels>& b) {
      return a.origin.x.value == b.origin.x.value && a.origin.y.value == b.origin.y.value &&
             a.size.width.value == b.size.width.value && a.size.height.value == b.size.height.value;
    };
    return stamp == rendered && paint_stamp == rendered && same(bounds, at) && same(content_mask, mask) &&
           text_style == style;
  }
};

// The element state of an element that replays its own output: its record,
// none while what it drew cannot be replayed.
struct KeptOutput {
  std::optional<OutputRecord> record;
};

// How output recorded as `last` moves to `bounds` under `content_mask`:
// none unless only its place changed and all it shows stays whole there
// (its own box too, so that nothing inside it was culled by the old clip
// that the new one shows). The stamps are the caller's to check.
std::optional<geometry::Move<geometry::Pixels>> moved_output(const OutputRecord& last,
                                                             const geometry::Bounds<geometry::Pixels>& bounds,
                                                             const geometry::Bounds<geometry::Pixels>& content_mask,
                                                             const style::TextStyle& text_style, const Window& window);

// Runs `f()`; whether it read or updated an entity, so that what it drew
// cannot be replayed. What it read still counts as read by the caller
// itself: a cached view around it draws again when one of them changes.
bool reads_entities(app::App& app, const std::function<void()>& f);

}  // namespace zuda::window
