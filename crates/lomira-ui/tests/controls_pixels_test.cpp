// The controls drawn through the offscreen renderer with the real fonts, in
// light and in dark: every radix button variant in gray, in the accent and
// disabled; the radix checkbox in its three variants, unchecked and checked,
// and disabled; the kit slider; the kit text field with text and with its
// placeholder, and the kit text area; every quillet button variant, enabled
// and disabled (the quillet theme has one mode: it stays light in dark).

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "geometry/length.h"
#include "headless/button/button_state.h"
#include "headless/checkbox/checkbox.h"
#include "lomira_ui/components/slider.h"
#include "lomira_ui/components/text_input.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/components/button/button.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_icon_assets.h"
#include "radix_themes/components/button/button.h"
#include "radix_themes/components/checkbox/checkbox.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/element/into_element.h"
#include "zuda/entity/context.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"
#include "zuda_gl/testing/gl_windows.h"
#include "zuda_gl/testing/golden.h"
#include "zuda_text/testing/test_fonts.h"

namespace lomira_ui::components {
namespace {

using headless::button::ButtonState;
using headless::button::ButtonVariant;
using headless::checkbox::CheckboxCheck;
using xsystem::xtheme::ThemeMode;
using zuda::App;
using zuda::components::Div;
using zuda::window::Window;

// The build has to define LOMIRA_UI_GOLDENS_DIR as the folder of the reference images.
const std::filesystem::path kGoldens = LOMIRA_UI_GOLDENS_DIR;

// The order is the order of the buttons in each row, and the labels are drawn on them, so a change
// to either changes the golden images.
constexpr std::pair<ButtonVariant, std::string_view> kVariants[] = {
    {ButtonVariant::LinkUnderline, "Link"}, {ButtonVariant::LinkPointer, "Pointer"},
    {ButtonVariant::LinkPlain, "Plain"},    {ButtonVariant::Raised, "Raised"},
    {ButtonVariant::Filled, "Filled"},      {ButtonVariant::Framed, "Framed"},
    {ButtonVariant::Tinted, "Tinted"},      {ButtonVariant::Outlined, "Outlined"},
    {ButtonVariant::Bare, "Bare"},
};

// A horizontal strip with 12 pixels between neighbours. FlexStart packs the children at the start,
// so spare width in the window does not spread them out.
Div row() {
  Div row = zuda::components::div().stack_h();
  row.style().gap.width = geometry::DefiniteLength(geometry::AbsoluteLength(geometry::px(12)));
  row.style().justify_content = xlayout::AlignContent::FlexStart;
  return row;
}

// Describes a button without choosing a look: the radix and quillet rows turn the same state into
// their own buttons, so a row differs from its counterpart only by the look.
ButtonState button_state(ButtonVariant variant, std::string_view label, bool disabled, std::uint8_t color_role) {
  ButtonState state;
  state.button_variant = variant;
  state.disabled = disabled;
  state.color_variant = color_role;
  state.children->push_back(zuda::element::into_any_element(xstd::SharedString(label)));
  return state;
}

// One row of every variant, in the radix or the quillet look.
template <typename Make>
Div button_row(Make make, bool disabled, std::uint8_t color_role = 2) {
  Div buttons = row();
  for (const auto& [variant, label] : kVariants) {
    // Each button gets a state of its own, which make takes by value and moves on.
    buttons.child_(make(button_state(variant, label, disabled, color_role)));
  }
  return buttons;
}

// The default color role is 2; the test also draws a row with role 0 to cover the second coloring.
Div radix_buttons(bool disabled, std::uint8_t color_role = 2) {
  return button_row(
      [](ButtonState state) { return radix_themes::components::button::button_from_state(std::move(state)); },
      disabled, color_role);
}

// There is no color role to pass here: these rows keep button_row's default of 2.
Div quillet_buttons(bool disabled) {
  return button_row(
      [](ButtonState state) { return quillet_ui::components::button::button_from_state(std::move(state)); },
      disabled);
}

// The check is set directly on the state, so a checked box needs no simulated click. The caller
// has to give each box in the window a different id.
radix_themes::components::checkbox::Checkbox checkbox(std::size_t id, std::uint8_t variant, CheckboxCheck check,
                                                      bool disabled = false) {
  auto box = radix_themes::components::checkbox::checkbox_stateful(id);
  box.state_mut().variant = variant;
  box.state_mut().check = check;
  box.state_mut().disabled = disabled;
  return box;
}

Div checkboxes() {
  Div boxes = row();
  // Ids run on through the whole row: the three variants take 1 to 6, unchecked before checked,
  // and the disabled pair takes 7 and 8.
  std::size_t id = 1;
  for (const std::uint8_t variant : {0, 1, 2}) {
    boxes.child_(checkbox(id++, variant, CheckboxCheck::Unchecked));
    boxes.child_(checkbox(id++, variant, CheckboxCheck::Checked));
  }
  // Disabled boxes are drawn in variant 1 only, once unchecked and once checked.
  boxes.child_(checkbox(id++, 1, CheckboxCheck::Unchecked, true));
  boxes.child_(checkbox(id++, 1, CheckboxCheck::Checked, true));
  return boxes;
}

// The controls that live as entities. They are made once and kept here, while the elements around
// them are built again for each draw.
struct KitInputs {
  zuda::entity::Entity<Slider> slider;
  zuda::entity::Entity<TextField> field;
  zuda::entity::Entity<TextField> empty_field;
  zuda::entity::Entity<TextArea> area;
};

// The text controls need the window to be created, so this can run only once the scenario has one.
KitInputs kit_inputs(Window& window, App& app) {
  KitInputs inputs{slider_entity(app), text_field_entity(window, app), text_field_entity(window, app),
                   text_area_entity(window, app)};
  inputs.slider.update(app, [](Slider& slider, zuda::entity::Context<Slider>& cx) { slider.set_value_(40.0f, cx); });
  inputs.field.update(app, [](TextField& field, auto& cx) { field.set_text_("Hello there", cx.app()); });
  // This field gets a placeholder and no text, since the placeholder is what the image should
  // show.
  inputs.empty_field.update(app, [](TextField& field, auto&) { field.state_ref_mut()->placeholder = "Search…"; });
  // The line break makes the area show more than one line, which sets it apart from the field.
  inputs.area.update(app, [](TextArea& area, auto& cx) { area.set_text_("Two lines\nof text", cx.app()); });
  return inputs;
}

// Fixes the width only; the height is left to the contents.
Div sized(float width, Div box) {
  box.style().size.width = geometry::Length(geometry::px(width));
  return box;
}

// A test platform with the Linux text system and GL renderers put in, so that the scenario draws
// real glyphs and pixels which can be read back. The test makes a new one for each mode, so the
// light run leaves nothing behind for the dark one.
std::shared_ptr<zuda::testing::TestPlatform> gl_platform() {
  auto platform = std::make_shared<zuda::testing::TestPlatform>();
  zuda_text::testing::use_linux_text_system(*platform);
  zuda_gl::testing::use_gl_renderers(*platform);
  return platform;
}

TEST(ControlsPixels, EveryButtonVariantAndTheOtherControlsInLightAndDark) {
  for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
    const bool dark = mode == ThemeMode::Dark;
    // The draw callback is handed over before there is a window, while kit_inputs needs that
    // window. Both sides therefore share this slot, which stays empty until the update below fills
    // it.
    auto inputs = std::make_shared<std::optional<KitInputs>>();
    zuda::testing::PointerScenario scenario(gl_platform(), [inputs](Window&, App& app) {
      // Until the slot is filled, an empty div is drawn. The check also comes before the theme is
      // read, since that global is set in the same update as the slot.
      if (!*inputs) return zuda::components::div();
      const xtheme::Theme& theme = app.global<xtheme::Theme>();
      Div root = zuda::components::div().size_full().p_4().bg(theme.content_bg());
      root.style().display = xlayout::Display::Flex;
      root.style().flex_direction = xlayout::FlexDirection::Column;
      // The root is a column, so it is the gap's height that keeps its rows 16 pixels apart.
      root.style().gap.width = root.style().gap.height =
          geometry::DefiniteLength(geometry::AbsoluteLength(geometry::px(16)));
      root.style().text.emplace().color = theme.muted_color_scale().scale.step(12);
      return std::move(root)
          .child(radix_buttons(false))
          .child(radix_buttons(false, 0))
          .child(radix_buttons(true))
          .child(checkboxes())
          .child(sized(300, zuda::components::div().child((*inputs)->slider)))
          .child(sized(300, zuda::components::div().child((*inputs)->field)))
          .child(sized(300, zuda::components::div().child((*inputs)->empty_field)))
          .child(sized(300, zuda::components::div().child((*inputs)->area)))
          .child(quillet_buttons(false))
          .child(quillet_buttons(true));
    });
    scenario.update([&](Window& window, App& app) {
      // The icon assets are in place before the first draw that contains the check marks.
      app.set_asset_manager(std::make_shared<testing::RadixIconAssets>());
      radix_themes::xtheme::Theme radix;
      // The mode is set before radix is passed on, because both the radix global and the kit theme
      // receive it: set later, it would reach neither, and the dark image would come out light.
      radix.set_theme_mode_(mode);
      app.set_global(radix);
      // The quillet theme at the density the application runs it with.
      app.set_global(quillet_ui::xtheme::Theme().set_density(0));
      // The kit theme carries a quillet theme of its own, given the same density as the global
      // one.
      app.set_global(xtheme::Theme(xtheme::ThemeVariant::Radix, radix, quillet_ui::xtheme::Theme().set_density(0)));
      *inputs = kit_inputs(window, app);
    });
    scenario.move_to(1000, 740);  // the pointer rests away from every control
    // Draws the controls for the first time, which starts the fade-in. The clock is moved by hand
    // after that, so the test does not sleep, and the second redraw shows the finished marks.
    scenario.redraw();
    // Past the check marks' fade-in.
    scenario.platform().dispatcher().advance_clock(std::chrono::milliseconds(200));
    scenario.redraw();
    // Read after the second redraw, so it holds the settled frame.
    const auto image = zuda_gl::testing::shown_image(scenario.native());
    ASSERT_TRUE(image) << image.error().report();
    // Each mode has its own golden image. A mismatch is recorded and the loop goes on, so a
    // difference in light does not hide one in dark; a failure to get the image ends the test
    // above.
    EXPECT_TRUE(zuda_gl::testing::matches_golden(
        *image, kGoldens / (dark ? "controls_dark.png" : "controls_light.png"), {.channel = 8, .pixels = 200}));
  }
}

}  // namespace
}  // namespace lomira_ui::components
