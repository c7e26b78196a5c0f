// The kit's slider: pointer values on both levels, set_value_ silent, the
// shared state, and the stop under the quillet skin.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "headless/slider/slider.h"
#include "lomira_ui/components/slider.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/element/any_view_element.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace lomira_ui::components {
namespace {

using zuda::app::App;
using zuda::entity::Entity;
using zuda::window::Window;

// The root closure captures `this`, so a SliderWindow must stay at the address where it was built.
// The tests construct it in place and never move it.
struct SliderWindow {
  // Declared before `scenario` because the first draw, during the scenario's construction, already
  // fills it. That is why tests can use `w.slider` without a redraw.
  std::optional<Entity<Slider>> slider;
  zuda::testing::PointerScenario scenario;

  explicit SliderWindow(xtheme::ThemeVariant variant = xtheme::ThemeVariant::Radix)
      : scenario(
            std::make_shared<zuda::testing::TestPlatform>(),
            [this](Window&, App& app) {
              // The entity needs an App, so the first draw makes it. Later draws reuse it, which
              // keeps its state and the tests' subscriptions tied to one slider.
              if (!slider) slider = slider_entity(app);
              return zuda::testing::sized_box(400, 300).child(zuda::testing::sized_box(200, 20).child(*slider));
            },
            zuda::testing::ScenarioRoot::View, [variant](App& app) {
              app.set_global(radix_themes::xtheme::Theme());
              app.set_global(
                  xtheme::Theme(variant, radix_themes::xtheme::Theme(), quillet_ui::xtheme::Theme()));
            }) {}
};

TEST(KitSlider, EachPointerValueReachesBothLevelsOnceAndSetValueNone) {
  SliderWindow w;
  std::vector<std::pair<const char*, float>> heard;
  std::vector<zuda::subscription::Subscription> subscriptions;
  // The inner slider is reached through the skin and handed out, so its state can be compared with
  // the kit's at the end.
  const Entity<headless::slider::Slider> inner = w.scenario.update([&](Window&, App& app) {
    Entity<headless::slider::Slider> inner = w.slider->read(app).skin().read(app).slider();
    subscriptions.push_back(app.on_notify_entity_event<float>(
        inner, [&](const float& value, App&) { heard.emplace_back("inner", value); }));
    subscriptions.push_back(app.on_notify_entity_event<float>(
        *w.slider, [&](const float& value, App&) { heard.emplace_back("kit", value); }));
    return inner;
  });
  // The track's bounds are read from the shared state, in window pixels.
  const geometry::Bounds<geometry::Pixels> track = w.scenario.update([&](Window&, App& app) {
    return w.slider->read(app).state()->borrow()->track_bounds;
  });
  // A track without width would make the midpoint meaningless, so the test ends here in that case.
  ASSERT_GT(track.size.width.value, 0.0f);
  // Halfway along the track must give 50, whatever its width; the extra 1 px puts the click inside
  // the top edge.
  w.scenario.click(track.origin.x.value + track.size.width.value / 2, track.origin.y.value + 1);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_STREQ(heard[0].first, "inner");
  EXPECT_STREQ(heard[1].first, "kit");
  EXPECT_EQ(heard[0].second, heard[1].second);
  EXPECT_EQ(heard[1].second, 50.0f);

  // Emptied so that the check below covers `set_value_` alone.
  heard.clear();
  w.scenario.update([&](Window&, App& app) {
    w.slider->update(app, [](Slider& slider, zuda::entity::Context<Slider>& cx) { slider.set_value_(20.0f, cx); });
  });
  EXPECT_TRUE(heard.empty()) << "set_value_ emits nothing";
  // The value was set on the kit's entity but is read through the inner one.
  EXPECT_EQ(w.scenario.update([&](Window&, App& app) { return inner.read(app).state()->borrow()->value; }), 20.0f)
      << "one state for both";
}

// Constructing the window is enough to reach the stop, since construction already draws the
// slider.
TEST(KitSliderDeathTest, StopsUnderTheQuilletSkin) {
  EXPECT_DEATH(SliderWindow(xtheme::ThemeVariant::Quillet), "not yet implemented");
}

}  // namespace
}  // namespace lomira_ui::components
