#pragma once

// Tooltip: the content of a tooltip, a view entity whose children come from
// a callback, inside a chrome every tooltip shares. The window decides when
// and where a tooltip shows (500 ms of rest, next to the mouse); an element
// gets one by returning a Tooltip entity from its tooltip builder:
//
//   div().stateful("copy").tooltip([](Window&, App& app) { return AnyView(text_tooltip_entity("Copy", app)); })
//
// The chrome comes from the TooltipElements global, which headless::xinit::init
// installs with render_tooltip_element (white, shadowed, padded, one line
// of 0.875 rem text) and a skin replaces with its own; a replacement
// changes every tooltip rendered after it.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "xstd/shared_string.h"
#include "zuda/components/div.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/util/shared_cell.h"

namespace headless::tooltip {

// `build(Window&, App&)` -> the tooltip's children.
using TooltipChildren = std::function<std::vector<zuda::element::AnyElement>(zuda::window::Window&, zuda::app::App&)>;

// The tooltip's builders over Self::state_mut().
template <typename Self>
class TooltipLike {
 public:
  // Replaces the children builder.
  Self& on_children_(TooltipChildren build) {
    self().state_mut().children = std::make_shared<const TooltipChildren>(std::move(build));
    return self();
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

class Tooltip : public TooltipLike<Tooltip> {
 public:
  static constexpr std::string_view type_name = "headless::components::tooltip::tooltip::Tooltip";

  Tooltip& state_mut() { return *this; }

  // The chrome holding the children, in a plain box.
  zuda::components::Div render(zuda::window::Window& window, zuda::entity::Context<Tooltip>& cx);

  std::shared_ptr<const TooltipChildren> children;  // none: the bare chrome
};

// A tooltip with no children builder.
zuda::entity::Entity<Tooltip> tooltip_entity(zuda::app::App& app);
// A tooltip showing `text` as one text element.
zuda::entity::Entity<Tooltip> text_tooltip_entity(xstd::SharedString text, zuda::app::App& app);

// The application global holding the chrome builder.
class TooltipElements {
 public:
  using Builder = std::function<zuda::components::Div(zuda::window::Window&, zuda::app::App&)>;

  // With a builder of a plain box.
  TooltipElements();

  // Replaces the chrome builder.
  TooltipElements& on_tooltip_element_(Builder build);
  // A new chrome.
  zuda::components::Div tooltip_element(zuda::window::Window& window, zuda::app::App& app) const;

 private:
  struct State {
    std::shared_ptr<const Builder> tooltip_element;
  };
  zuda::util::SharedCell<State> state_;
};

// The library's own chrome: white, a medium shadow, 0.75 rem margin,
// 0.125 rem by 0.5 rem padding, children in a row spread apart, 0.875 rem
// text that does not wrap.
zuda::components::Div render_tooltip_element(zuda::window::Window& window, zuda::app::App& app);

}  // namespace headless::tooltip
