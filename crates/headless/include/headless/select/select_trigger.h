#pragma once

// SelectTriggerState: what the button that opens a select list carries, a
// button's state and the current choice's label. The skins' triggers hold
// it and draw a button whose children are a label area (the button's own
// children, else the label) and a chevron.

#include <optional>

#include "headless/button/button_state.h"
#include "xstd/shared_string.h"

namespace headless::select {

struct SelectTriggerState {
  button::ButtonState button;
  std::optional<xstd::SharedString> label;
};

}  // namespace headless::select
