/*
 * Supplies the drawer-specific parts of a modal panel, which slides along one window edge. The
 * placement held in the state drives everything here: which inset is animated, how the popper
 * anchor is set and which dimension is the drawer's extent. The shared popper helpers do the
 * rendering and call the lambdas given here.
 */
#include "headless/drawer/drawer_content.h"

#include <utility>

#include "geometry/definite_length.h"
#include "geometry/length.h"
#include "geometry/rems.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace headless::drawer {

namespace {
constexpr popper::ModalPanelKind kPanel{.key_context = kDrawerContentKeyContext,
                                        .animation_id = "Animation",
                                        .log_target = "headless::components::drawer::xrender",
                                        .exit_message = "notify dismiss completed event"};

// The inset of the window edge the drawer sits on.
auto& placement_inset(zuda::style::StyleRefinement& style, DrawerPlacement placement) {
  switch (placement) {
    case DrawerPlacement::Top:
      return style.inset.top;
    case DrawerPlacement::Bottom:
      return style.inset.bottom;
    case DrawerPlacement::Left:
      return style.inset.left;
    // Right leaves the switch to share the final return, which also gives a value outside the
    // enumerators a valid reference.
    case DrawerPlacement::Right:
      break;
  }
  return style.inset.right;
}
}  // namespace

DrawerContentState DrawerContentState::new_(zuda::app::App& app) { return DrawerContentState(app); }

zuda::entity::Entity<DrawerContent> drawer_content_entity(zuda::app::App& app) {
  return popper::dismissable_content_entity<DrawerContent>(
      app, zuda::util::make_shared_cell<DrawerContentState>(DrawerContentState::new_(app)));
}

DrawerPanelFrame drawer_panel_frame(bool dismissed, float p) {
  const float t = dismissed ? 1.0f - p : p;
  return {t, 2.0f * t - 2.0f};
}

zuda::element::AnyElement render_drawer_content(const SharedDrawerContentState& state, zuda::window::Window& window,
                                                zuda::entity::Context<DrawerContent>& cx) {
  // Copied out so that the borrow ends with this statement, before the same state is passed on to
  // render_modal_panel. The lambda then holds its own copy of the placement.
  const DrawerPlacement placement = state->borrow()->placement;
  return popper::render_modal_panel<xaction::Cancel>(
      state, kPanel,
      [placement](zuda::style::StyleRefinement& style, bool dismissed, float p) {
        const DrawerPanelFrame frame = drawer_panel_frame(dismissed, p);
        style.opacity = frame.opacity;
        // Only the inset of the drawer's own edge is written; a negative value puts the panel
        // partly beyond that edge, and 0 sets it flush.
        placement_inset(style, placement) = geometry::Length(geometry::Rems(frame.edge_rems));
      },
      window, cx);
}

zuda::element::AnyElement DrawerContent::render(zuda::window::Window& window,
                                                zuda::entity::Context<DrawerContent>& cx) {
  return popper::render_modal_content(
      state(), render_drawer_content(state(), window, cx),
      [](popper::PopperAnchor& anchor, const DrawerContentState& drawer) { anchor.drawer_placement = drawer.placement; },
      cx.entity_id(), window, cx.app());
}

float drawer_extent_rems(std::uint8_t size) {
  static constexpr float kExtents[] = {20.0f, 23.75f, 27.5f, 38.75f, 48.75f};
  // Size 1 gives 23.75 rem, and sizes above 4 are held at 48.75 rem.
  return kExtents[size < 5 ? size : 4];
}

zuda::style::StyleRefinement refine_drawer_content_geometry(zuda::style::StyleRefinement style,
                                                            const DrawerContentState& state,
                                                            geometry::AbsoluteLength s0, geometry::AbsoluteLength s1) {
  // Only size 0 takes s0; every other size shares s1.
  style.padding = geometry::EdgesRefinement<geometry::DefiniteLength>::all(state.size == 0 ? s0 : s1);
  const geometry::Length extent(geometry::Rems(drawer_extent_rems(state.size)));
  // Caps the extent at 80% of the parent. With a 16 px rem, size 2 asks for 27.5 rem or 440 px,
  // but in a 500 px wide parent a left drawer stops at 400 px.
  const geometry::Length at_most(geometry::relative(0.8f));
  if (state.placement == DrawerPlacement::Top || state.placement == DrawerPlacement::Bottom) {
    style.size.height = extent;
    style.max_size.height = at_most;
    // Across the other axis the drawer fills the viewport, so viewport_size must be current in the
    // state when this runs.
    style.size.width = geometry::Length(state.viewport_size.width);
  } else {
    style.size.width = extent;
    style.max_size.width = at_most;
    style.size.height = geometry::Length(state.viewport_size.height);
  }
  return style;
}

std::vector<zuda::keymap::KeyBinding> key_bindings() {
  return popper::modal_key_bindings<xaction::Cancel>(kDrawerContentKeyContext);
}

void init(zuda::app::App& app) { app.add_key_bindings(key_bindings()); }

}  // namespace headless::drawer
