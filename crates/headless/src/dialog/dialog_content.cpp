#include "headless/dialog/dialog_content.h"

#include <utility>

#include "geometry/length.h"
#include "geometry/rems.h"
#include "zuda/animation/animable_element.h"
#include "zuda/animation/animation.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace headless::dialog {

namespace {
constexpr std::uint64_t kAnimationMillis = 150;
constexpr std::string_view kRenderLogTarget = "headless::components::dialog::xrender";
}  // namespace

DialogContentState DialogContentState::new_(zuda::app::App& app) {
  DialogContentState state{.style = {},
                           .center_margin = std::nullopt,
                           .center_width = geometry::px(0),
                           .focus_handle = app.new_focus_handle(),
                           .popper_anchor = zuda::util::make_shared_cell<popper::PopperAnchor>(),
                           .on_child = nullptr,
                           .on_style = nullptr,
                           .dismissed = false,
                           .size = 2,
                           .dismiss_completed = false};
  return state;
}

zuda::entity::Entity<DialogContent> dialog_content_entity(zuda::app::App& app) {
  return app.new_entity<DialogContent>([&](zuda::entity::Context<DialogContent>& cx) {
    SharedDialogContentState state = zuda::util::make_shared_cell<DialogContentState>(DialogContentState::new_(app));
    zuda::subscription::Subscription on_dismiss = cx.template on_event<zuda::event::DismissEvent>(
        [](DialogContent& dialog, const zuda::event::DismissEvent&, zuda::entity::Context<DialogContent>& cx) {
          XLOG_DEBUG_T(DialogContent::kLogTarget, "on dismiss event");
          dialog.state_ref_mut()->dismissed = true;
          cx.notify();  // whoever dismissed it, the exit starts at the next frame
        });
    return DialogContent(std::move(state), std::move(on_dismiss));
  });
}

DialogPanelFrame dialog_panel_frame(bool dismissed, float p) {
  if (dismissed) return {1.0f - p, 2.0f * p};
  return {p, 2.0f * p - 2.0f};
}

zuda::element::AnyElement render_dialog_content(const SharedDialogContentState& state, zuda::window::Window& window,
                                                zuda::entity::Context<DialogContent>& cx) {
  auto borrowed = state->borrow_mut();
  const bool dismissed = borrowed->dismissed;
  zuda::components::Div panel = popper::modal_panel<xaction::Cancel>(
      borrowed->style, borrowed->on_style, borrowed->on_child, borrowed->focus_handle, kDialogContentKeyContext,
      "DialogContent", cx,
      [](DialogContent& dialog, zuda::entity::Context<DialogContent>& cx) { dialog.cancel(cx); }, window);
  return zuda::element::into_any_element(
      zuda::animation::AnimableElement<zuda::components::Div>(
          std::move(panel), zuda::element::ElementId("DialogContent", dismissed ? 1u : 0u),
          zuda::animation::Animation().set_duration_millis(kAnimationMillis))
          .on_animate([dismissed](zuda::components::Div panel, zuda::window::Window&, zuda::app::App&, float p) {
            const DialogPanelFrame frame = dialog_panel_frame(dismissed, p);
            panel.style().opacity = frame.opacity;
            panel.style().inset.top = geometry::Length(geometry::Rems(frame.top_rems));
            return panel;
          })
          .on_complete([dismissed, state, content = cx.entity_id()](zuda::components::Div&, zuda::window::Window& window,
                                                                   zuda::app::App& app) {
            popper::complete_modal_exit(dismissed, state->borrow_mut()->dismiss_completed, content, kRenderLogTarget,
                                        "dialog content, notify dismiss completed event", window, app);
          }));
}

zuda::element::AnyElement DialogContent::render(zuda::window::Window& window,
                                                zuda::entity::Context<DialogContent>& cx) {
  const bool dismissed = state_->borrow()->dismissed;
  const zuda::focus::FocusHandle focus = state_->borrow()->focus_handle;
  popper::PopperBackdrop backdrop = popper::modal_backdrop(cx.entity_id(), dismissed);
  zuda::element::AnyElement panel =
      popper::modal_panel_input(render_dialog_content(state_, window, cx), dismissed, focus, window, cx.app());
  popper::SharedPopperAnchor anchor;
  {
    auto state = state_->borrow();
    anchor = state->popper_anchor;
    auto placed = anchor->borrow_mut();
    placed->center_px = state->center_margin;
    placed->center_width = state->center_width;
  }
  const popper::PopperAnchor placed = *anchor->borrow();
  return placed.render(zuda::element::into_any_element(std::move(backdrop)), std::move(panel), window);
}

zuda::style::StyleRefinement refine_dialog_content_geometry(zuda::style::StyleRefinement style,
                                                            const DialogContentState& state,
                                                            std::span<const geometry::AbsoluteLength> spacing,
                                                            std::span<const geometry::AbsoluteLength> radius) {
  struct Row {
    std::size_t padding;
    std::size_t radius;
  };
  static constexpr Row kRows[] = {{2, 3}, {3, 3}, {4, 4}, {5, 4}};
  const Row row = kRows[state.size < 4 ? state.size : 3];
  const geometry::DefiniteLength padding(spacing[row.padding]);
  style.padding.top = padding;
  style.padding.right = padding;
  style.padding.bottom = padding;
  style.padding.left = padding;
  style.corner_radii.top_left = radius[row.radius];
  style.corner_radii.top_right = radius[row.radius];
  style.corner_radii.bottom_right = radius[row.radius];
  style.corner_radii.bottom_left = radius[row.radius];
  return style;
}

std::vector<zuda::keymap::KeyBinding> key_bindings() {
  std::vector<zuda::keymap::KeyBinding> bindings;
  bindings.emplace_back("escape", xaction::Cancel{}, kDialogContentKeyContext);
  return bindings;
}

void init(zuda::app::App& app) { app.add_key_bindings(key_bindings()); }

}  // namespace headless::dialog
