#include "headless/drawer/drawer_content.h"

#include <utility>

#include "geometry/definite_length.h"
#include "geometry/length.h"
#include "geometry/rems.h"
#include "zuda/animation/animable_element.h"
#include "zuda/animation/animation.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace headless::drawer {

namespace {
constexpr std::uint64_t kAnimationMillis = 150;
constexpr std::string_view kRenderLogTarget = "headless::components::drawer::xrender";
}  // namespace

DrawerContentState DrawerContentState::new_(zuda::app::App& app) {
  DrawerContentState state{.style = {},
                           .focus_handle = app.new_focus_handle(),
                           .popper_anchor = zuda::util::make_shared_cell<popper::PopperAnchor>(),
                           .viewport_size = {},
                           .on_child = nullptr,
                           .on_style = nullptr,
                           .dismissed = false,
                           .placement = DrawerPlacement::Right,
                           .size = 1,
                           .dismiss_completed = false};
  return state;
}

zuda::entity::Entity<DrawerContent> drawer_content_entity(zuda::app::App& app) {
  return app.new_entity<DrawerContent>([&](zuda::entity::Context<DrawerContent>& cx) {
    SharedDrawerContentState state = zuda::util::make_shared_cell<DrawerContentState>(DrawerContentState::new_(app));
    zuda::subscription::Subscription on_dismiss = cx.template on_event<zuda::event::DismissEvent>(
        [](DrawerContent& drawer, const zuda::event::DismissEvent&, zuda::entity::Context<DrawerContent>& cx) {
          XLOG_DEBUG_T(DrawerContent::kLogTarget, "on dismiss event");
          drawer.state_ref_mut()->dismissed = true;
          cx.notify();  // whoever dismissed it, the exit starts at the next frame
        });
    return DrawerContent(std::move(state), std::move(on_dismiss));
  });
}

DrawerPanelFrame drawer_panel_frame(bool dismissed, float p) {
  const float t = dismissed ? 1.0f - p : p;
  return {t, 2.0f * t - 2.0f};
}

zuda::element::AnyElement render_drawer_content(const SharedDrawerContentState& state, zuda::window::Window& window,
                                                zuda::entity::Context<DrawerContent>& cx) {
  auto borrowed = state->borrow_mut();
  const bool dismissed = borrowed->dismissed;
  const DrawerPlacement placement = borrowed->placement;
  zuda::components::Div panel = popper::modal_panel<xaction::Cancel>(
      borrowed->style, borrowed->on_style, borrowed->on_child, borrowed->focus_handle, kDrawerContentKeyContext,
      "DrawerContent", cx, [](DrawerContent& drawer, zuda::entity::Context<DrawerContent>& cx) { drawer.cancel(cx); },
      window);
  return zuda::element::into_any_element(
      zuda::animation::AnimableElement<zuda::components::Div>(
          std::move(panel), zuda::element::ElementId("Animation", dismissed ? 1u : 0u),
          zuda::animation::Animation().set_duration_millis(kAnimationMillis))
          .on_animate([dismissed, placement](zuda::components::Div panel, zuda::window::Window&, zuda::app::App&,
                                             float p) {
            const DrawerPanelFrame frame = drawer_panel_frame(dismissed, p);
            panel.style().opacity = frame.opacity;
            const geometry::Length edge(geometry::Rems(frame.edge_rems));
            switch (placement) {
              case DrawerPlacement::Top:
                panel.style().inset.top = edge;
                break;
              case DrawerPlacement::Bottom:
                panel.style().inset.bottom = edge;
                break;
              case DrawerPlacement::Left:
                panel.style().inset.left = edge;
                break;
              case DrawerPlacement::Right:
                panel.style().inset.right = edge;
                break;
            }
            return panel;
          })
          .on_complete([dismissed, state, content = cx.entity_id()](zuda::components::Div&, zuda::window::Window& window,
                                                                   zuda::app::App& app) {
            popper::complete_modal_exit(dismissed, state->borrow_mut()->dismiss_completed, content, kRenderLogTarget,
                                        "notify dismiss completed event", window, app);
          }));
}

zuda::element::AnyElement DrawerContent::render(zuda::window::Window& window,
                                                zuda::entity::Context<DrawerContent>& cx) {
  const bool dismissed = state_->borrow()->dismissed;
  const zuda::focus::FocusHandle focus = state_->borrow()->focus_handle;
  popper::PopperBackdrop backdrop = popper::modal_backdrop(cx.entity_id(), dismissed);
  zuda::element::AnyElement panel =
      popper::modal_panel_input(render_drawer_content(state_, window, cx), dismissed, focus, window, cx.app());
  popper::SharedPopperAnchor anchor;
  {
    auto state = state_->borrow();
    anchor = state->popper_anchor;
    anchor->borrow_mut()->drawer_placement = state->placement;
  }
  const popper::PopperAnchor placed = *anchor->borrow();
  return placed.render(zuda::element::into_any_element(std::move(backdrop)), std::move(panel), window);
}

float drawer_extent_rems(std::uint8_t size) {
  static constexpr float kExtents[] = {20.0f, 23.75f, 27.5f, 38.75f, 48.75f};
  return kExtents[size < 5 ? size : 4];
}

zuda::style::StyleRefinement refine_drawer_content_geometry(zuda::style::StyleRefinement style,
                                                            const DrawerContentState& state,
                                                            geometry::AbsoluteLength s0, geometry::AbsoluteLength s1) {
  const geometry::DefiniteLength padding(state.size == 0 ? s0 : s1);
  style.padding.top = padding;
  style.padding.right = padding;
  style.padding.bottom = padding;
  style.padding.left = padding;
  const geometry::Length extent(geometry::Rems(drawer_extent_rems(state.size)));
  const geometry::Length at_most(geometry::relative(0.8f));
  if (state.placement == DrawerPlacement::Top || state.placement == DrawerPlacement::Bottom) {
    style.size.height = extent;
    style.max_size.height = at_most;
    style.size.width = geometry::Length(state.viewport_size.width);
  } else {
    style.size.width = extent;
    style.max_size.width = at_most;
    style.size.height = geometry::Length(state.viewport_size.height);
  }
  return style;
}

std::vector<zuda::keymap::KeyBinding> key_bindings() {
  std::vector<zuda::keymap::KeyBinding> bindings;
  bindings.emplace_back("escape", xaction::Cancel{}, kDrawerContentKeyContext);
  return bindings;
}

void init(zuda::app::App& app) { app.add_key_bindings(key_bindings()); }

}  // namespace headless::drawer
