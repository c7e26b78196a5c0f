// The kit's tooltip chrome, links, form labels and the pieces of its
// floating lists.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <variant>

#include "geometry/absolute_length.h"
#include "geometry/definite_length.h"
#include "geometry/length.h"
#include "geometry/rems.h"
#include "headless/tooltip/tooltip.h"
#include "headless/xinit/init.h"
#include "lomira_ui/components/link.h"
#include "lomira_ui/components/popper_list.h"
#include "lomira_ui/components/tooltip.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "xsystem/xtheme/theme_mode.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/style/cursor_style.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace lomira_ui::components::kit_tooltip_link_tests {
namespace {

using color::Hsla;
using radix_themes::xtheme::Radius;
using zuda::app::App;
using zuda::style::StyleRefinement;
using zuda::window::Window;

// A window whose App has the behaviour-only start-up and the three themes.
struct KitWindow {
  explicit KitWindow(xtheme::ThemeVariant variant = xtheme::ThemeVariant::Radix,
                     radix_themes::xtheme::Theme radix = radix_themes::xtheme::Theme())
      : scenario(
            std::make_shared<zuda::testing::TestPlatform>(),
            [](Window&, App&) { return zuda::testing::sized_box(10, 10); }, zuda::testing::ScenarioRoot::View,
            [variant, radix](App& app) {
              headless::xinit::init(app);
              // The radix theme goes in twice, alone here and inside the kit's theme below. gray()
              // reads this one, and the dark-mode step of the tooltip test changes this one
              // through global_mut.
              app.set_global(radix);
              app.set_global(xtheme::Theme(variant, radix, quillet_ui::xtheme::Theme()));
            }) {}

  // Builds the tooltip element anew on each call from the global current at that moment. A style
  // taken earlier does not follow a later start-up or theme change, so tests call this again after
  // one.
  StyleRefinement chrome() {
    return scenario.update([](Window& window, App& app) {
      // The lambda returns by value, so the style is copied out and does not depend on the
      // element's lifetime.
      return app.global<headless::tooltip::TooltipElements>().tooltip_element(window, app).style();
    });
  }
  // Runs f inside the scenario's update and hands back its result. The inner lambda deduces a
  // value type, so a reference returned by f is copied; f may also return nothing.
  template <typename F>
  auto with_app(F f) {
    return scenario.update([&](Window&, App& app) { return f(app); });
  }
  // Reads the radix global at the time of the call, so the same step gives another colour once the
  // mode has changed.
  radix_themes::xtheme::Color gray() {
    return with_app([](App& app) {
      return app.global<radix_themes::xtheme::Theme>().theme_polychromy().muted_color();
    });
  }

