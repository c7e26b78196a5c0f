#pragma once

// SettingsSidebar<Tab>: the settings window's sidebar, a view listing one
// tab button per tab over a footer line. The selected tab lives in an
// entity shared with the settings content: a click on a tab sets it (also
// when it is the selected one already) and notifies it, so both redraw.
//
//   ┌──────────────┐  250 px wide whatever the space scale, gray step 4,
//   │ General      │  1 rem padding, a 1 px border on its right; the tabs
//   │ AI Providers │  start `top_offset` down (under the pages' title bars)
//   │              │
//   │    0.10.3    │  the footer, centred, in gray step 6
//   └──────────────┘
//
// A tab is a small copyable value with equality whose text (fmt) is both
// its button's id and its label.

#include <concepts>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "geometry/length.h"
#include "geometry/pixels.h"
#include "geometry/rems.h"
#include "lomira_ui/xsettings/settings_tab_button.h"
#include "lomira_ui/xtheme/theme.h"
#include "xstd/shared_string.h"
#include "xstd/type_id.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/mouse/click_event.h"

namespace lomira_ui::xsettings {

template <typename Tab>
concept SettingsTab = std::copyable<Tab> && std::equality_comparable<Tab> && fmt::is_formattable<Tab>::value;

inline constexpr geometry::Pixels kSettingsSidebarWidth{250.0f};

template <SettingsTab Tab>
class SettingsSidebar {
 public:
  static constexpr std::string_view type_name =
      xstd::template_type_name<"lomira_ui::xsettings::settings_sidebar::SettingsSidebar", Tab>();

  SettingsSidebar(xstd::SharedString footer, std::vector<Tab> tabs, zuda::entity::Entity<Tab> selected,
                  geometry::Pixels top_offset)
      : footer_(std::move(footer)), tabs_(std::move(tabs)), selected_(std::move(selected)), top_offset_(top_offset) {}

  zuda::components::Div render(zuda::window::Window&, zuda::entity::Context<SettingsSidebar>& cx) {
    const xtheme::Theme& theme = cx.app().template global<xtheme::Theme>();
    const Tab& current = selected_.read(cx);

    zuda::components::Div tab_list;
    column(tab_list.style());
    tab_list.style().gap.width = tab_list.style().gap.height = geometry::DefiniteLength(geometry::Rems(0.5f));
    tab_list.style().flex_grow = 1.0f;
    for (const Tab& tab : tabs_) {
      const xstd::SharedString text(fmt::format("{}", tab));
      SettingsTabButton button = settings_tab_button_stateful(text).child(text);
      button.state_mut().selected = tab == current;
      tab_list.child_(std::move(button).on_click(
          [selected = selected_, tab](const zuda::mouse::ClickEvent&, zuda::window::Window&, zuda::app::App& app) {
            selected.update(app, [&](Tab& value, zuda::entity::Context<Tab>& cx) {
              value = tab;
              cx.notify();
            });
          }));
    }

    zuda::components::Div footer;
    footer.style().display = zuda::style::Display::Flex;
    footer.style().flex_direction = zuda::style::FlexDirection::Row;
    footer.style().justify_content = zuda::style::AlignContent::Center;
    footer.style().text.emplace().color = theme.muted_color_scale().scale.step(6);

    zuda::components::Div body;
    column(body.style());
    body.style().size.height = geometry::Length(geometry::relative(1.0f));
    body.style().margin.top = geometry::Length(top_offset_);

    zuda::components::Div sidebar;
    zuda::style::StyleRefinement& style = sidebar.style();
    column(style);
    style.size.width = geometry::Length(theme.space_scale().at(8) * 3);
    style.min_size.width = style.max_size.width = geometry::Length(kSettingsSidebarWidth);
    style.size.height = geometry::Length(geometry::relative(1.0f));
    const geometry::Pixels s2 = theme.space_scale().at(1);
    style.gap.width = style.gap.height = geometry::DefiniteLength(s2);
    style.border_widths.right = geometry::AbsoluteLength(geometry::px(1));
    style.border_color = theme.border_color();
    return std::move(sidebar)
        .bg(theme.sidebar_bg())
        .p_4()
        .child(std::move(body).child(std::move(tab_list)).child(std::move(footer).child(footer_)));
  }

 private:
  static void column(zuda::style::StyleRefinement& style) {
    style.display = zuda::style::Display::Flex;
    style.flex_direction = zuda::style::FlexDirection::Column;
  }

  xstd::SharedString footer_;
  std::vector<Tab> tabs_;
  zuda::entity::Entity<Tab> selected_;
  geometry::Pixels top_offset_;
};

}  // namespace lomira_ui::xsettings
