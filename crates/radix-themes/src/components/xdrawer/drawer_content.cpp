/*
 * Styles a headless drawer's panel, title and paragraph from the theme, using the panel helpers
 * for colours, text and margins. The wrapper entity shares the drawer's state and keeps its
 * dismiss subscriptions. On each render it first stores the window's size in that state, then
 * computes the panel style from it and writes the style into the wrapped drawer. Title and
 * paragraph styles are separate functions that need only the app.
 */
#include "radix_themes/components/xdrawer/drawer_content.h"

#include <utility>

#include "../panel_look.h"
#include "radix_themes/components/xdrawer/xstyle.h"
#include "zuda/app/app_templates.h"
#include "zuda/window/window.h"

namespace radix_themes::components::xdrawer {

using xtheme::Theme;

StyleRefinement DrawerSkin::refine_drawer_content_polychromy(StyleRefinement style, const Theme& theme) const {
  return panel::panel_colours(std::move(style), theme, 5);
}

StyleRefinement DrawerSkin::refine_drawer_title_geometry(StyleRefinement style, const Theme& theme) const {
  // The margin goes on first and the flex settings are added to the same style. With two children,
  // space-between puts one at each end of the title row.
  style = panel::margin_bottom(std::move(style), theme, 3);
  style.display = zuda::style::Display::Flex;
  style.flex_direction = zuda::style::FlexDirection::Row;
  style.align_items = zuda::style::AlignItems::Center;
  style.justify_content = zuda::style::AlignContent::SpaceBetween;
  return style;
}

StyleRefinement DrawerSkin::refine_drawer_title_typography(StyleRefinement style, const Theme& theme) const {
  style = panel::panel_text(std::move(style), theme, 5);
  // `text` is dereferenced without a check and relies on panel_text having filled it, so the two
  // lines must stay in this order.
  style.text->font_weight = theme.font_weights().bold;
  return style;
}

StyleRefinement drawer_panel_style(const headless::drawer::DrawerContentState& state, const Theme& theme) {
  const std::array<geometry::AbsoluteLength, 9> space = panel::space_lengths(theme);
  // The headless geometry, given the first two space steps, forms the base, and the colours are
  // laid over it.
  return DrawerSkin().refine_drawer_content_polychromy(
      headless::drawer::refine_drawer_content_geometry({}, state, space[0], space[1]), theme);
}

StyleRefinement drawer_title_style(zuda::app::App& app) {
  const Theme& theme = app.global<Theme>();
  const DrawerSkin skin;
  return skin.refine_drawer_title_typography(skin.refine_drawer_title_geometry({}, theme), theme);
}

StyleRefinement drawer_p_style(zuda::app::App& app) { return panel::margin_bottom({}, app.global<Theme>(), 4); }

DrawerContent DrawerContent::new_from_entity(zuda::entity::Entity<Wrapped> drawer,
                                             zuda::entity::Context<DrawerContent>& cx) {
  // The state and the subscriptions both need `drawer`, so they are taken before it is moved into
  // the wrapper.
  SharedDrawerContentState state = drawer.read(cx.app()).state();
  auto links = zuda::event::dismiss_subscriptions(cx.app(), cx.entity(), drawer);
  return DrawerContent({std::move(drawer), std::move(state), std::move(links)});
}

zuda::entity::Entity<DrawerContent::Wrapped> DrawerContent::render(zuda::window::Window& window,
                                                                   zuda::entity::Context<DrawerContent>& cx) {
  const Theme& theme = cx.app().global<Theme>();
  // The lambda limits the mutable borrow of the state: it is released once the style is computed,
  // before restyle is called. Without that scope the borrow would still be held while the wrapped
  // drawer is updated.
  StyleRefinement style = [&] {
    auto state = wrapper_.state()->borrow_mut();
    // Must come before the style is computed, so that the geometry works with the window's present
    // size after a resize.
    state->viewport_size = window.viewport_size();
    return drawer_panel_style(*state, theme);
  }();
  return wrapper_.restyle(cx.app(), [&](Wrapped& drawer, zuda::entity::Context<Wrapped>&) {
    drawer.set_style(std::move(style));
  });
}

zuda::entity::Entity<DrawerContent> drawer_content_entity_from_entity(
    zuda::entity::Entity<headless::drawer::DrawerContent> drawer, zuda::app::App& app) {
  return app.new_entity<DrawerContent>(
      [&](zuda::entity::Context<DrawerContent>& cx) { return DrawerContent::new_from_entity(std::move(drawer), cx); });
}

}  // namespace radix_themes::components::xdrawer
