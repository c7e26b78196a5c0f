/*
 * Builds the two copy shortcuts, both tied to the rich text key context, and registers them
 * through init.
 */
#include "headless/rich_text/rich_text_actions.h"

#include <utility>

#include "zuda/app/app.h"

namespace headless::rich_text {

std::vector<zuda::keymap::KeyBinding> key_bindings() {
  std::vector<zuda::keymap::KeyBinding> bindings;
  bindings.emplace_back("cmd-c", xaction::Copy{}, kRichTextKeyContext);
  bindings.emplace_back("cmd-shift-c", xaction::CopyRichText{}, kRichTextKeyContext);
  return bindings;
}

// key_bindings() only builds a fresh list; the app receives it here.
void init(zuda::app::App& app) { app.add_key_bindings(key_bindings()); }

}  // namespace headless::rich_text
