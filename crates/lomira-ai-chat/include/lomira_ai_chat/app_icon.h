#pragma once

// AppIcon: the application's own icon, for light and for dark backgrounds,
// served by AppAssetManager.

#include <cstdint>
#include <string>

namespace lomira_ai_chat {

enum class AppIcon : std::uint8_t { AppIconLight, AppIconDark };

// "icons/app-icon-light.svg", "icons/app-icon-dark.svg".
std::string path(AppIcon icon);

}  // namespace lomira_ai_chat
