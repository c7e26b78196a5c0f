#pragma once

// PopperAnchor: where floating content goes. A popper root (popper_root.h)
// measures its trigger into the anchor at every prepaint and records the
// point of a right-click; the content it opens holds the same anchor and
// renders through PopperAnchor::render, which returns its backdrop followed
// by its placed panel:
//
//   Trigger   against a corner of the trigger: the panel's mirrored corner
//             (a top corner of the trigger takes the panel's bottom one) at
//             that corner of the trigger, a gap away, kept 8 px inside the
//             window;
//   Position  the panel's own corner at the recorded point, a gap away, kept
//             8 px inside the window (a context menu);
//   Center    in the middle of the window, as wide as center_width allows
//             with center_px left on each side (a dialog);
//   Drawer    along one edge of the window (a drawer);
//   None      not placed: the panel follows the backdrop in the flow.
//
// The gap is 5 px at the root rem size and scales with the window's rem
// size. The anchor is a small value shared through a SharedCell between the
// root and its content; the renderers build their trees afresh each frame.

#include <cstdint>
#include <optional>

#include <fmt/core.h>

#include "geometry/bounds.h"
#include "geometry/corner.h"
#include "geometry/definite_length.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "geometry/size.h"
#include "headless/drawer/drawer_placement.h"
#include "xlayout/style.h"
#include "zuda/components/div.h"
#include "zuda/element/any_element.h"
#include "zuda/util/debug_formatter.h"
#include "zuda/util/shared_cell.h"

namespace headless::popper {

enum class PopperAnchorType : std::uint8_t { None = 0, Drawer = 1, Center = 2, Trigger = 3, Position = 4 };

struct PopperAnchor {
  PopperAnchorType type_ = PopperAnchorType::None;
  drawer::DrawerPlacement drawer_placement = drawer::DrawerPlacement::Right;
  geometry::DefiniteLength center_width = geometry::px(0);
  std::optional<geometry::Pixels> center_px;  // none counts as 0
  geometry::Bounds<geometry::Pixels> trigger_bounds{};
  geometry::Corner trigger_corner = geometry::Corner::TopLeft;
  geometry::Point<geometry::Pixels> position_point{};
  geometry::Corner position_corner = geometry::Corner::TopLeft;

  PopperAnchorType type() const { return type_; }

  PopperAnchor& set_trigger_bounds_(const geometry::Bounds<geometry::Pixels>& bounds) {
    trigger_bounds = bounds;
    return *this;
  }
  PopperAnchor& set_trigger_corner_(geometry::Corner corner) {
    trigger_corner = corner;
    return *this;
  }
  PopperAnchor& set_position_corner_(geometry::Corner corner) {
    position_corner = corner;
    return *this;
  }
  PopperAnchor& set_position_point_(geometry::Pixels x, geometry::Pixels y) {
    position_point = {x, y};
    return *this;
  }
  // Takes `configured`'s type and gives both corners its position corner
  // (a root configures the two together); everything measured stays.
  PopperAnchor& set_(const PopperAnchor& configured) {
    type_ = configured.type_;
    trigger_corner = configured.position_corner;
    position_corner = configured.position_corner;
    return *this;
  }

  // The backdrop, then the panel placed by type_, as one element.
  zuda::element::AnyElement render(zuda::element::AnyElement backdrop, zuda::element::AnyElement content,
                                   zuda::window::Window& window) const;

  friend bool operator==(const PopperAnchor&, const PopperAnchor&) = default;
};

using SharedPopperAnchor = zuda::util::SharedCell<PopperAnchor>;

PopperAnchor popper_anchor_drawer();
PopperAnchor popper_anchor_center();
PopperAnchor popper_anchor_trigger();
PopperAnchor popper_anchor_position();

// ---- Placement arithmetic ----

// The panel corner held against a trigger corner: mirrored top to bottom.
geometry::Corner compute_popper_content_corner(geometry::Corner trigger_corner);
// The gap between the panel and its anchor point: down for a top corner, up
// for a bottom one; 5 px at the root rem size, scaled by the window's.
geometry::Point<geometry::Pixels> compute_popper_content_offset(geometry::Corner corner, geometry::Pixels rem_size,
                                                                geometry::Pixels root_rem_size);
geometry::Point<geometry::Pixels> compute_popper_content_offset(geometry::Corner corner,
                                                                const zuda::window::Window& window);
// The width of centred content: center_width resolved against the viewport,
// at most the viewport less center_px on each side.
geometry::Pixels compute_center_width(geometry::DefiniteLength center_width, std::optional<geometry::Pixels> center_px,
                                      geometry::Pixels viewport_width, geometry::Pixels rem_size);
// The flex direction that puts a drawer against its edge.
xlayout::FlexDirection drawer_flex_direction(drawer::DrawerPlacement placement);

// How far trigger- and position-placed content stays from the window's edges.
inline constexpr geometry::Pixels kPopperSnapMargin = geometry::px(8);

// ---- The renderers: the backdrop, then the placed content ----
zuda::components::Div render_trigger_popper_anchor(const PopperAnchor& anchor, zuda::element::AnyElement backdrop,
                                                   zuda::element::AnyElement content,
                                                   const zuda::window::Window& window);
zuda::components::Div render_position_popper_anchor(const PopperAnchor& anchor, zuda::element::AnyElement backdrop,
                                                    zuda::element::AnyElement content,
                                                    const zuda::window::Window& window);
zuda::components::Div render_center_popper_anchor(const PopperAnchor& anchor, zuda::element::AnyElement backdrop,
                                                  zuda::element::AnyElement content,
                                                  const zuda::window::Window& window);
zuda::components::Div render_drawer_popper_anchor(const PopperAnchor& anchor, zuda::element::AnyElement backdrop,
                                                  zuda::element::AnyElement content,
                                                  const zuda::window::Window& window);
zuda::element::AnyElement render_non_popper_anchor(zuda::element::AnyElement backdrop,
                                                   zuda::element::AnyElement content);

}  // namespace headless::popper

template <>
struct fmt::formatter<headless::popper::PopperAnchorType> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(headless::popper::PopperAnchorType type, fmt::format_context& ctx) const;
};

// "PopperAnchor { type_: Trigger, drawer_placement: Right, .. }", every field.
template <>
struct fmt::formatter<headless::popper::PopperAnchor> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const headless::popper::PopperAnchor& anchor, fmt::format_context& ctx) const;
};
