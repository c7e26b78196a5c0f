#pragma once

// ToastLike<Self>: what every toast offers over its shared ToastState: the
// behaviour-only Toast and every wrapper around it share one state.
//
// Self provides `state()` (a new handle to the shared state),
// `state_ref()` (a shared borrow) and `state_ref_mut()` (an exclusive one);
// the builders below work in place through state_ref_mut and return Self.

#include <string>
#include <utility>

#include "headless/toaster/toast_state.h"
#include "xstd/shared_string.h"
#include "zuda/components/svg.h"
#include "zuda/style/style.h"

namespace headless::toaster {

template <typename Self>
class ToastLike {
 public:
  // Replaces the message.
  Self& set_message_(std::string message) {
    self().state_ref_mut()->message = xstd::SharedString(std::move(message));
    return self();
  }
  // Replaces the close button's icon.
  Self& set_close_icon_(zuda::components::Icon icon) {
    self().state_ref_mut()->close_icon = std::move(icon);
    return self();
  }
  // Replaces the render hook: `hook(Div row, App&) -> Div`.
  template <typename F>
  Self& on_render_(F hook) {
    self().state_ref_mut()->on_render = std::make_shared<const ToastRenderHook>(std::move(hook));
    return self();
  }
  // Replaces the style laid over the row.
  Self& set_style_(zuda::style::StyleRefinement style) {
    self().state_ref_mut()->style = std::move(style);
    return self();
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
};

}  // namespace headless::toaster
