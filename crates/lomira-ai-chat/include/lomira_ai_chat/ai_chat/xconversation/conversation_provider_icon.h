#pragma once

// The icon of a sidebar entry: the brand icon of the provider the
// conversation was recorded with (its id compared byte for byte, the first
// match in list order), else the generic "Ai" icon - also for a
// conversation with no provider or one no provider knows.

#include <optional>
#include <span>

#include "ai/provider/provider.h"
#include "xstd/shared_string.h"
#include "zuda/components/svg.h"

namespace lomira_ai_chat::ai_chat::xconversation {

zuda::components::Icon conversation_provider_icon(const std::optional<xstd::SharedString>& provider_id,
                                                  std::span<const ai::provider::Provider> providers);

}  // namespace lomira_ai_chat::ai_chat::xconversation
