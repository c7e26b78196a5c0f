/*
 * Two helpers for the input section: one binds the enter key to a send action within a key
 * context, the other gives the section's root its id and a clipped, absolutely positioned box.
 */
#include "lomira_ai_chat/ai_chat/xconversation_input/input_section.h"

#include <utility>

#include "zuda/app/app.h"
#include "zuda/keymap/key_binding.h"

namespace lomira_ai_chat::ai_chat::xconversation_input {

void bind_enter(zuda::action::BoxedAction send, std::string_view key_context, zuda::App& app,
                xlog::Location caller) {
  std::vector<zuda::keymap::KeyBinding> bindings;
  bindings.emplace_back("enter", std::move(send), key_context, caller);
  app.add_key_bindings(std::move(bindings));
}

zuda::element::AnyElement section_root(zuda::components::Div root, xstd::SharedString id,
                                       const zuda::style::StyleRefinement& style) {
  root.interactivity().element_id = zuda::element::ElementId(std::move(id));
  root.style().position = xlayout::Position::Absolute;
  root.style().overflow.x = root.style().overflow.y = xlayout::Overflow::Hidden;
  // Applied last, so that the caller's style can override the position and overflow set above.
  root.refine_style_(style);
  return zuda::element::into_any_element(std::move(root));
}

}  // namespace lomira_ai_chat::ai_chat::xconversation_input
