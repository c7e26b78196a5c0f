// The radix look of the text field and text area: the variant table in both
// modes, text and placeholder colours, the six styles of a frame, corners,
// and the skin entities that push them every render and relay the inputs'
// events.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "color/hsla.h"
#include "color/rgba.h"
#include "geometry/length.h"
#include "headless/text_area/text_area.h"
#include "headless/text_field/text_field.h"
#include "headless/text_input/text_input_state.h"
#include "radix_themes/components/text_area/text_area.h"
#include "radix_themes/components/text_field/text_field.h"
#include "radix_themes/components/text_field/xstyle.h"
#include "radix_themes/xtheme/shadow.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/element/any_view_element.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace radix_themes::components::text_field {
namespace {

using color::Hsla;
using geometry::px;
using headless::text_input::SharedTextInputState;
using headless::text_input::TextInputEvent;
using xsystem::xtheme::ThemeMode;
using xtheme::Theme;
using zuda::app::App;
using zuda::entity::Entity;
using zuda::style::StyleRefinement;
using zuda::window::Window;

// Style lengths are held as AbsoluteLength, so a bare px value is wrapped here before it is
// compared with one.
geometry::AbsoluteLength px_length(float pixels) { return geometry::AbsoluteLength(px(pixels)); }

// This returns a reference into the theme's own polychromy, so the theme passed in must outlive
// every use of the result; a temporary Theme works only within the same full expression.
const xtheme::Color& gray(const Theme& theme) { return theme.theme_polychromy().muted_color(); }
// Indigo is looked up by name, not through the accent role, so the expectations built on it hold
// only while a fresh theme's accent is Indigo.
const xtheme::Color& indigo(const Theme& theme) {
  return theme.theme_polychromy().record(xtheme::AccentColor::Indigo);
}

Theme theme_in(ThemeMode mode) {
  Theme theme;
  theme.set_theme_mode_(mode);
  return theme;
}

// A window whose app has the radix theme; what it draws is set per test.
struct SkinWindow {
  // The root builder reads this on each draw, so a test sets it first and then asks for a redraw;
  // while it is empty only the bare box is drawn. It is declared before the scenario so that it
  // already exists if the builder runs while the scenario is being constructed.
  std::optional<zuda::element::AnyView> shown;
  // The builder captures `this`, so a SkinWindow must stay where it was constructed. The last
  // argument installs the Theme global that the skins read when they render.
  zuda::testing::PointerScenario scenario{
      std::make_shared<zuda::testing::TestPlatform>(),
      [this](Window&, App&) {
        zuda::components::Div root = zuda::testing::sized_box(400, 300);
        if (shown) root = std::move(root).child(zuda::testing::sized_box(300, 40).child(*shown));
        return root;
      },
      zuda::testing::ScenarioRoot::View, [](App& app) { app.set_global(Theme()); }};

  // The result is returned by value because of the plain `auto`: a reference that `f` returns into
  // the app or window is copied before the update ends.
  template <typename F>
  auto in_window(F&& f) {
    return scenario.update([&](Window& window, App& app) { return f(window, app); });
  }
  SharedTextInputState new_state() {
    return in_window([](Window& window, App& app) { return headless::text_input::new_text_input_state(window, app); });
  }
};

// One state serves all eight combinations and only its variant is rewritten. Each refinement
// starts from an empty style, so a field that the variant does not touch shows up as nullopt
// instead of a leftover from the row before.
TEST(RadixTextInput, VariantTableInBothModes) {
  SkinWindow w;
  const SharedTextInputState state = w.new_state();
  const struct {
    std::uint8_t variant;
    bool surface;
    bool border;
    bool shadow;
    bool tint;
  } rows[] = {
      {0, true, false, true, false},
      {1, true, true, false, false},
      {2, false, false, false, true},
      {3, false, false, false, false},
  };
  for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
    const Theme theme = theme_in(mode);
    // Both surfaces are translucent: black at 0x40 / 255, about 25 %, in dark mode and white at
    // 0xd9 / 255, about 85 %, in light mode.
    const Hsla surface = Hsla::from(mode == ThemeMode::Dark ? color::rgba_hex(0x00000040) : color::rgba_hex(0xffffffd9));
    for (const auto& row : rows) {
      // The mutable borrow is a temporary that ends with this statement, so it is released before
      // the skin is handed the same state on the next line.
      state->borrow_mut()->variant = row.variant;
      const StyleRefinement style = TextInputSkin{}.refine_text_field_polychromy({}, state, theme);
      const std::string name = std::string(mode == ThemeMode::Dark ? "dark " : "light ") + std::to_string(row.variant);
      // No row has both surface and tint, so the two assignments below never compete. Variant 3
      // has neither and expects the background to stay unset, which is not the same as a
      // transparent one.
      std::optional<zuda::style::Background> background;
      if (row.surface) background = surface;
      if (row.tint) background = indigo(theme).alpha_scale.step(3);
      EXPECT_EQ(style.background, background) << name;
      EXPECT_EQ(style.border_color, row.border ? std::optional(gray(theme).alpha_scale.step(7)) : std::nullopt) << name;
      EXPECT_EQ(style.border_widths.top, row.border ? std::optional(px_length(1)) : std::nullopt) << name;
      EXPECT_EQ(style.box_shadow, row.shadow ? std::optional(theme.theme_polychromy().shadow().level(1)) : std::nullopt)
          << name;
    }
  }
}

