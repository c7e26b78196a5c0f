#pragma once

// WindowControls: minimise, then maximise (restore while the window is
// maximised), then close, in a row as high as the title bar, for windows
// whose system draws no buttons.

#include <string_view>

#include "zuda/Forward.h"
#include "zuda/components/div.h"
#include "zuda/element/stateful_element.h"

namespace title_bar {

class WindowControls {
 public:
  static constexpr std::string_view type_name = "title_bar::window_controls::WindowControls";

  zuda::element::StatefulElement<zuda::components::Div> render(zuda::window::Window& window, zuda::app::App& app) &&;
};

}  // namespace title_bar
