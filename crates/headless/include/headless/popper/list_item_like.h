#pragma once

// ListItemLike<Self>: the builders a row of a floating list has, whether a
// menu's item or a select list's; Self gives `state_mut()`, a state with
// `on_perform` and `on_click` (shared `void(Window&, App&)` callbacks),
// `style` and `focused_style`. The item's own base (MenuItemLike,
// SelectItemLike) adds the rest.

#include <functional>
#include <memory>
#include <utility>

#include "zuda/app/app.h"
#include "zuda/style/style.h"

namespace headless::popper {

template <typename Self>
class ListItemLike {
 public:
  // The item's command.
  template <typename F>  // `perform(Window&, App&)`
  Self on_perform(F perform) && {
    self().state_mut().on_perform = callback(std::move(perform));
    return std::move(self());
  }
  // Runs after the command; inside a list it is the list's own.
  template <typename F>  // `click(Window&, App&)`
  Self on_click(F click) && {
    self().state_mut().on_click = callback(std::move(click));
    return std::move(self());
  }
  Self set_style(zuda::style::StyleRefinement style) && {
    self().state_mut().style = std::move(style);
    return std::move(self());
  }
  Self set_focused_style(zuda::style::StyleRefinement style) && {
    self().state_mut().focused_style = std::move(style);
    return std::move(self());
  }

 protected:
  Self& self() { return static_cast<Self&>(*this); }

 private:
  template <typename F>
  static auto callback(F f) {
    return std::make_shared<const std::function<void(zuda::window::Window&, zuda::app::App&)>>(std::move(f));
  }
};

}  // namespace headless::popper