// The loop leaves the state at variant 2, and the checks after it depend on that: they show that
// the disabled and masked styles take gray steps even when the base text is indigo.
TEST(RadixTextInput, TextPlaceholderAndStateStyles) {
  SkinWindow w;
  const SharedTextInputState state = w.new_state();
  const Theme theme;
  for (const std::uint8_t variant : {1, 2}) {
    state->borrow_mut()->variant = variant;
    const TextInputStyles styles = text_input_styles(InputShape::Field, state, theme);
    // Variant 1 takes its text from the muted gray and variant 2 from the accent, both at step 12
    // of the opaque scale. The placeholder is that same colour with its alpha replaced by 0.6.
    const Hsla text = (variant == 2 ? indigo(theme) : gray(theme)).scale.step(12);
    EXPECT_EQ(styles.base.text->color, text) << int(variant);
    EXPECT_EQ(styles.placeholder.text->color, text.set_alpha(0.6f)) << int(variant) << ": the tint keeps alpha 0.6";
  }
  const TextInputStyles styles = text_input_styles(InputShape::Field, state, theme);
  EXPECT_EQ(styles.disabled.background, zuda::style::Background(gray(theme).alpha_scale.step(3)));
  EXPECT_EQ(styles.disabled.text->color, gray(theme).alpha_scale.step(6));
  EXPECT_EQ(styles.masked.background, zuda::style::Background(gray(theme).alpha_scale.step(3)));
  EXPECT_EQ(styles.masked.text->color, gray(theme).alpha_scale.step(9));
  EXPECT_EQ(styles.focused.outline_color, gray(theme).alpha_scale.step(8)) << "the default role is gray";
  EXPECT_EQ(styles.disabled_focused.outline_color, gray(theme).alpha_scale.step(8));

  // A colour of its own wins over the accent; id 0 is the palette's gray.
  state->borrow_mut()->color = 0;
  // The state is still at variant 2, whose text was indigo above, so a change to gray can only
  // come from the state's colour. The expected record is the accent palette's Gray, not the muted
  // gray that `gray` returns.
  const TextInputStyles palette_gray = text_input_styles(InputShape::Field, state, theme);
  EXPECT_EQ(palette_gray.base.text->color,
            theme.theme_polychromy().record(xtheme::AccentColor::Gray).scale.step(12));
}

// The order matters because the state is shared: the first two checks need its radius unset so
// that the theme's shows through, and from then on the state's own radius wins over the theme's
// medium.
TEST(RadixTextInput, CornersFollowTheInputThenTheTheme) {
  SkinWindow w;
  const SharedTextInputState state = w.new_state();
  const auto corner = [&](const Theme& theme, InputShape shape) {
    const TextInputStyles styles = text_input_styles(shape, state, theme);
    return styles.base.corner_radii.top_left;
  };
  EXPECT_EQ(corner(Theme(), InputShape::Field), px_length(4)) << "the theme's medium";
  EXPECT_EQ(corner(Theme().set_radius(xtheme::Radius::custom(px(7))), InputShape::Area), px_length(7));
  state->borrow_mut()->radius = xtheme::Radius::full();
  // A full radius resolves to the largest float instead of a length worked out from the input's
  // size.
  EXPECT_EQ(corner(Theme(), InputShape::Field), px_length(std::numeric_limits<float>::max()));
  state->borrow_mut()->radius = xtheme::Radius::none();
  EXPECT_EQ(corner(Theme(), InputShape::Area), px_length(0));
}

// The quads the last frame painted in `colour`.
std::size_t quads_in(SkinWindow& w, Hsla colour) {
  // The match on colour is exact, which works because the painted colour and the expected one come
  // from the same scale step. Every quad in the scene is counted, so a result of 1 also shows that
  // nothing else was painted in that colour.
  return w.in_window([&](Window& window, App&) {
    std::size_t count = 0;
    for (const auto& quad : window.rendered_frame().scene.quads()) count += quad.fill.color == colour ? 1 : 0;
    return count;
  });
}