  zuda::testing::PointerScenario scenario;
};

TEST(KitTooltip, TheKitsChromeReplacesTheWhiteOneInvertsInDarkModeAndTakesTheThemesCorners) {
  KitWindow w;
  // This has to come before tooltip::xinit::init, which swaps the element that chrome() builds.
  EXPECT_EQ(w.chrome().background, zuda::style::Background(color::white())) << "before the kit's start-up";

  w.with_app([](App& app) { tooltip::xinit::init(app); });
  StyleRefinement chrome = w.chrome();
  EXPECT_EQ(chrome.background, zuda::style::Background(w.gray().scale.step(12)));
  EXPECT_EQ(chrome.text->color, w.gray().scale.step(1));
  EXPECT_EQ(chrome.corner_radii.top_left, geometry::AbsoluteLength(geometry::px(4)));
  EXPECT_EQ(chrome.text->font_size, geometry::AbsoluteLength(geometry::Rems(0.875f))) << "the behaviour-only chrome below";

  // Kept now because gray() gives the dark scale after the switch.
  const Hsla light_12 = w.gray().scale.step(12);
  // The kit's start-up is not run again: the chrome already registered must pick up the new mode
  // when it is next built.
  w.with_app([](App& app) {
    app.global_mut<radix_themes::xtheme::Theme>().set_theme_mode_(xsystem::xtheme::ThemeMode::Dark);
  });
  chrome = w.chrome();
  EXPECT_EQ(chrome.background, zuda::style::Background(w.gray().scale.step(12)));
  // The equality above compares two values that follow the theme together, so it would hold even
  // if the mode changed nothing. Comparing lightness with the saved light step shows the
  // inversion. std::get throws if the background is not a plain colour.
  EXPECT_GT(std::get<Hsla>(chrome.background->kind()).l, light_12.l) << "a light box on the dark page";

  KitWindow pill(xtheme::ThemeVariant::Radix, radix_themes::xtheme::Theme().set_radius(Radius::full()));
  pill.with_app([](App& app) { tooltip::xinit::init(app); });
  // A full radius is the largest float, whatever the size of the box, where the default theme gave
  // 4 px.
  EXPECT_EQ(pill.chrome().corner_radii.bottom_right,
            geometry::AbsoluteLength(geometry::px(std::numeric_limits<float>::max())));
}

TEST(KitLink, AccentByDefaultARoleOnRequestAndOnlyTheCursorOnHover) {
  KitWindow w;
  auto [plain, ruby, gray_role, accent_a11, ruby_a11, gray_a11] = w.with_app([](App& app) {
    const radix_themes::xtheme::ThemePolychromy& colours = app.global<radix_themes::xtheme::Theme>().theme_polychromy();
    // The order must match the names bound above. The expectations below tie 4 to ruby and 2 to
    // the muted gray, both at step 11 of the alpha scale.
    return std::tuple(link(app), link_color_variant(4, app), link_text_style(2, app),
                      colours.color_scale(radix_themes::xtheme::ColorVariant::Accent).alpha_scale.step(11),
                      colours.color_scale(radix_themes::xtheme::ColorVariant::Ruby).alpha_scale.step(11),
                      colours.muted_color().alpha_scale.step(11));
  });
  zuda::components::Div& link_box = plain;
  EXPECT_EQ(link_box.style().text->color, accent_a11) << "a fresh link state is gray; the kit's link is the accent";
  EXPECT_TRUE(link_box.style().text->underline.has_value());
  zuda::components::Div& ruby_box = ruby;
  EXPECT_EQ(ruby_box.style().text->color, ruby_a11);
  EXPECT_EQ(gray_role.color, gray_a11);

  StyleRefinement hover_only;
  hover_only.mouse_cursor = zuda::style::CursorStyle::PointingHand;
  // Stops the test here if there is no hover style, since the next check dereferences it.
  ASSERT_TRUE(link_box.interactivity().hover_style);
  // Comparing the whole refinement, not just its cursor, also fails if hovering sets a colour or
  // an underline.
  EXPECT_EQ(*link_box.interactivity().hover_style, hover_only);
}

TEST(KitFormLabel, RadixPadsAndSetsTheLabelTextQuilletLeavesEverythingUnset) {
  KitWindow radix;
  const StyleRefinement label = radix.with_app([](App& app) { return form_label_style(app); });
  EXPECT_EQ(label.padding.bottom, geometry::DefiniteLength(geometry::AbsoluteLength(geometry::px(8))));
  EXPECT_EQ(label.text->font_size, geometry::AbsoluteLength(geometry::px(16)));

  KitWindow quillet(xtheme::ThemeVariant::Quillet);
  // Equal to a default refinement means the fields are unset, not zero, so the label adds nothing
  // to what surrounds it.
  EXPECT_EQ(quillet.with_app([](App& app) { return form_label_style(app); }), StyleRefinement());
  EXPECT_EQ(quillet.with_app([](App& app) { return link_text_style(std::nullopt, app); }),
            zuda::style::TextStyleRefinement());
}

TEST(KitPopperList, TheTopSectionAndTheEmptyListsInbox) {
  KitWindow w;
  const StyleRefinement top = w.with_app([](App& app) { return render_top_section(app).style(); });
  EXPECT_EQ(top.border_widths.bottom, geometry::AbsoluteLength(geometry::px(1)));
  EXPECT_EQ(top.border_color, w.gray().scale.step(7));
  EXPECT_EQ(top.padding.left, geometry::DefiniteLength(geometry::AbsoluteLength(geometry::px(12))));
  // With no shrink, the section keeps its height when a flex column runs short of room.
  EXPECT_EQ(top.flex_shrink, 0.0f);

  // Needs no App, and the refinement passed is empty, so the values below are the function's own.
  zuda::components::Div empty = render_empty_popper_content(StyleRefinement());
  EXPECT_EQ(empty.style().opacity, 0.5f);
  // At a 16 px rem this is a box at least 192 px wide, free to grow, and 128 px high.
  EXPECT_EQ(empty.style().min_size.width, geometry::Length(geometry::AbsoluteLength(geometry::Rems(12.0f))));
  EXPECT_EQ(empty.style().size.height, geometry::Length(geometry::AbsoluteLength(geometry::Rems(8.0f))));
}

TEST(KitTooltipDeath, TheChromeStopsUnderQuillet) {
  // The block runs in a child process, so the window is made inside it and the abort leaves the
  // other tests running. The text must appear in the child's error output.
  EXPECT_DEATH(
      {
        KitWindow w(xtheme::ThemeVariant::Quillet);
        w.with_app([](App& app) { tooltip::xinit::init(app); });
        (void)w.chrome();
      },
      "not yet implemented");
}

}  // namespace
}  // namespace lomira_ui::components::kit_tooltip_link_tests
