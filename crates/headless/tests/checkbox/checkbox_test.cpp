/*
 * Checks the checkbox through real clicks and frames: how its value steps, what a click logs,
 * which style wins when it is both checked and disabled, how its mark fades in, and how element
 * ids decide which boxes share a value. The scene rebuilds its boxes from a seed whenever a frame
 * is built, while the value lives in an entity the window keeps between frames. Tests therefore
 * change the seed, redraw, and then read the entity or the opacity recorded when the mark was
 * painted.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "headless/checkbox/checkbox.h"
#include "headless/checkbox/checkbox_style.h"
#include "xlog/testing/log_capture.h"
#include "zuda/app/app_templates.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/styled_test_element.h"
#include "zuda/window/window.h"

namespace headless::checkbox {
namespace {

using geometry::Length;
using geometry::px;
using zuda::app::App;
using zuda::style::StyleRefinement;
using zuda::window::Window;

// One or more 20 px checkboxes side by side from the window's origin, each
// rebuilt every frame from `seed` under its id, holding a mark that records
// the element opacity it was painted with.
class CheckboxScene {
 public:
  explicit CheckboxScene(CheckboxState seed = {},
                         std::vector<zuda::element::ElementId> ids = {zuda::element::ElementId("box")})
      : seed(std::move(seed)), ids_(std::move(ids)) {}

  // What every frame's boxes are built from (its children and
  // interactivity are not used).
  CheckboxState seed;
  std::optional<float> mark_opacity;  // at the last paint of a mark

  // The value the window keeps for box `ix`.
  CheckboxCheck value(std::size_t ix = 0) {
    // Reads through the handles stored by the latest build, so ix follows the order of the ids
    // given to the constructor, and an index past the end throws.
    return scenario.update([&](Window&, App& app) { return entities_.at(ix).read(app).check; });
  }
  // Aims at the middle of a 20 px box: box 0 is clicked at x = 10 and box 1 at x = 30.
  void click(std::size_t ix = 0) { scenario.click(10 + 20 * static_cast<float>(ix), 10); }

 private:
  zuda::components::Div build(Window& window, App& app) {
    zuda::components::Div root = zuda::testing::box_at(0, 0, 400, 20);
    root.style().display = xlayout::Display::Flex;
    root.style().flex_direction = xlayout::FlexDirection::Row;
    // Dropping the previous frame's handles keeps position ix matched to id ix; otherwise the list
    // would grow with each build.
    entities_.clear();
    for (const zuda::element::ElementId& id : ids_) {
      CheckboxState state = seed_copy();
      state.interactivity.element_id = id;
      // The entity has to be looked up before the state is moved into the checkbox below. The id
      // is set first, because boxes are told apart by it.
      entities_.push_back(checkbox_check_entity(state, window, app));
      StyleRefinement size;
      size.size.width = Length(px(20));
      size.size.height = Length(px(20));
      root.child_(Checkbox::new_from_state(std::move(state)).set_style(std::move(size)).child(mark()));
    }
    return root;
  }

  // The seed's settings (its children and interactivity are not copied).
  CheckboxState seed_copy() const {
    CheckboxState state;
    state.checked_style = seed.checked_style;
    state.disabled_style = seed.disabled_style;
    state.on_check = seed.on_check;
    state.disabled = seed.disabled;
    state.check = seed.check;
    return state;
  }

  // The paint callback writes into this scene through a captured pointer, so the scene must stay
  // at one address while its scenario is alive. With several marks on show, the last one painted
  // sets the recorded opacity.
  zuda::testing::StyledTestElement mark() {
    zuda::style::Style style;
    style.size.width = Length(px(10));
    style.size.height = Length(px(10));
    return zuda::testing::StyledTestElement(style).on_paint(
        [this](const zuda::element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&, Window& window,
               App&) { mark_opacity = window.element_opacity(); });
  }

  std::vector<zuda::element::ElementId> ids_;
  std::vector<zuda::entity::Entity<CheckboxValue>> entities_;

 public:
  // Last: its first frame builds from the members above.
  zuda::testing::PointerScenario scenario{[this](Window& window, App& app) { return build(window, app); }};
};

TEST(Checkbox, ClicksStepTheValueAndOnCheckDecidesInstead) {
  CheckboxScene scene;
  EXPECT_EQ(scene.value(), CheckboxCheck::Unchecked);
  scene.click();
  EXPECT_EQ(scene.value(), CheckboxCheck::Checked);
  scene.click();
  EXPECT_EQ(scene.value(), CheckboxCheck::Unchecked);

  CheckboxState seed;
  seed.check = CheckboxCheck::Indeterminate;
  CheckboxScene indeterminate(std::move(seed));
  indeterminate.seed.check = CheckboxCheck::Unchecked;  // the entity exists: a new seed changes nothing
  indeterminate.click();
  EXPECT_EQ(indeterminate.value(), CheckboxCheck::Checked);

  std::vector<CheckboxCheck> asked;
  CheckboxState deciding;
  // The callback receives the value found at the click and its return value is stored in place of
  // the usual step. The first click therefore passes Unchecked, and the second passes the
  // Indeterminate that the first one stored.
  deciding.on_check = std::make_shared<const std::function<CheckboxCheck(CheckboxCheck, Window&, App&)>>(
      [&](CheckboxCheck check, Window&, App&) {
        asked.push_back(check);
        return CheckboxCheck::Indeterminate;
      });
  CheckboxScene decided(std::move(deciding));
  decided.click();
  decided.click();
  EXPECT_EQ(decided.value(), CheckboxCheck::Indeterminate);
  EXPECT_EQ(asked, (std::vector<CheckboxCheck>{CheckboxCheck::Unchecked, CheckboxCheck::Indeterminate}));
}

TEST(Checkbox, AClickLogsTheValueItFound) {
  CheckboxScene scene;
  // Capturing starts after the scene has drawn its first frame, so the records come from the
  // click. The message holds the value before the step, Unchecked, although the click leaves the
  // box checked.
  xlog::testing::LogCapture capture;
  scene.click();
  std::vector<std::string> lines;
  for (const xlog::testing::CapturedRecord& record : capture.records()) {
    if (record.target == "headless::components::checkbox::checkbox") lines.push_back(record.message);
  }
  EXPECT_EQ(lines, std::vector<std::string>{"checkbox_check=Unchecked"});
}

TEST(Checkbox, ADisabledBoxIgnoresClicksAndTakesTheCheckedStyleOverTheDisabledOne) {
  CheckboxScene scene;
  // The box must be checked while it is still enabled, since a disabled one ignores clicks.
  scene.click();
  ASSERT_EQ(scene.value(), CheckboxCheck::Checked);
  scene.seed.disabled = true;
  StyleRefinement disabled;
  disabled.opacity = 0.6f;
  disabled.flex_grow = 2.0f;
  StyleRefinement checked;
  checked.opacity = 0.5f;
  scene.seed.disabled_style = disabled;
  scene.seed.checked_style = checked;
  // The changed seed reaches the box when the frame is rebuilt, so this has to come before the
  // click.
  scene.scenario.redraw();
  scene.click();
  EXPECT_EQ(scene.value(), CheckboxCheck::Checked);

  // Renders a second checkbox directly, outside the scene's tree, because its merged style and
  // listener list can be read only from the returned box.
  const zuda::components::Div box = scene.scenario.update([&](Window& window, App& app) {
    CheckboxState state;
    state.interactivity.element_id = zuda::element::ElementId("box");
    state.disabled = true;
    state.check = CheckboxCheck::Checked;
    state.disabled_style = disabled;
    state.checked_style = checked;
    const auto view = app.new_entity<CheckboxValue>([](zuda::entity::Context<CheckboxValue>&) { return CheckboxValue{}; });
    return window.with_rendered_view(view.entity_id(), [&](Window& window) {
      return Checkbox::new_from_state(std::move(state)).render(window, app);
    });
  });
  // Both styles are applied, with the checked one on top: opacity is 0.5 instead of 0.6, while
  // flex_grow stays 2 because the checked style does not set it.
  EXPECT_EQ(box.interactivity().base_style->opacity, 0.5f);
  EXPECT_EQ(box.interactivity().base_style->flex_grow, 2.0f);
  EXPECT_TRUE(box.interactivity().click_listeners.empty());
}

TEST(Checkbox, TheMarkFadesInOverAHundredAndFiftyMillisecondsTheFirstTimeItIsChecked) {
  CheckboxScene scene;
  scene.scenario.redraw();
  EXPECT_EQ(scene.mark_opacity, std::nullopt);  // unchecked: no mark
  scene.click();
  // The frame that follows the click paints the mark at the very start of its fade, so it is
  // present but fully transparent.
  EXPECT_EQ(scene.mark_opacity, 0.0f);
  // The test moves the dispatcher's clock instead of sleeping: 75 of 150 ms is half way, so the
  // opacity is about 0.5. A redraw must follow, as the recorded value changes only when the mark
  // is painted.
  scene.scenario.platform().dispatcher().advance_clock(std::chrono::milliseconds(75));
  scene.scenario.redraw();
  ASSERT_TRUE(scene.mark_opacity);
  EXPECT_NEAR(*scene.mark_opacity, 0.5f, 1e-4f);
  // The total is now 175 ms, past the end of the fade, and the opacity must stop at exactly 1.
  scene.scenario.platform().dispatcher().advance_clock(std::chrono::milliseconds(100));
  scene.scenario.redraw();
  EXPECT_EQ(scene.mark_opacity, 1.0f);
}

TEST(Checkbox, DistinctIdsKeepSeparateValuesAndOneIdSharesOne) {
  CheckboxScene distinct({}, {zuda::element::ElementId("a"), zuda::element::ElementId("b")});
  distinct.click(0);
  EXPECT_EQ(distinct.value(0), CheckboxCheck::Checked);
  EXPECT_EQ(distinct.value(1), CheckboxCheck::Unchecked);

  // Both boxes ask for their entity under the same id and get the same one, so a click on the
  // first also shows in the second.
  CheckboxScene shared({}, {zuda::element::ElementId("a"), zuda::element::ElementId("a")});
  shared.click(0);
  EXPECT_EQ(shared.value(0), CheckboxCheck::Checked);
  EXPECT_EQ(shared.value(1), CheckboxCheck::Checked);
}

TEST(CheckboxCheck, ComesFromABoolAndNamesItself) {
  EXPECT_EQ(checkbox_check_from(true), CheckboxCheck::Checked);
  EXPECT_EQ(checkbox_check_from(false), CheckboxCheck::Unchecked);
  EXPECT_EQ(fmt::format("{:?} {:?} {:?}", CheckboxCheck::Unchecked, CheckboxCheck::Indeterminate,
                        CheckboxCheck::Checked),
            "Unchecked Indeterminate Checked");
}

}  // namespace
}  // namespace headless::checkbox
