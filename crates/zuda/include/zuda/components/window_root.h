#pragma once

// WindowRoot: every window's root view. It hosts the window's content view
// and, above it, the floating contents that open popovers (menus, selects,
// dialogs, drawers, tooltips) add while they are open, each under the
// unique id of the popper that opened it. Drawing order: the content view,
// then the floating contents in the order they were added. An on-render
// hook lets the application style the root box each frame.
//
// The root box sits inside a WindowBorder (window_border.h). The root
// listens for "focus_tab::Tab" and "focus_tab::ShiftTab" on the frame's root
// node, where key input goes while nothing is focused, in the bubble phase,
// and moves the focus (focus_tab.h) through a weak handle of the root: a
// released root does nothing.
//
// Window::window_root_entity<WindowRoot>() finds a window's root, and stops
// the program with "root should be window root" when the root view is of
// another type (window_root_of).

#include <string_view>
#include <utility>
#include <vector>

#include "xstd/unique_function.h"
#include "zuda/components/div.h"
#include "zuda/components/window_border.h"
#include "zuda/element/any_view_element.h"
#include "zuda/element/unique_element_id.h"
#include "zuda/element/any_view.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"

namespace zuda::components {

struct PopperContent {
  element::UniqueElementId id;  // of the popper that opened it
  element::AnyView view;
};

class WindowRoot {
 public:
  static constexpr std::string_view type_name = "zuda::components::window::window_root::WindowRoot";

  // `hook(root box, window, cx)` returns the box to draw.
  using OnRender = xstd::UniqueFunction<Div(Div, window::Window&, entity::Context<WindowRoot>&)>;

  explicit WindowRoot(element::AnyView view) : view_(std::move(view)) {}

  const element::AnyView& view() const { return view_; }
  const std::vector<PopperContent>& popper_contents() const { return popper_contents_; }

  // Replaces the on-render hook.
  void on_render(OnRender hook) { on_render_ = std::move(hook); }
  // Adds a floating content above the others. Does not notify.
  void add_popper_content(element::UniqueElementId id, element::AnyView view);
  // Removes every floating content opened under `id`, keeping the others'
  // order. Does not notify.
  void remove_popper_content(const element::UniqueElementId& id);

  WindowBorder render(window::Window& window, entity::Context<WindowRoot>& cx);

 private:
  std::vector<PopperContent> popper_contents_;
  element::AnyView view_;
  OnRender on_render_;  // none: the box as it is
};

// A new root entity around the window's content view.
entity::Entity<WindowRoot> window_root_entity(element::AnyView view, window::Window& window, app::App& app);

// The window's root; any other root view stops the program.
entity::Entity<WindowRoot> window_root_of(const window::Window& window);

}  // namespace zuda::components
