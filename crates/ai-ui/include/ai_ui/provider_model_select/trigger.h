#pragma once

// The button that shows a picker's current model and opens its list: a
// kit select trigger ("ProviderModelSelectTrigger") in the accent's soft
// face with round ends, at least 12 rem wide, with the tooltip "Select
// model". With a current model it holds one row, `gap` px apart: the
// provider's icon and the model's name, cut with "…" when too long; without
// one it holds nothing but its own chrome.

#include "ai/provider/provider.h"
#include "lomira_ui/components/select.h"

namespace ai_ui::provider_model_select {

// `current`: the model the owner's thread names, none when it names none.
lomira_ui::components::SelectTrigger provider_model_select_trigger(const ai::provider::ProviderModel* current,
                                                                   float gap);

}  // namespace ai_ui::provider_model_select
