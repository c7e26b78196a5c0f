#pragma once

// SelectTrigger: the quillet button that opens a select list, an element
// component over a SelectTriggerState (as the radix trigger). When it is
// laid out it reads the quillet Theme global, takes its state out (once: a
// second render stops with "take, backtrace=") and renders the headless
// button in the quillet button's base look (no focused or disabled look)
// with two children: a growing label area that does not cut its content
// (the trigger's own children, else its label in `muted_foreground`), then
// the lucide chevron. The lucide set has no files: drawing the chevron logs
// the missing asset and shows nothing.

#include <utility>

#include "headless/button/button.h"
#include "headless/button/button_state.h"
#include "headless/select/select_trigger.h"
#include "xstd/default_option.h"
#include "zuda/Forward.h"
#include "zuda/components/interactive.h"
#include "zuda/element/parental.h"
#include "zuda/element/state_component.h"

namespace quillet_ui::components::select {

class SelectTrigger : public zuda::element::StateComponent<SelectTrigger> {
 public:
  explicit SelectTrigger(headless::select::SelectTriggerState state) : state_(std::move(state)) {}

  headless::button::Button render(zuda::window::Window& window, zuda::app::App& app);

 private:
  xstd::DefaultOption<headless::select::SelectTriggerState> state_;
};

inline SelectTrigger select_trigger_from_state(headless::select::SelectTriggerState state) {
  return SelectTrigger(std::move(state));
}

}  // namespace quillet_ui::components::select
