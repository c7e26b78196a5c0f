#pragma once

// Button: the radix button, an element component over a ButtonState. It
// takes the builders of every button owner (ButtonLike), children and the
// interaction builders over its state; when it is laid out it reads the
// radix Theme global, takes its state out (once: a second render stops with
// "take, backtrace=", a builder after it with "deref mut, backtrace=") and
// renders the behaviour-only button with the seven radix slots installed,
// each computed afresh from an empty refinement (xstyle.h):
//
//   base               geometry, base colours, base text
//   disabled           disabled text (cursor, gray or ruby a8), disabled colours
//   disabled-focused   the theme's disabled focus ring
//   hovered            hovered colours, hovered text (links: a12, underline)
//   active             pressed colours
//   focused            the focus ring of the button's colour record
//   selected           selected colours, selected text
//
// The element has no id of its own: the behaviour-only button inside
// carries the state's.
//
// CopyToClipboard is the click listener of the skin's copy buttons:
//
//   button_stateful("Copy").on_click(CopyToClipboard(std::move(code))).child(Icon::Copy)

#include <string>
#include <string_view>
#include <utility>

#include "headless/button/button.h"
#include "headless/button/button_component.h"
#include "headless/button/button_state.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/element/element_id.h"
#include "zuda/mouse/click_event.h"

namespace radix_themes::components::button {

class Button : public headless::button::ButtonComponent<Button> {
 public:
  static constexpr std::string_view type_name = "radix_themes::components::button::button::Button";

  using ButtonComponent::ButtonComponent;

  headless::button::Button render(zuda::window::Window& window, zuda::app::App& app);
};

inline Button button_from_state(headless::button::ButtonState state) { return Button(std::move(state)); }

// A radix button over the default state whose box carries the id `name`.
Button button_stateful(zuda::element::ElementId name);
inline Button button_stateful(xstd::SharedString name) { return button_stateful(zuda::element::ElementId(std::move(name))); }

// A click listener that writes the text it was made with to the clipboard,
// as one plain-text item, on every click.
class CopyToClipboard {
 public:
  explicit CopyToClipboard(std::string text) : text_(std::move(text)) {}

  void operator()(const zuda::mouse::ClickEvent& event, zuda::window::Window& window, zuda::app::App& app) const;

 private:
  std::string text_;
};

}  // namespace radix_themes::components::button
