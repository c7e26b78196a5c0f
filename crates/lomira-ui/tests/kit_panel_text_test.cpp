// The text styles of dialog and drawer bodies: the radix skin's values, and
// empty refinements under the quillet skin.

#include <gtest/gtest.h>

#include <functional>

#include "geometry/pixels.h"
#include "lomira_ui/components/dialog_content.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"

namespace lomira_ui::components::kit_panel_text_test {
namespace {

using geometry::px;
using zuda::style::StyleRefinement;

// A refinement with a bottom margin of `margin` px and, when `font` is
// given, text of `font` px on `line` px in gray 12 at `weight`.
StyleRefinement expected_text(const radix_themes::xtheme::Theme& theme, float margin, std::optional<float> font = {},
                              float line = 0, std::optional<float> weight = {}) {
  // Whole refinements are compared, so a field that the style leaves unset must stay unset here
  // too.
  StyleRefinement style;
  style.margin.bottom = geometry::Length(px(margin));
  // Without a font the text part stays absent, as for the drawer paragraph, which sets just a
  // margin of 16. `line` and `weight` are then ignored.
  if (font) {
    // The text part is optional and has to exist before its fields can be written.
    style.text.emplace();
    style.text->font_size = geometry::AbsoluteLength(px(*font));
    style.text->line_height = geometry::DefiniteLength(geometry::AbsoluteLength(px(line)));
    style.text->color = theme.theme_polychromy().muted_color().scale.step(12);
    // A missing weight leaves the field unset, which differs from giving a normal weight; the
    // dialog paragraph relies on this.
    if (weight) style.text->font_weight = zuda::font::FontWeight{*weight};
  }
  return style;
}

TEST(KitPanelText, TheRadixStylesAndEmptyOnesUnderQuillet) {
  // The expected colours come from this default theme, so they match only while the app below is
  // given a default theme as well.
  const radix_themes::xtheme::Theme radix;
  // The same text as the dialog title, plus a row that pushes the title and its close button to
  // opposite ends.
  StyleRefinement drawer_title = expected_text(radix, 12, 20, 28, 700);
  drawer_title.display = zuda::style::Display::Flex;
  drawer_title.flex_direction = zuda::style::FlexDirection::Row;
  drawer_title.align_items = zuda::style::AlignItems::Center;
  drawer_title.justify_content = zuda::style::AlignContent::SpaceBetween;
  const struct {
    const char* name;
    std::function<StyleRefinement(zuda::app::App&)> style;
    StyleRefinement radix;
  } rows[] = {
      {"dialog title", dialog_title_style, expected_text(radix, 12, 20, 28, 700)},
      {"dialog paragraph", dialog_p_style, expected_text(radix, 16, 14, 20)},
      {"drawer title", drawer_title_style, drawer_title},
      {"drawer paragraph", drawer_p_style, expected_text(radix, 16)},
  };
  for (const auto variant : {xtheme::ThemeVariant::Radix, xtheme::ThemeVariant::Quillet}) {
    // A new app for each variant, so no global of the first run is left over for the second.
    zuda::app::AppManager manager;
    zuda::app::App& app = manager.app();
    app.set_global(radix_themes::xtheme::Theme());
    app.set_global(xtheme::Theme(variant, radix_themes::xtheme::Theme(), quillet_ui::xtheme::Theme()));
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      // Under quillet even one set field would make the comparison fail.
      EXPECT_EQ(row.style(app), variant == xtheme::ThemeVariant::Radix ? row.radix : StyleRefinement());
    }
  }
}

}  // namespace
}  // namespace lomira_ui::components::kit_panel_text_test
