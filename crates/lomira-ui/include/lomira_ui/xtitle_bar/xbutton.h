#pragma once

// The chat window's title-bar buttons: small square ghost buttons in the
// gray role, size 3, compact spacing.
//
//   xbutton("NewConversation").child(tabler_icons::Icon::Plus).on_click(…)
//
// The light/dark toggle and the sidebar toggle come ready: each stops the
// click there, so the bar's own handlers (a double click zooms the window)
// never see it.

#include "lomira_ui/components/button.h"
#include "lomira_ui/xsidebar/sidebar_animator.h"
#include "lomira_ui/xtheme/theme_state.h"
#include "zuda/Forward.h"
#include "zuda/element/element_id.h"
#include "zuda/entity/entity.h"

namespace lomira_ui::xtitle_bar {

// A title-bar button with `id`; the caller adds its icon, tooltip and click.
components::Button xbutton(zuda::element::ElementId id);

// Sun while the interface is light, Moon while it is dark (under System,
// as the system is); its tooltip names the mode a click switches to, and a
// click chooses that mode (ThemeState::change_binary_app_theme_mode). Its
// id is "ThemeMode" with 1 while dark, else 0.
components::Button binary_theme_mode_button(zuda::entity::Entity<xtheme::ThemeState> theme_state,
                                            zuda::app::App& app);

// "Sidebar": opens or closes the sidebar (xsidebar::toggle_sidebar).
components::Button sidebar_button(zuda::entity::Entity<xsidebar::SidebarAnimator> animator);

}  // namespace lomira_ui::xtitle_bar
