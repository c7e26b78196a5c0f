/*
 * Builds the select's list key bindings for its key context and registers them with the app.
 */
#include "headless/select/select_content.h"

namespace headless::select {

std::vector<zuda::keymap::KeyBinding> key_bindings() {
  return popper::list_key_bindings(SelectActions{}, kSelectContentKeyContext);
}

void init(zuda::app::App& app) { app.add_key_bindings(key_bindings()); }

}  // namespace headless::select
