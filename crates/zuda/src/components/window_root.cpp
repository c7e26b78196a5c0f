#include "zuda/components/window_root.h"

#include <algorithm>

#include "zuda/app/app_templates.h"
#include "zuda/components/focus_tab.h"
#include "zuda/window/window.h"

namespace zuda::components {
namespace {

// Runs `step(window)` on an `A` reaching the border while the root still exists.
template <typename A>
Interactivity::Handler<A> focus_tab_handler(entity::WeakEntity<WindowRoot> root, void (*step)(window::Window&)) {
  return [root = std::move(root), step](const A&, window::Window& window, app::App& app) {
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
  border.interactivity().on_action<focus_tab::Tab>(focus_tab_handler<focus_tab::Tab>(cx.weak_entity(), &focus_tab::tab));
  border.interactivity().on_action<focus_tab::ShiftTab>(
      focus_tab_handler<focus_tab::ShiftTab>(cx.weak_entity(), &focus_tab::shift_tab));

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
