#pragma once

// The prompts page's commands: create, edit and delete a stored prompt.
//
//   control                 trigger (kit button)                 opens
//   new_prompt_button       "NewPrompt": tabler SquareRoundedPlus  the create drawer
//                           tinted, tooltip "New prompt"
//   edit_prompt_button      "EditPrompt": tabler Pencil, link      the edit drawer
//                           look in the accent, tooltip "Edit"
//   delete_prompt_button    "DeletePrompt": tabler Trash, link     the delete dialog
//                           look in ruby, tooltip "Delete"
//
// The roots carry the same ids as their triggers. Drawers and the dialog
// are built anew at each opening. The drawers hold a name field and a
// 5-row content area under the title "Prompt", then "Cancel" and the
// confirm button ("Create" or "Save"); the dialog asks "Are you sure you
// want to delete the prompt?" under "Delete prompt", then "Cancel" and
// "Delete".
//
// A confirm button closes its drawer or dialog first and stores second:
// the texts go as typed (empty ones too) to xsettings::create_prompt,
// update_prompt or delete_prompt, which change the prompt list only once
// the database has answered. The page awaits each task: a failure (a
// refused statement, a prompt deleted meanwhile: "Prompt not found") is
// logged and its first line shown in the page's toaster, so nothing the
// user typed vanishes without a word.

#include <cstdint>

#include "headless/popper/popper_root.h"
#include "lomira_ai_chat/settings/prompt_store.h"
#include "lomira_ui/components/dialog_content.h"
#include "lomira_ui/components/toast.h"
#include "zuda/Forward.h"
#include "zuda/components/div.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::settings {

// What every command acts on: the shared prompt list, and the toaster its
// failures are shown in.
struct PromptLibrary {
  PromptList prompts;
  zuda::entity::Entity<lomira_ui::components::Toaster> toaster;
};

headless::popper::PopperRoot<lomira_ui::components::DrawerContent> new_prompt_button(PromptLibrary library);
headless::popper::PopperRoot<lomira_ui::components::DrawerContent> edit_prompt_button(std::int64_t prompt_id,
                                                                                      PromptLibrary library);
headless::popper::PopperRoot<lomira_ui::components::DialogContent> delete_prompt_button(std::int64_t prompt_id,
                                                                                        PromptLibrary library);

// The actions cell of a grid row: `cell` made a centred row holding the
// edit button, then the delete button, of prompt `prompt_id`.
zuda::components::Div actions_section(zuda::components::Div cell, std::int64_t prompt_id, PromptLibrary library);

zuda::entity::Entity<lomira_ui::components::DrawerContent> create_prompt_drawer_content_entity(
    PromptLibrary library, zuda::window::Window& window, zuda::app::App& app);
// With the prompt's current texts; empty fields when the list no longer
// holds it.
zuda::entity::Entity<lomira_ui::components::DrawerContent> edit_prompt_drawer_content_entity(
    std::int64_t prompt_id, PromptLibrary library, zuda::window::Window& window, zuda::app::App& app);
zuda::entity::Entity<lomira_ui::components::DialogContent> delete_prompt_dialog_content_entity(
    std::int64_t prompt_id, PromptLibrary library, zuda::app::App& app);

}  // namespace lomira_ai_chat::settings
