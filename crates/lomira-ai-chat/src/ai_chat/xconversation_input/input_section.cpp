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

}  // namespace lomira_ai_chat::ai_chat::xconversation_input
