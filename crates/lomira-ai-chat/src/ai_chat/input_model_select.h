#pragma once

// What the two conversation inputs' model selects share: the picker's
// trigger a gap of the kit theme's second space step wide, a tab stop at
// index 10 (after the text area, before the input's buttons).

#include "ai/provider/provider.h"
#include "ai_ui/provider_model_select/trigger.h"
#include "lomira_ui/components/select.h"
#include "lomira_ui/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace lomira_ai_chat::ai_chat {

inline lomira_ui::components::SelectTrigger input_model_select_trigger(const ai::provider::ProviderModel* current,
                                                                       const zuda::App& app) {
  const float gap = app.global<lomira_ui::xtheme::Theme>().space_scale()[1].value;
  lomira_ui::components::SelectTrigger trigger = ai_ui::provider_model_select::provider_model_select_trigger(current, gap);
  zuda::components::Interactivity& interactivity = trigger.interactivity();
  interactivity.focusable = true;
  interactivity.tab_stop = true;
  interactivity.tab_index = 10;
  return trigger;
}

}  // namespace lomira_ai_chat::ai_chat
