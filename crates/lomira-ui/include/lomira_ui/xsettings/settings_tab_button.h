#pragma once

// SettingsTabButton: one tab of the settings sidebar, an element over a
// ButtonState built anew every frame:
//
//   settings_tab_button_stateful("General").child("General").on_click(…)
//
// It takes every button builder (ButtonLike) and the interaction builders
// over its state. Laid out, it takes the state out (once: laying it out
// again stops with "take, backtrace=", a builder after that with "deref
// mut, backtrace="), makes it the radix skin's bare button (variant 8) with
// its label at the start, on one line, cut with "…" when it does not fit,
// and lays that out. It has no id of its own; the state's is the button's.

#include <string_view>
#include <utility>

#include "headless/button/button_component.h"
#include "headless/button/button_state.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/element/any_element.h"

namespace lomira_ui::xsettings {

class SettingsTabButton : public headless::button::ButtonComponent<SettingsTabButton> {
 public:
  static constexpr std::string_view type_name =
      "lomira_ui::xsettings::settings_tab_button::settings_tab_button::SettingsTabButton";

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::app::App& app);
};

// A tab button over the default state.
inline SettingsTabButton settings_tab_button() { return SettingsTabButton(); }
// A tab button whose box carries `id`, the tab's text.
SettingsTabButton settings_tab_button_stateful(xstd::SharedString id);

}  // namespace lomira_ui::xsettings