// The test never calls the style functions on the state itself: it redraws the skin and then looks
// at what the render left in the shared state and in the painted scene, first in light mode and
// then in dark.
TEST(RadixTextField, EachRenderPushesTheStylesOfTheCurrentTheme) {
  SkinWindow w;
  const Entity<TextField> skin = w.in_window([](Window& window, App& app) {
    auto field = headless::text_field::text_field_entity(window, app);
    field.update(app, [](headless::text_field::TextField& input, auto& cx) {
      input.set_text_("hello", cx.app());
      // The range covers all five bytes of "hello", so the frame has a selection to paint; the
      // quad counts below rely on it.
      input.text_selection()->borrow_mut()->set_utf8_range_(xstd::Range{0, 5});
    });
    return text_field_entity_from_entity(std::move(field), app);
  });
  // The skin and this handle share one state, so later borrows see whatever the latest render
  // wrote without fetching it again.
  const SharedTextInputState state = w.in_window([&](Window&, App& app) { return skin.read(app).state(); });
  w.shown = zuda::element::AnyView(skin);
  w.scenario.redraw();
  const Theme light;
  // The field itself rewrites the text part of its style from the window
  // when it renders; everything else is the skin's.
  const auto without_text = [](StyleRefinement style) {
    style.text.reset();
    return style;
  };
  EXPECT_EQ(without_text(state->borrow()->style), without_text(text_input_styles(InputShape::Field, state, light).base));
  EXPECT_EQ(quads_in(w, indigo(light).alpha_scale.step(5)), 1u) << "the selection in the accent's a5";

  // Only the global theme changes here. The state keeps the light styles until the redraw below
  // renders the skin again, and that is when the new mode reaches it.
  w.in_window([](Window&, App& app) { app.global_mut<Theme>().set_theme_mode_(ThemeMode::Dark); });
  w.scenario.redraw();
  const Theme dark = theme_in(ThemeMode::Dark);
  EXPECT_EQ(state->borrow()->style.background, zuda::style::Background(Hsla::from(color::rgba_hex(0x00000040))))
      << "the next frame follows the mode";
  EXPECT_EQ(quads_in(w, indigo(dark).alpha_scale.step(5)), 1u);
}

// What a subscriber heard: each event's kind and text, and where the last
// text was stored.
struct Heard {
  std::vector<std::string> events;
  // This is a raw address kept only to be compared for identity; it does not keep the text alive
  // and must not be read through.
  const char* text_storage = nullptr;

  // The closure holds `this`, so the Heard must stay in place and outlive the subscription it is
  // given to.
  auto listener() {
    return [this](const TextInputEvent& event, App&) {
      if (const auto* changed = std::get_if<TextInputEvent::Changed>(&event.value)) {
        events.push_back("changed " + std::string(std::string_view(changed->text)));
        text_storage = changed->text.data();
      } else {
        // Anything that is neither Changed nor Focused is recorded as "blurred", so a new kind of
        // event would need its own branch here.
        events.push_back(std::holds_alternative<TextInputEvent::Focused>(event.value) ? "focused" : "blurred");
      }
    };
  }
};

// Emits a change to an owned text, a focus and a blur on `input`.
template <typename Input>
void emit_all(const Entity<Input>& input, App& app) {
  input.update(app, [](Input& inner, zuda::entity::Context<Input>& cx) {
    // The text is built from a std::string, not from a literal, so that a copy made on the way
    // would have storage of its own and fail the address comparison in the test.
    inner.set_text_notify_(xstd::SharedString(std::string("typed")), cx);
    cx.emit(TextInputEvent{TextInputEvent::Focused{}});
    cx.emit(TextInputEvent{TextInputEvent::Blurred{}});
  });
}

TEST(RadixTextInputs, RelayEveryEventOfTheWrappedInputOnceWithItsText) {
  SkinWindow w;
  Heard field_heard;
  Heard area_heard;
  // Declared after both Heard objects, so it is destroyed before them and no listener is left
  // pointing at a dead one.
  std::vector<zuda::subscription::Subscription> subscriptions;
  // The tuple copies the entity handles out of the update, which keeps both inputs and both skins
  // alive for the steps that follow.
  const auto [field, field_skin, area, area_skin] = w.in_window([&](Window& window, App& app) {
    auto field = headless::text_field::text_field_entity(window, app);
    auto area = headless::text_area::text_area_entity(window, app);
    Entity<TextField> field_skin = text_field_entity_from_entity(field, app);
    Entity<text_area::TextArea> area_skin = text_area::text_area_entity_from_entity(area, app);
    subscriptions.push_back(app.on_notify_entity_event<TextInputEvent>(field_skin, field_heard.listener()));
    subscriptions.push_back(app.on_notify_entity_event<TextInputEvent>(area_skin, area_heard.listener()));
    return std::tuple(field, field_skin, area, area_skin);
  });
  // The events are emitted on the wrapped inputs while the listeners sit on the skins, so whatever
  // is heard has passed through the relay. The results are read only after this update has
  // returned.
  w.in_window([&](Window&, App& app) {
    emit_all(field, app);
    emit_all(area, app);
  });
  // Comparing whole vectors checks order and count together: an event relayed twice would give six
  // entries instead of three.
  const std::vector<std::string> expected = {"changed typed", "focused", "blurred"};
  EXPECT_EQ(field_heard.events, expected);
  EXPECT_EQ(area_heard.events, expected);
  w.in_window([&](Window&, App& app) {
    EXPECT_EQ(field_heard.text_storage, field_skin.read(app).state()->borrow()->text.data()) << "shared, not copied";
    EXPECT_EQ(area_heard.text_storage, area_skin.read(app).state()->borrow()->text.data());
  });
}

}  // namespace
}  // namespace radix_themes::components::text_field
