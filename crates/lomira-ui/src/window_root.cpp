/*
 * Creates the window's root entity around a view and gives everything below it a default font
 * family and text colour. Both are applied in a render callback on the root's outer box.
 */
#include "lomira_ui/window_root.h"

#include <optional>
#include <utility>

#include "lomira_ui/xtheme/theme.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"

namespace lomira_ui {

zuda::entity::Entity<zuda::components::WindowRoot> window_root_entity(xstd::SharedString font_family,
                                                                      zuda::element::AnyView view,
                                                                      zuda::window::Window& window,
                                                                      zuda::app::App& app) {
  zuda::entity::Entity<zuda::components::WindowRoot> root =
      zuda::components::window_root_entity(std::move(view), window, app);
  root.update(app, [&](zuda::components::WindowRoot& state, zuda::entity::Context<zuda::components::WindowRoot>&) {
    state.on_render([font_family = std::move(font_family)](zuda::components::Div box, zuda::window::Window&,
                                                          zuda::entity::Context<zuda::components::WindowRoot>& cx) {
      std::optional<zuda::style::TextStyleRefinement>& refinement = box.style().text;
      // An existing refinement is extended rather than replaced, so other text settings already on
      // the box survive.
      zuda::style::TextStyleRefinement& text = refinement ? *refinement : refinement.emplace();
      text.font_family = font_family;
      // The colour is looked up at each render and so follows a changed theme, whereas the font
      // family is fixed when the root is created.
      text.color = cx.app().global<xtheme::Theme>().muted_color_scale().scale.step(12);
      return box;
    });
  });
  return root;
}

}  // namespace lomira_ui
