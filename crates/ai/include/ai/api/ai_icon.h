#pragma once

// AiIcon: the provider layer's name for the ai icon set (ai_icons::Icon): one
// icon per provider brand, the modality icons and the reasoning levels. The
// model picker and the settings window turn a value into a drawn icon; this
// layer only says which one.

#include "ai_icons/icon.h"

namespace ai::api {

using AiIcon = ai_icons::Icon;

// The icon's name in the set: "Ai", "open-ai", "google-ai", "x-ai", "V0", …
using ai_icons::display_name;

}  // namespace ai::api
