#pragma once

// ButtonComponent<Self>: what every skin's and kit's button holds and
// offers: its ButtonState, its children, the button builders and the
// interactive ones. Self adds its render, which takes the state out
// (take_state) and renders it, as a headless Button or as its own box.

#include <utility>

#include "headless/button/button_state.h"
#include "xstd/default_option.h"
#include "zuda/components/interactive.h"
#include "zuda/components/interactivity.h"
#include "zuda/element/parental.h"
#include "zuda/element/state_component.h"

namespace headless::button {

template <typename Self>
class ButtonComponent : public zuda::element::StateComponent<Self>,
                        public zuda::element::Parental<Self>,
                        public ButtonLike<Self>,
                        public zuda::components::Interactive<Self>,
                        public zuda::components::StatefulInteractive<Self> {
 public:
  ButtonComponent() = default;
  explicit ButtonComponent(ButtonState state) : state_(std::move(state)) {}

  ButtonState& state_mut() { return *state_; }
  const ButtonState& state() const { return *state_; }
  zuda::components::Interactivity& interactivity() { return state_->interactivity; }

  template <typename Children>
  void extend(Children&& children) {
    zuda::element::append_children(*state_mut().children, std::forward<Children>(children));
  }

 protected:
  ButtonState take_state() { return state_.take(); }

 private:
  xstd::DefaultOption<ButtonState> state_;
};

}  // namespace headless::button
