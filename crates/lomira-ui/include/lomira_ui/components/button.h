#pragma once

// Button: the kit's button, an element component over a ButtonState that
// the application builds anew every frame:
//
//   button_stateful("send").on_click(send).child("Send")
//
// It takes the builders of every button owner (ButtonLike), children and
// the interaction builders over its state. When it is laid out it reads
// the kit Theme global first, then takes its state out (once: a second
// render stops with "take, backtrace=", a builder after it with "deref mut,
// backtrace=") and hands the whole state to the skin the theme names: the
// radix button under Radix, the quillet button under Quillet. It has no id
// of its own; the behaviour-only button inside carries the state's.
//
// A solid face in the hue of the skin's focus ring hides that ring: such a
// button asks for ring_in_label_colour, and while it has the keyboard's
// focus (reached by a key, not a click) its ring takes its label's colour,
// which the skin makes read on the face.

#include <cstddef>
#include <string_view>
#include <utility>

#include "headless/button/button_component.h"
#include "headless/button/button_state.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element_id.h"

namespace lomira_ui::components {

class Button : public headless::button::ButtonComponent<Button> {
 public:
  static constexpr std::string_view type_name = "lomira_ui::components::button::Button";

  using ButtonComponent::ButtonComponent;

  Button ring_in_label_colour() && {
    ring_in_label_colour_ = true;
    return std::move(*this);
  }

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::app::App& app);

 private:
  bool ring_in_label_colour_ = false;
};

// A button over the default state.
inline Button button() { return Button(); }
inline Button button_from_state(headless::button::ButtonState state) { return Button(std::move(state)); }
// A button whose box carries `id`, which keys its hover, press and tooltip
// state across frames: "send", or a name and an index.
Button button_stateful(zuda::element::ElementId id);
inline Button button_stateful(xstd::SharedString name) { return button_stateful(zuda::element::ElementId(std::move(name))); }
inline Button button_stateful(xstd::SharedString name, std::size_t index) {
  return button_stateful(zuda::element::ElementId(std::move(name), index));
}

}  // namespace lomira_ui::components
