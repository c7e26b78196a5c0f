#pragma once

// A hitbox is what an element registers during prepaint to take part in
// mouse handling: an area of the window, the clip in force when it was
// registered, and whether it hides the hitboxes below it. The window hit-tests
// the rendered frame's hitboxes at the mouse position (topmost first, stopping
// after the first occluding one) and keeps the result as a MouseHitTest; a
// listener then asks its hitbox whether it is hovered or may take a scroll.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/bounds.h"
#include "geometry/pixels.h"

namespace zuda::hitbox {

// The window hands out the next value of its counter for each hitbox.
using HitboxId = std::uint64_t;

// The clip rectangle in force where something was painted or registered.
struct ContentMask {
  geometry::Bounds<geometry::Pixels> bounds{};

  friend bool operator==(const ContentMask&, const ContentMask&) = default;
};

enum class HitboxBehavior : std::uint8_t {
  Normal = 0,
  // Hitboxes below this one are not hit.
  BlockMouse = 1,
};

// The hitboxes under the mouse in the rendered frame, topmost first, ending
// with the first occluding one; the first `hover_hitbox_count` are hovered.
struct MouseHitTest {
  std::vector<HitboxId> ids;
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
