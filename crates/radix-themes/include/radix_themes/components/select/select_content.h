#pragma once

// SelectContent<T>: the radix skin entity of a headless select list over
// items of type T. At every render it writes the radix panel, top-section
// and separator styles (menu/xstyle.h) for the list's size into the list
// and stands the list in its place; the list's first DismissEvent is
// emitted again by the skin, the skin's first DismissCompletedEvent by the
// list (headless/skin/list_skin.h).

#include <string_view>

#include "headless/select/select_content.h"
#include "headless/skin/list_skin.h"
#include "radix_themes/components/menu/xstyle.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/entity/entity.h"

namespace radix_themes::components::select {

struct SelectContentLook {
  static constexpr std::string_view type_name = "radix_themes::components::select::select_content::SelectContent";
  using Theme = xtheme::Theme;
  static headless::skin::ListStyles styles(headless::select::SelectSize size, const Theme& theme) {
    return menu::list_styles(size, theme);
  }
};

template <typename T>
using SelectContent = headless::skin::ListSkin<headless::select::SelectContent<T>, SelectContentLook>;

template <typename T>
zuda::entity::Entity<SelectContent<T>> select_content_entity_from_entity(
    zuda::entity::Entity<headless::select::SelectContent<T>> content, zuda::app::App& app) {
  return headless::skin::list_skin_entity_from_entity<SelectContent<T>>(std::move(content), app);
}

}  // namespace radix_themes::components::select
