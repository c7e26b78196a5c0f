#pragma once

// SelectTrigger: the radix button that opens a select list, an element
// component over a SelectTriggerState. It takes the button builders
// (ButtonLike, over the button state inside) and the interaction builders.
// When it is laid out it reads the radix Theme global, takes its state out
// (once: a second render stops with "take, backtrace=") and renders the
// headless button with:
//
//   base      the radix button's geometry on the theme's space scale (the
//             trigger's own scaling setting does not count), its colours
//             and text
//   disabled  the radix button's disabled text and colours
//   focused   the focus ring of the trigger's colour record
//
// and two children: a label area that grows and cuts a long label with
// "…" (the trigger's own children, else its label, else nothing), then the
// radix chevron.

#include <utility>

#include "headless/button/button.h"
#include "headless/button/button_state.h"
#include "headless/select/select_trigger.h"
#include "xstd/default_option.h"
#include "zuda/Forward.h"
#include "zuda/components/interactive.h"
#include "zuda/element/parental.h"
#include "zuda/element/state_component.h"

namespace radix_themes::components::select {

class SelectTrigger : public zuda::element::StateComponent<SelectTrigger>,
                      public zuda::element::Parental<SelectTrigger>,
                      public headless::button::ButtonLike<SelectTrigger>,
                      public zuda::components::Interactive<SelectTrigger>,
                      public zuda::components::StatefulInteractive<SelectTrigger> {
 public:
  SelectTrigger() = default;
  explicit SelectTrigger(headless::select::SelectTriggerState state) : state_(std::move(state)) {}

  headless::button::ButtonState& state_mut() { return state_->button; }
  const headless::select::SelectTriggerState& trigger_state() const { return *state_; }
  zuda::components::Interactivity& interactivity() { return state_->button.interactivity; }

  template <typename Children>
  void extend(Children&& children) {
    zuda::element::append_children(*state_mut().children, std::forward<Children>(children));
  }

  headless::button::Button render(zuda::window::Window& window, zuda::app::App& app);

 private:
  xstd::DefaultOption<headless::select::SelectTriggerState> state_;
};

inline SelectTrigger select_trigger_from_state(headless::select::SelectTriggerState state) {
  return SelectTrigger(std::move(state));
}

}  // namespace radix_themes::components::select
