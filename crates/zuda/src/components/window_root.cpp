#include "zuda/components/window_root.h"

#include <algorithm>

#include "xstd/type_id.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/focus_tab.h"
#include "zuda/dispatch/dispatch_phase.h"
#include "zuda/window/window.h"

namespace zuda::components {
namespace {

// Runs `step(window)` when the action reaches the root node in the bubble
// phase (nothing below handled it), while the root still exists.
dispatch::ActionListener focus_tab_listener(entity::WeakEntity<WindowRoot> root, void (*step)(window::Window&)) {
  return [root = std::move(root), step](const action::Action&, dispatch::DispatchPhase phase, window::Window& window,
                                        app::App& app) {
    if (!dispatch::is_bubble(phase)) return;
    const std::optional<entity::Entity<WindowRoot>> strong = root.upgrade();
    if (!strong) return;
    strong->update(app, [&](WindowRoot&, entity::Context<WindowRoot>&) { step(window); });
  };
}

}  // namespace

void WindowRoot::add_popper_content(element::UniqueElementId id, element::AnyView view) {
  popper_contents_.push_back(PopperContent{std::move(id), std::move(view)});
}

void WindowRoot::remove_popper_content(const element::UniqueElementId& id) {
  std::erase_if(popper_contents_, [&](const PopperContent& content) { return content.id == id; });
}

WindowBorder WindowRoot::render(window::Window& window, entity::Context<WindowRoot>& cx) {
  WindowBorder border;
  border.style().size_full_();
  // On the root node: with nothing focused, Tab and Shift-Tab land there
  // and start keyboard use at either end of the tab order.
  window.on_root_action(xstd::TypeId::of<focus_tab::Tab>(), focus_tab_listener(cx.weak_entity(), &focus_tab::tab));
  window.on_root_action(xstd::TypeId::of<focus_tab::ShiftTab>(),
                        focus_tab_listener(cx.weak_entity(), &focus_tab::shift_tab));

  Div root = div();
  root.style().size_full_();
  if (on_render_) root = on_render_(std::move(root), window, cx);
  root.child_(view_);
  for (const PopperContent& content : popper_contents_) root.child_(content.view);
  border.child_(std::move(root));
  return border;
}

entity::Entity<WindowRoot> window_root_entity(element::AnyView view, window::Window&, app::App& app) {
  return app.new_entity<WindowRoot>([&](entity::Context<WindowRoot>&) { return WindowRoot(std::move(view)); });
}

entity::Entity<WindowRoot> window_root_of(const window::Window& window) {
  return window.window_root_entity<WindowRoot>();
}

}  // namespace zuda::components
