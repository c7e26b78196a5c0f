#pragma once

// The quick-prompt button of both inputs' bottom rows ("QuickPrompt", a
// bolt, "Quick prompt"): it opens a menu of the stored prompts with a
// search field on top ("Search prompts…"). The search narrows the prompts
// by a fuzzy match of their names, best first (all of them, in stored
// order, while it is empty); choosing one puts its content in the input's
// text area in place of what was there, as if typed (the text area emits
// its change). No match shows the empty state, which cannot be chosen.
//
// The menu and its search field are made when the menu opens and dropped
// when it closes, so it opens again on the full list. Both share one focus
// handle: typing filters while up, down and escape move in the menu. The
// prompts are read again at every change of the search text.

#include "headless/text_area/text_area.h"
#include "headless/popper/popper_root.h"
#include "lomira_ai_chat/xmodels/prompt.h"
#include "lomira_ui/components/menu.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"
#include "zuda/model/vec_entity.h"

namespace lomira_ai_chat::ai_chat::xconversation_input {

using QuickPromptMenu = lomira_ui::components::MenuContent<lomira_ui::components::MenuItem>;

// The root "QuickPromptButton" with its trigger, a tab stop of index 10.
headless::popper::PopperRoot<QuickPromptMenu> quick_prompt_button(
    zuda::model::VecEntity<xmodels::Prompt> prompts, zuda::Entity<headless::text_area::TextArea> text_area);

// The open menu over `prompts`, filling `text_area`.
zuda::Entity<QuickPromptMenu> quick_prompt_menu_content_entity(zuda::model::VecEntity<xmodels::Prompt> prompts,
                                                               zuda::Entity<headless::text_area::TextArea> text_area,
                                                               zuda::window::Window& window, zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::xconversation_input
