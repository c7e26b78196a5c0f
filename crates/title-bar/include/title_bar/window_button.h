#pragma once

// WindowIcon: one of the window buttons a title bar draws for itself when
// the window system draws none. Each is a 35 px wide cell, as high as the
// bar, carrying its element id and the window-control area the platform
// acts on when it is pressed (the click itself is the platform's):
//
//   Minimize  "Minimize"  area Min    icon Minus
//   Restore   "Restore"   area Max    icon Copy (two stacked windows)
//   Maximize  "Maximize"  area Max    icon Square
//   Close     "Close"     area Close  icon X
//
// Hovered, close turns opaque red and the others take a faint dark wash;
// pressed, all four take the same slightly deeper wash.

#include <cstdint>
#include <string_view>

#include "geometry/pixels.h"
#include "zuda/Forward.h"
#include "zuda/components/div.h"
#include "zuda/element/stateful_element.h"
#include "zuda/style/style.h"
#include "zuda/windowing/window_control_area.h"

namespace title_bar {

inline constexpr geometry::Pixels kWindowButtonWidth{35.0f};

class WindowIcon {
 public:
  enum class Kind : std::uint8_t { Minimize, Restore, Maximize, Close };

  static constexpr std::string_view type_name = "title_bar::window_button::WindowIcon";

  explicit WindowIcon(Kind kind) : kind_(kind) {}

  Kind kind() const { return kind_; }
  std::string_view element_id() const;
  zuda::windowing::WindowControlArea control_area() const;

  zuda::element::StatefulElement<zuda::components::Div> render(zuda::window::Window& window, zuda::app::App& app) &&;

 private:
  Kind kind_;
};

// `style` with the hovered background of a `kind` button.
zuda::style::StyleRefinement refine_hover(zuda::style::StyleRefinement style, WindowIcon::Kind kind);
// `style` with the pressed background of any window button.
zuda::style::StyleRefinement refine_active(zuda::style::StyleRefinement style);

}  // namespace title_bar
