#include "headless/select/select_content.h"

namespace headless::select {

std::vector<zuda::keymap::KeyBinding> key_bindings() {
  std::vector<zuda::keymap::KeyBinding> bindings;
  bindings.emplace_back("up", xaction::SelectPrevious{}, kSelectContentKeyContext);
  bindings.emplace_back("down", xaction::SelectNext{}, kSelectContentKeyContext);
  bindings.emplace_back("escape", xaction::Cancel{}, kSelectContentKeyContext);
  bindings.emplace_back("enter", xaction::Confirm{}, kSelectContentKeyContext);
  return bindings;
}

void init(zuda::app::App& app) { app.add_key_bindings(key_bindings()); }

}  // namespace headless::select
