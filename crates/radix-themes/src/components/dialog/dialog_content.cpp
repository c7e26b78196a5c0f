/*
 * Gives the behaviour-only dialog, its title and its paragraph the theme's look. The wrapper keeps
 * the headless dialog entity, its shared state and the dismiss subscriptions. A render derives the
 * panel style from that state and the global theme, writes it into the wrapped entity through
 * restyle and returns the result. The style functions start from an empty refinement, set geometry
 * or margin, then let the skin add colour or text.
 */
#include "radix_themes/components/dialog/dialog_content.h"

#include <utility>

#include "../panel_look.h"
#include "radix_themes/components/dialog/xstyle.h"
#include "zuda/app/app_templates.h"

namespace radix_themes::components::dialog {

namespace {

using xtheme::Theme;

// The radius scale as the lengths the behaviour-only geometry takes.
std::array<geometry::AbsoluteLength, 6> radius_lengths(const Theme& theme) {
  std::array<geometry::AbsoluteLength, 6> lengths;
  for (std::size_t i = 0; i < lengths.size(); ++i) lengths[i] = theme.radius_scale()[i];
  return lengths;
}

}  // namespace

StyleRefinement DialogSkin::refine_dialog_content_polychromy(StyleRefinement style, const Theme& theme) const {
  return panel::panel_colours(std::move(style), theme, 2);
}

StyleRefinement DialogSkin::refine_dialog_p_typography(StyleRefinement style, const Theme& theme) const {
  return panel::panel_text(std::move(style), theme, 2);
}

StyleRefinement DialogSkin::refine_dialog_title_typography(StyleRefinement style, const Theme& theme) const {
  style = panel::panel_text(std::move(style), theme, 5);
  // panel_text has filled the optional text part, so this dereference holds; set first, it would
  // fail on a style without text.
  style.text->font_weight = theme.font_weights().bold;
  return style;
}

StyleRefinement dialog_panel_style(const headless::dialog::DialogContentState& state, const Theme& theme) {
  // Geometry comes first; the colour step writes only background and shadow, so the sizes stay.
  return DialogSkin().refine_dialog_content_polychromy(
      headless::dialog::refine_dialog_content_geometry({}, state, panel::space_lengths(theme), radius_lengths(theme)),
      theme);
}

StyleRefinement dialog_title_style(zuda::app::App& app) {
  const Theme& theme = app.global<Theme>();
  // Steps count from 1, so 3 reads space_scale()[2].
  return DialogSkin().refine_dialog_title_typography(panel::margin_bottom({}, theme, 3), theme);
}

StyleRefinement dialog_p_style(zuda::app::App& app) {
  const Theme& theme = app.global<Theme>();
  return DialogSkin().refine_dialog_p_typography(panel::margin_bottom({}, theme, 4), theme);
}

DialogContent DialogContent::new_with_entity(zuda::entity::Entity<Wrapped> dialog,
                                             zuda::entity::Context<DialogContent>& cx) {
  SharedDialogContentState state = dialog.read(cx.app()).state();
  // Both reads of `dialog` come before the move into the wrapper below.
  auto links = zuda::event::dismiss_subscriptions(cx.app(), cx.entity(), dialog);
  return DialogContent({std::move(dialog), std::move(state), std::move(links)});
}

zuda::entity::Entity<DialogContent::Wrapped> DialogContent::render(zuda::window::Window&,
                                                                   zuda::entity::Context<DialogContent>& cx) {
  const Theme& theme = cx.app().global<Theme>();
  // The borrow is a temporary that ends with this statement, before the closure asks for the
  // mutable state.
  StyleRefinement style = dialog_panel_style(*wrapper_.state()->borrow(), theme);
  const geometry::Pixels margin = theme.space_scale()[3];
  return wrapper_.restyle(cx.app(), [&](Wrapped& dialog, zuda::entity::Context<Wrapped>&) {
    dialog.state_ref_mut()->center_margin = margin;
    dialog.set_style_(std::move(style));
  });
}

zuda::entity::Entity<DialogContent> dialog_content_entity_with_entity(
    zuda::entity::Entity<headless::dialog::DialogContent> dialog, zuda::app::App& app) {
  // The builder captures by reference and moves from `dialog`, so it is good for one call, made
  // before this function returns.
  return app.new_entity<DialogContent>(
      [&](zuda::entity::Context<DialogContent>& cx) { return DialogContent::new_with_entity(std::move(dialog), cx); });
}

}  // namespace radix_themes::components::dialog
