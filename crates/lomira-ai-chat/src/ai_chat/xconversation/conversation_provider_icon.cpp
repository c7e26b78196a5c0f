/*
 * Picks the icon for a conversation's provider: that of the first provider whose id text equals
 * the given id, or the generic Ai icon when there is no id or none matches, so a removed provider
 * still yields an icon.
 */
#include "lomira_ai_chat/ai_chat/xconversation/conversation_provider_icon.h"

#include "ai_icons/icon_element.h"
#include "tabler_icons/icon_element.h"

namespace lomira_ai_chat::ai_chat::xconversation {

zuda::components::Icon conversation_provider_icon(const std::optional<xstd::SharedString>& provider_id,
                                                  std::span<const ai::provider::Provider> providers) {
  if (provider_id) {
    for (const ai::provider::Provider& provider : providers) {
      if (provider.id().view() == provider_id->view()) {
        return zuda::element::IntoElementFor<ai_icons::Icon>::into_element(provider.icon());
      }
    }
  }
  return zuda::element::IntoElementFor<tabler_icons::Icon>::into_element(tabler_icons::Icon::Ai);
}

}  // namespace lomira_ai_chat::ai_chat::xconversation
