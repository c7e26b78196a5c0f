#pragma once

// The rich text's copy actions and their keys, in the "RichText" context:
//
//   "rich_text::Copy"          cmd-c (ctrl-c here)        the selection's Markdown source
//   "rich_text::CopyRichText"  cmd-shift-c (ctrl-shift-c)  the text the selection shows
//
// They reach a rich text only while it (or something inside it) has the
// focus, which a press inside gives it. init pushes the bindings into the
// application's keymap once, at start-up.

#include <vector>

#include "zuda/action/action.h"
#include "zuda/keymap/key_binding.h"

namespace zuda::app {
class App;
}

namespace headless::rich_text {

namespace xaction {
ZUDA_ACTIONS(rich_text, Copy, CopyRichText)
}

inline constexpr std::string_view kRichTextKeyContext = "RichText";

std::vector<zuda::keymap::KeyBinding> key_bindings();

// Pushes key_bindings() into the keymap and refreshes every window.
void init(zuda::app::App& app);

}  // namespace headless::rich_text
