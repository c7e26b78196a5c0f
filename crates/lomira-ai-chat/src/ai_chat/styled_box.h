#pragma once

// A box of the given style, for the panels' bodies built from one
// refinement each (text refined field by field).

#include "zuda/components/div.h"
#include "zuda/style/style.h"

namespace lomira_ai_chat::ai_chat {

inline zuda::components::Div styled_box(const zuda::style::StyleRefinement& style) {
  zuda::components::Div box = zuda::components::div();
  box.refine_style_(style);
  return box;
}

}  // namespace lomira_ai_chat::ai_chat
