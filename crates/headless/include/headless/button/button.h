#pragma once

// Button: the behaviour-only button element. It holds its ButtonState until
// it is laid out, then renders it once into a box (zuda::components::Div)
// that carries the state's interactivity, style slots and children:
//
//   ButtonState state;
//   state.interactivity.element_id = ElementId("save");
//   state.interactivity.on_click(save);
//   button_from_state(std::move(state)).set_style(base).set_hovered_style(hover).child("Save")
//
// The render follows the rules of ButtonState (button_state.h). A disabled
// button's box loses its click, action, drag, drop, hover, key and modifier
// listeners; it stays focusable and keeps its id and any mouse-down or
// mouse-move listener.
//
// The element has no id of its own (the box carries the interactivity's).
// Rendering it a second time stops the program with "take, backtrace=", and
// a builder called after the render with "deref mut, backtrace=".

#include <string_view>
#include <utility>

#include "headless/button/button_state.h"
#include "xstd/default_option.h"
#include "zuda/components/div.h"
#include "zuda/element/parental.h"
#include "zuda/element/state_component.h"

namespace headless::button {

class Button : public zuda::element::StateComponent<Button>,
               public zuda::element::Parental<Button>,
               public ButtonLike<Button> {
 public:
  static constexpr std::string_view type_name = "headless::components::button::button::Button";

  Button() = default;
  explicit Button(ButtonState state) : state_(std::move(state)) {}

  ButtonState& state_mut() { return *state_; }
  const ButtonState& state() const { return *state_; }

  template <typename Children>
  void extend(Children&& children) {
    zuda::element::append_children(*state_mut().children, std::forward<Children>(children));
  }

  // Takes the state out and builds the box.
  zuda::components::Div render(zuda::window::Window& window, zuda::app::App& app);

 private:
  xstd::DefaultOption<ButtonState> state_;
};

inline Button button_from_state(ButtonState state) { return Button(std::move(state)); }

}  // namespace headless::button
