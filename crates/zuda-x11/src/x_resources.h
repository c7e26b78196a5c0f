#pragma once

// The X resources the server keeps for the session (RESOURCE_MANAGER on the
// root window), and the scale factor they give.

#include <optional>
#include <string>
#include <string_view>

namespace zuda_x11 {

class XConnection;

// The root's RESOURCE_MANAGER text; empty when there is none.
std::string resource_manager(const XConnection& connection);

// Xft.dpi / 96; 1.0 when the resources set no positive dpi.
float scale_factor_from_resources(std::string_view resources);

}  // namespace zuda_x11
