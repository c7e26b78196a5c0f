/*
 * Styles a headless toast from the theme and gives it its message and close button. The wrapper
 * entity shares the toast's state and keeps its dismiss subscriptions. On each render it reads the
 * message and icon from the state, builds the button and the style, and only then updates the
 * wrapped toast with all three. What is needed from the state is copied out first, so no borrow is
 * open during that update.
 */
#include "radix_themes/components/xtoaster/toast.h"

#include <optional>
#include <utility>

#include "geometry/pixels.h"
#include "geometry/rems.h"
#include "radix_themes/components/button/button.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/svg.h"
#include "zuda/element/any_element.h"
#include "zuda/style/background.h"

namespace radix_themes::components::xtoaster {

namespace {

using xtheme::Theme;

// The radix button "CloseButton", holding the close icon when there is one.
zuda::element::AnyElement close_button(const SharedToastState& state) {
  button::Button button = button::button_stateful(xstd::SharedString("CloseButton"));
  // Copies the icon out of the state, so moving it into the button leaves the state's own icon in
  // place for the next render. Without an icon the button is still made, just with no child.
  std::optional<zuda::components::Icon> icon = state->borrow()->close_icon;
  if (icon) button.child_(std::move(*icon));
  return zuda::element::into_any_element(std::move(button));
}

}  // namespace

StyleRefinement ToastSkin::refine_toast_geometry(StyleRefinement style, const SharedToastState&,
                                                 const Theme& theme) const {
  // Uses the fourth entry of the radius scale directly; the theme's radius setting plays no part
  // here.
  style.corner_radii = geometry::CornersRefinement<geometry::AbsoluteLength>::all(theme.radius_scale()[3]);
  // The width and padding are in rems and so scale with the root font size. At 16 pixels per rem
  // the toast is 320 wide, with 8 above and below and 16 at each side.
  style.size.width = geometry::Length(geometry::Rems(20.0f));
  style.padding.top = geometry::DefiniteLength(geometry::Rems(0.5f));
  style.padding.bottom = geometry::DefiniteLength(geometry::Rems(0.5f));
  style.padding.left = geometry::DefiniteLength(geometry::Rems(1.0f));
  style.padding.right = geometry::DefiniteLength(geometry::Rems(1.0f));
  return style;
}

StyleRefinement ToastSkin::refine_toast_polychromy(StyleRefinement style, const SharedToastState&,
                                                   const Theme& theme) const {
  style.border_widths = geometry::EdgesRefinement<geometry::AbsoluteLength>::all(geometry::px(1.0f));
  // The solid panel colour is used, with level 3 of the theme's shadows to lift the toast off the
  // content.
  style.background = zuda::style::Background(theme.theme_polychromy().color_panel_solid());
  style.box_shadow = theme.theme_polychromy().shadow().level(3);
  return style;
}

StyleRefinement toast_style(const SharedToastState& state, const Theme& theme) {
  const ToastSkin skin;
  // The two steps set different fields, so neither overrides the other. The state is passed
  // through although neither uses it.
  return skin.refine_toast_polychromy(skin.refine_toast_geometry({}, state, theme), state, theme);
}

Toast Toast::new_from_entity(zuda::entity::Entity<Wrapped> toast, zuda::entity::Context<Toast>& cx) {
  // State and subscriptions are taken while `toast` is still valid, as the return moves it.
  SharedToastState state = toast.read(cx.app()).state();
  auto links = zuda::event::dismiss_subscriptions(cx.app(), cx.entity(), toast);
  return Toast({std::move(toast), std::move(state), std::move(links)});
}

zuda::entity::Entity<Toast::Wrapped> Toast::render(zuda::window::Window&, zuda::entity::Context<Toast>& cx) {
  // The copy lets the borrow end here, before the callback below asks for mutable access to the
  // toast's state.
  const xstd::SharedString message = wrapper_.state()->borrow()->message;
  zuda::element::AnyElement button = close_button(wrapper_.state());
  StyleRefinement style = toast_style(wrapper_.state(), cx.app().global<Theme>());
  return wrapper_.restyle(cx.app(), [&](Wrapped& toast, zuda::entity::Context<Wrapped>&) {
    toast.set_style_(std::move(style));
    toast.child_(message);
    // The button lives in the toast's state rather than among its children, and each render
    // replaces it with a new one.
    toast.state_ref_mut()->close_button = std::move(button);
  });
}

zuda::entity::Entity<Toast> toast_entity_from_entity(zuda::entity::Entity<headless::toaster::Toast> toast,
                                                     zuda::app::App& app) {
  return app.new_entity<Toast>(
      [&](zuda::entity::Context<Toast>& cx) { return Toast::new_from_entity(std::move(toast), cx); });
}

}  // namespace radix_themes::components::xtoaster
