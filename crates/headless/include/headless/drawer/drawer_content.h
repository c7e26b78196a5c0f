#pragma once

// DrawerContent: a modal panel along one edge of the window over a dimmed
// backdrop, opened by a PopperRoot configured with a drawer anchor. It works
// as the dialog does (dialog_content.h), with three differences: the
// placement edge it sits on (handed to the anchor at every render), a slide
// of 2 rem in from that edge while it fades in and back out while it fades
// out, and a geometry sized along the placement axis in five steps.
//
// "escape" ("drawer_content::Cancel" in "DrawerContent") or a backdrop click
// dismisses it; DismissCompletedEvent is emitted once, when the exit ends.
// The render borrows the state exclusively while it calls the child builder
// and the style callback: neither may borrow the drawer's state.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/absolute_length.h"
#include "geometry/pixels.h"
#include "geometry/size.h"
#include "headless/drawer/drawer_placement.h"
#include "headless/popper/dismissable_content.h"
#include "headless/popper/modal_panel.h"
#include "headless/popper/popper_anchor.h"
#include "zuda/action/action.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/dismiss.h"
#include "zuda/event/event_emitter.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/keymap/key_binding.h"
#include "zuda/style/style.h"
#include "zuda/subscription/subscription.h"
#include "zuda/util/shared_cell.h"
#include "zuda/window/window.h"

namespace headless::drawer {

namespace xaction {
ZUDA_ACTIONS(drawer_content, Cancel)
}

inline constexpr std::string_view kDrawerContentKeyContext = "DrawerContent";

// The panel's fields (modal_panel.h), its edge, the viewport and the size step.
struct DrawerContentState : popper::ModalPanelState {
  using ModalPanelState::ModalPanelState;

  geometry::Size<geometry::Pixels> viewport_size{};  // written by the skin before the geometry
  DrawerPlacement placement = DrawerPlacement::Right;
  std::uint8_t size = 1;  // 0..4: the extent step

  static DrawerContentState new_(zuda::app::App& app);
};
using SharedDrawerContentState = zuda::util::SharedCell<DrawerContentState>;

// The drawer's target for its "cancel" line.
struct DrawerContentLikeLog {
  static constexpr std::string_view target = "headless::components::drawer::drawer_content_like";
};

// The drawer's builders over Self::state_ref_mut().
template <typename Self>
class DrawerContentLike : public popper::ModalContentLike<Self, DrawerContentLikeLog> {
 public:
  // `refine(StyleRefinement&)`, run on a copy of the style at every render.
  template <typename F>
  Self& on_style_(F refine) {
    this->self().state_ref_mut()->on_style =
        std::make_shared<const std::function<void(zuda::style::StyleRefinement&)>>(std::move(refine));
    return this->self();
  }
  Self& set_style(zuda::style::StyleRefinement style) {
    this->self().state_ref_mut()->style = std::move(style);
    return this->self();
  }
};

class DrawerContent : public DrawerContentLike<DrawerContent>, public popper::DismissableContent<DrawerContentState> {
 public:
  static constexpr std::string_view type_name = "headless::components::drawer::drawer_content::DrawerContent";
  static constexpr std::string_view kLogTarget = "headless::components::drawer::drawer_content";

  using DismissableContent::DismissableContent;

  // The backdrop, then the panel at its edge.
  zuda::element::AnyElement render(zuda::window::Window& window, zuda::entity::Context<DrawerContent>& cx);
};

// A new drawer subscribed to its own DismissEvent.
zuda::entity::Entity<DrawerContent> drawer_content_entity(zuda::app::App& app);

// The panel: the animated box, sliding from its edge.
zuda::element::AnyElement render_drawer_content(const SharedDrawerContentState& state, zuda::window::Window& window,
                                                zuda::entity::Context<DrawerContent>& cx);

// The panel's opacity and the inset of its placement edge (in rems) at
// linear progress `p`.
struct DrawerPanelFrame {
  float opacity;
  float edge_rems;
};
DrawerPanelFrame drawer_panel_frame(bool dismissed, float p);

// The extent along the placement axis by size step, in rems.
float drawer_extent_rems(std::uint8_t size);

// Padding s0 for size 0, s1 otherwise; the extent along the placement axis
// (at most 80 % of the parent) and the viewport's size across it.
zuda::style::StyleRefinement refine_drawer_content_geometry(zuda::style::StyleRefinement style,
                                                            const DrawerContentState& state,
                                                            geometry::AbsoluteLength s0, geometry::AbsoluteLength s1);

// A skin's looks of the drawer's parts, as the dialog's (dialog_content.h):
// the panel's colours; the layout and text of a title inside the panel.
template <typename T, typename Theme>
concept DrawerContentPolychromy = requires(const T& skin, zuda::style::StyleRefinement style, const Theme& theme) {
  { skin.refine_drawer_content_polychromy(std::move(style), theme) } -> std::same_as<zuda::style::StyleRefinement>;
};
template <typename T, typename Theme>
concept DrawerTitleGeometry = requires(const T& skin, zuda::style::StyleRefinement style, const Theme& theme) {
  { skin.refine_drawer_title_geometry(std::move(style), theme) } -> std::same_as<zuda::style::StyleRefinement>;
};
template <typename T, typename Theme>
concept DrawerTitleTypography = requires(const T& skin, zuda::style::StyleRefinement style, const Theme& theme) {
  { skin.refine_drawer_title_typography(std::move(style), theme) } -> std::same_as<zuda::style::StyleRefinement>;
};

std::vector<zuda::keymap::KeyBinding> key_bindings();
void init(zuda::app::App& app);

}  // namespace headless::drawer
