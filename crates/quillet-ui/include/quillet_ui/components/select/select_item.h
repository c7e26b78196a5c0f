#pragma once

// SelectItem: the quillet select item, an element component over a
// SelectItemState. When it is laid out it reads the quillet Theme global,
// takes its state out (a taken item stops the program with "deref,
// backtrace=") and renders the headless select item in the palette of the
// quillet list: `subtle_button_foreground` text, `subtle_button_hover`
// behind the highlighted item.

#include <utility>

#include "headless/select/select_item.h"
#include "xstd/default_option.h"
#include "zuda/Forward.h"
#include "zuda/element/state_component.h"

namespace quillet_ui::components::select {

class SelectItem : public zuda::element::StateComponent<SelectItem> {
 public:
  explicit SelectItem(headless::select::SelectItemState state) : state_(std::move(state)) {}

  headless::select::SelectItem render(zuda::window::Window& window, zuda::app::App& app);

 private:
  xstd::DefaultOption<headless::select::SelectItemState> state_;
};

inline SelectItem select_item_from_state(headless::select::SelectItemState state) {
  return SelectItem(std::move(state));
}

}  // namespace quillet_ui::components::select
