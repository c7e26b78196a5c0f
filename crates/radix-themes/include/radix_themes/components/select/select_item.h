#pragma once

// SelectItem: the radix select item, an element component over a
// SelectItemState. When it is laid out it reads the radix Theme global,
// takes its state out (a taken item stops the program with "deref,
// backtrace=") and renders the headless select item with the radix row and
// text, the disabled text and the focused look of its variant
// (menu/xstyle.h).
//
// An item with children gets a square slot in front of them, s4 wide at
// size 0 and s5 above on the theme's space scale, which holds the check
// mark only on the chosen item: every row of a list lines its label up
// whether it is chosen or not. An item without children gets no slot.

#include <utility>

#include "headless/select/select_item.h"
#include "xstd/default_option.h"
#include "zuda/Forward.h"
#include "zuda/components/interactive.h"
#include "zuda/element/state_component.h"

namespace radix_themes::components::select {

class SelectItem : public zuda::element::StateComponent<SelectItem>,
                   public headless::select::SelectItemLike<SelectItem>,
                   public zuda::components::Interactive<SelectItem> {
 public:
  SelectItem() = default;
  explicit SelectItem(headless::select::SelectItemState state) : state_(std::move(state)) {}

  const headless::select::SelectItemState& state() const { return *state_; }
  headless::select::SelectItemState& state_mut() { return *state_; }
  zuda::components::Interactivity& interactivity() { return state_->interactivity; }

  headless::select::SelectItem render(zuda::window::Window& window, zuda::app::App& app);

 private:
  xstd::DefaultOption<headless::select::SelectItemState> state_;
};

inline SelectItem select_item_from_state(headless::select::SelectItemState state) {
  return SelectItem(std::move(state));
}

}  // namespace radix_themes::components::select
