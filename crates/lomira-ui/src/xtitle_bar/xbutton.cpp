/*
 * Builds the title bar's buttons: xbutton gives the common bare look, and the theme and sidebar
 * buttons add an icon, a tooltip and a click handler to it. The handlers hold an entity and act on
 * it through update, so the buttons keep no state of their own and can be built anew for each
 * draw. Each handler then stops the click from travelling further.
 */
#include "lomira_ui/xtitle_bar/xbutton.h"

#include <utility>

#include "headless/tooltip/tooltip.h"
#include "tabler_icons/icon.h"
#include "tabler_icons/icon_element.h"
#include "xstd/shared_string.h"
#include "xsystem/xtheme/theme_mode.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/any_view.h"
#include "zuda/mouse/click_event.h"
#include "zuda/window/window.h"

namespace lomira_ui::xtitle_bar {
namespace {

using xsystem::xtheme::ThemeMode;

// The returned callable owns the text and makes a new tooltip entity at each call, so it can
// outlive this function and be called repeatedly.
auto text_tooltip(xstd::SharedString text) {
  return [text = std::move(text)](zuda::window::Window&, zuda::app::App& app) {
    return zuda::element::AnyView(headless::tooltip::text_tooltip_entity(text, app));
  };
}

}  // namespace

components::Button xbutton(zuda::element::ElementId id) {
  components::Button button = components::button_stateful(std::move(id));
  // The look is written straight into the button's state; callers then chain their icon, tooltip
  // and handler onto the returned button.
  headless::button::ButtonState& state = button.state_mut();
  state.button_variant = headless::button::ButtonVariant::Bare;
  state.color_variant = 2;
  state.size = 3;
  state.scaling = false;
  return button;
}

components::Button binary_theme_mode_button(zuda::entity::Entity<xtheme::ThemeState> theme_state,
                                            zuda::app::App& app) {
  const xtheme::ThemeState& state = theme_state.read(app);
  const bool dark = state.theme_mode() == ThemeMode::Dark;
  // The mode is part of the id, 1 in dark and 0 in light, so the button counts as a different
  // element once the mode flips.
  return xbutton(zuda::element::ElementId(xstd::SharedString("ThemeMode"), dark ? 1 : 0))
      .child(xtheme::ThemeState::resolve(state.app_theme_mode(), state.system_theme_mode()) == ThemeMode::Dark
                 ? tabler_icons::Icon::Moon
                 : tabler_icons::Icon::Sun)
      .tooltip(text_tooltip(dark ? xstd::SharedString("Light mode") : xstd::SharedString("Dark mode")))
      .on_click([theme_state](const zuda::mouse::ClickEvent&, zuda::window::Window&, zuda::app::App& app) {
        theme_state.update(app, [](xtheme::ThemeState& state, zuda::entity::Context<xtheme::ThemeState>& cx) {
          // This call toggles, applies and notifies by itself, so the handler adds no notification
          // of its own.
          state.change_binary_app_theme_mode(cx);
        });
        app.stop_propagation();
      });
}

components::Button sidebar_button(zuda::entity::Entity<xsidebar::SidebarAnimator> animator) {
  return xbutton(zuda::element::ElementId(xstd::SharedString("Sidebar")))
      .child(tabler_icons::Icon::LayoutSidebar)
      .tooltip(text_tooltip("Toggle sidebar"))
      .on_click([animator](const zuda::mouse::ClickEvent&, zuda::window::Window&, zuda::app::App& app) {
        animator.update(app, [](xsidebar::SidebarAnimator& animator, zuda::entity::Context<xsidebar::SidebarAnimator>& cx) {
          xsidebar::toggle_sidebar(animator, cx);
        });
        // The click has done its work here, so handlers around the button should not act on it as
        // well.
        app.stop_propagation();
      });
}

}  // namespace lomira_ui::xtitle_bar
