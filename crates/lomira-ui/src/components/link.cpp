/*
 * Styles links and form labels from the radix theme, and leaves them plain under the quillet skin.
 * A link is an ordinary box that gets a text style, a focus ring and a hover cursor; the click and
 * the focusability are the caller's to add.
 */
#include "lomira_ui/components/link.h"

#include <utility>

#include "headless/typography/typography.h"
#include "lomira_ui/components/kit_look.h"
#include "lomira_ui/xtheme/theme.h"
#include "radix_themes/components/button/xstyle.h"
#include "radix_themes/typography/inline_typography.h"
#include "radix_themes/xtheme/color_setting.h"
#include "radix_themes/xtheme/focus_ring.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/style/cursor_style.h"

namespace lomira_ui::components {

// A missing role counts as role 0, the one link() uses, so link_text_style(nullopt, app) and
// link_text_style(0, app) give the same style.
zuda::style::TextStyleRefinement link_text_style(std::optional<std::uint8_t> role, zuda::app::App& app) {
  headless::typography::LinkState link = headless::typography::LinkState::new_().set_color_variant(role.value_or(0));
  if (draws_with_quillet(app)) return {};
  return radix_themes::typography::link_text_style(std::move(link), app);
}

zuda::components::Div link_color_variant(std::uint8_t role, zuda::app::App& app) {
  zuda::components::Div box = zuda::components::div();
  box.style().text = link_text_style(role, app);
  // The ring shows only on a link made focusable.
  if (!draws_with_quillet(app)) {
    // The ring takes its colour from the same role as the text, so both change together.
    box.interactivity().focus_style = zuda::components::StyleBox(radix_themes::xtheme::refine_focused_polychromy(
        {}, std::nullopt, radix_themes::xtheme::color_variant_setting(role), app.global<radix_themes::xtheme::Theme>()));
  }
  // Set outside the skin check, so the pointing hand appears under quillet too.
  return std::move(box).hover([](zuda::style::StyleRefinement style) {
    style.mouse_cursor = zuda::style::CursorStyle::PointingHand;
    return style;
  });
}

zuda::components::Div link(zuda::app::App& app) { return link_color_variant(0, app); }

zuda::style::StyleRefinement form_label_style(const zuda::app::App& app) {
  if (draws_with_quillet(app)) return {};
  return radix_themes::components::button::form_label_style(app.global<radix_themes::xtheme::Theme>());
}

}  // namespace lomira_ui::components
