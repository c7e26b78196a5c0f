#pragma once

// SettingsTitleBar: the title bar of a settings page, built anew every
// frame: the page's title in 1.125 rem medium type on one line, over gray
// step 2, with a 1 px bottom border in gray step 7 and the extra-small
// shadow, `height` high, s4 in from either side. It is a TitleBar, so it
// moves and zooms the window as every title bar does.

#include <string_view>

#include "geometry/pixels.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/element/any_element.h"

namespace lomira_ui::xsettings {

struct SettingsTitleBar {
  static constexpr std::string_view type_name = "lomira_ui::xsettings::settings_title_bar::settings_title_bar::SettingsTitleBar";

  xstd::SharedString title;
  geometry::Pixels height;

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::app::App& app) &&;
};

}  // namespace lomira_ui::xsettings
