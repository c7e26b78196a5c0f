#pragma once

// The controls of the thread settings drawers, shared by both drawers: what
// differs between a stored and a transient thread is EditedThread's.
//
// Made once per opening (the inputs keep their text and caret, the sliders
// their thumb, while the drawer is open):
//   the system prompt area, the output token limit field, then the four
//   sliders in the drawers' order.
// Built on every draw from the thread's values at that moment:
//   the three selects (model, reasoning effort, message context limit), each
//   of which makes its option list only when it opens, and the rows around
//   the inputs and sliders.
//
// Every row is a drawer paragraph holding a column: a form label, then the
// control.

#include <array>

#include "ai_chat/xthread/edit_thread/edited_thread.h"
#include "lomira_ai_chat/ai_chat/xthread/edit_thread/setting_values.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ui/components/slider.h"
#include "lomira_ui/components/text_input.h"
#include "zuda/Forward.h"
#include "zuda/components/div.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::ai_chat::xthread::edit_thread {

struct DrawerControls {
  zuda::Entity<lomira_ui::components::TextArea> system_prompt;
  zuda::Entity<lomira_ui::components::TextField> output_token_limit;
  // In kSamplingSettings' order.
  std::array<zuda::Entity<lomira_ui::components::Slider>, 4> sliders;

  // The controls of one opening, set from the thread, their changes going
  // where `edited` sends them.
  static DrawerControls new_(const EditedThread& edited, zuda::Window& window, zuda::App& app);
};

// The application's model picker ("Model"), listing the application
// state's models; a choice goes to EditedThread::choose_provider_model.
zuda::components::Div model_select(const EditedThread& edited, const zuda::Entity<chat_app::AppState>& app_state,
                                   zuda::App& app);

zuda::components::Div reasoning_effort_select(const EditedThread& edited, const zuda::Entity<chat_app::AppState>& app_state,
                                              zuda::App& app);

zuda::components::Div message_context_select(const EditedThread& edited, zuda::App& app);

zuda::components::Div output_token_limit_row(const zuda::Entity<lomira_ui::components::TextField>& field,
                                             zuda::App& app);

zuda::components::Div system_prompt_row(const zuda::Entity<lomira_ui::components::TextArea>& area, zuda::App& app);

// The slider with its label (the setting's value now) and its end labels.
zuda::components::Div sampling_row(SamplingSetting setting, std::optional<double> value,
                                   const zuda::Entity<lomira_ui::components::Slider>& slider, zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::xthread::edit_thread
