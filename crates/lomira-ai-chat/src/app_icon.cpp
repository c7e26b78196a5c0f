/*
 * Turns an icon choice into the path of its SVG; a value outside both cases gives an empty string.
 */
#include "lomira_ai_chat/app_icon.h"

namespace lomira_ai_chat {

std::string path(AppIcon icon) {
  switch (icon) {
    case AppIcon::AppIconLight:
      return "icons/app-icon-light.svg";
    case AppIcon::AppIconDark:
      return "icons/app-icon-dark.svg";
  }
  return {};
}

}  // namespace lomira_ai_chat
