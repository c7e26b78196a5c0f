#pragma once

// A hitbox is what an element registers during prepaint to take part in
// mouse handling: an area of the window, the clip in force when it was
// registered, and how it treats the hitboxes below it. The window hit-tests
// the rendered frame's hitboxes at the mouse position (Frame::hit_test,
// topmost first) and keeps the result as a MouseHitTest; a listener then asks
// its hitbox whether it is hovered or may take a scroll.
//
// Behaviours, for the hitboxes registered before (below) this one:
//   Normal                  they are hit and hovered as if this one were not there;
//   BlockMouse              they are not hit at all;
//   BlockMouseExceptScroll  they are hit (so they still scroll) but not hovered.

#include <cstddef>
#include <cstdint>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "zuda/util/small_vec.h"

namespace zuda::hitbox {

// The window hands out the next value of its counter for each hitbox; the
// counter is never reset, so an id names one hitbox for the window's life.
using HitboxId = std::uint64_t;

// The clip rectangle, in window coordinates, in force where something was
// painted or registered. Nested masks intersect, and an intersection keeps
// its sign: masks that do not overlap give a negative width or height, and
// such a mask contains no point.
struct ContentMask {
  geometry::Bounds<geometry::Pixels> bounds{};

  // Per axis the larger origin and the smaller far corner (the size is not
  // clamped). On equal or unordered origins the other mask's wins.
  ContentMask intersect(const ContentMask& other) const;

  // Whether `point` lies inside; both edges count.
  bool contains(geometry::Point<geometry::Pixels> point) const;

  friend bool operator==(const ContentMask&, const ContentMask&) = default;
};

enum class HitboxBehavior : std::uint8_t {
  Normal = 0,
  BlockMouse = 1,
  BlockMouseExceptScroll = 2,
};

// The hitboxes under the mouse in the rendered frame, topmost first, ending
// with the first that blocks the mouse; the first `hover_hitbox_count` are
// hovered. Eight ids fit without allocating.
struct MouseHitTest {
  util::SmallVec<HitboxId, 8> ids;
  std::size_t hover_hitbox_count = 0;
};

struct Hitbox {
  HitboxId id = 0;
  geometry::Bounds<geometry::Pixels> bounds{};  // window coordinates
  ContentMask content_mask{};
  HitboxBehavior behavior = HitboxBehavior::Normal;

  bool is_hovered(const MouseHitTest& hit_test) const;
  bool should_handle_scroll(const MouseHitTest& hit_test) const;

  friend bool operator==(const Hitbox&, const Hitbox&) = default;
};

}  // namespace zuda::hitbox
