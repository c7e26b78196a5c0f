#pragma once

// Keys typed through the test's private X server (XTest), as a user types
// them: they reach the focused window through the platform's keyboard path.

#include <string_view>

namespace lomira_ai_chat::testing {

// Ctrl and `key` (a key sym: "q", "Return").
void type_ctrl(std::string_view key);
// `text` a key at a time: letters, digits, spaces and the punctuation of a
// plain sentence or a model name; Shift is held for capitals and "?!:".
void type_text(std::string_view text);

}  // namespace lomira_ai_chat::testing
