/*
 * Checks how an animator plays its scenes in turn, frame by frame, on the test dispatcher's clock.
 * The fixture opens a window whose root view stores a new element in the animator and then renders
 * the animator as its child; the scene of the current step writes its progress and completion to a
 * shared log. The tests move the clock, ask for a frame, and compare the log, the current step and
 * the number of root renders.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "../app/app_fixture.h"
#include "xlog/testing/log_capture.h"
#include "zuda/animation/animator.h"

namespace zuda::tests {

enum class Stage { Enter, Grow, Settle };

}  // namespace zuda::tests

// A specialization has to stand in a namespace that encloses fmt, hence the break in zuda::tests,
// and it must come before the first fmt::format call that takes a Stage.
template <>
struct fmt::formatter<zuda::tests::Stage> : fmt::formatter<std::string_view> {
  auto format(zuda::tests::Stage stage, fmt::format_context& ctx) const {
    // Indexed by the enumerator's value, so the order must match the enum: Grow is 1 and gives
    // "Grow". A new Stage needs an entry here, or the index runs past the array.
    constexpr std::string_view names[] = {"Enter", "Grow", "Settle"};
    return fmt::formatter<std::string_view>::format(names[static_cast<int>(stage)], ctx);
  }
};

namespace zuda::tests {
namespace {

using namespace std::chrono_literals;
using animation::Animation;
using animation::Animator;
using animation::AnimatorScene;
using windowing::AnyWindowHandle;
using window::Window;
using zuda::testing::StyledTestElement;

using StageAnimator = Animator<Stage, StyledTestElement>;

// What the scenes saw, "Grow 0.5" for a progress, "Grow done" for a completion.
struct SceneLog {
  std::vector<std::string> calls;
  int stage_renders = 0;
  bool give_element = true;
};

AnimatorScene<StyledTestElement> scene(Stage stage, std::optional<std::uint64_t> millis,
                                       std::shared_ptr<SceneLog> log) {
  Animation animation;
  // Without millis the animation keeps its default duration, which the first test below uses to
  // get a scene that finishes at once.
  if (millis) animation = std::move(animation).set_duration_millis(*millis);
  return AnimatorScene<StyledTestElement>(animation)
      .on_animate([stage, log](StyledTestElement&, Window&, App&, float t) {
        // fmt prints the shortest form of a float: 0.5f gives "0.5" and 1.0f gives "1", the text
        // the expectations compare with.
        log->calls.push_back(fmt::format("{} {}", stage, t));
      })
      .on_complete([stage, log](StyledTestElement&, Window&, App&) { log->calls.push_back(fmt::format("{} done", stage)); });
}

// The owner of the animator: stores a fresh box in it before each render.
struct StageView {
  static constexpr std::string_view type_name = "zuda::tests::StageView";
  Entity<StageAnimator> animator;
  std::shared_ptr<SceneLog> log;

  StyledTestElement render(Window&, Context<StageView>& cx) {
    ++log->stage_renders;
    if (log->give_element) {
      // A render of the animator uses up the stored element, so a new one has to be there before
      // the animator is drawn as the child below.
      animator.update(cx, [](StageAnimator& animator, Context<StageAnimator>&) {
        animator.element.emplace(StyledTestElement(style::Style{}));
      });
    }
    return StyledTestElement(style::Style{}).child(animator);
  }
};

struct AnimatorFixture : AppFixture {
  std::shared_ptr<SceneLog> log = std::make_shared<SceneLog>();
  std::optional<Entity<StageAnimator>> animator;

  // A window whose stage renders an animator made by `make`.
  AnyWindowHandle open(std::function<StageAnimator(std::shared_ptr<SceneLog>)> make) {
    return update([&](AppManager& manager) {
      return *manager.new_window(window::window_builder([&, make](Window&, App& app) {
        // Making the entity needs an App, so it happens while the window is built. The fixture
        // keeps a handle to the same entity that the view draws.
        animator = app.new_entity<StageAnimator>([&](Context<StageAnimator>&) { return make(log); });
        return StageView{*animator, log};
      }));
    });
  }
  void frame_after(AnyWindowHandle handle, std::chrono::nanoseconds after) {
    // The clock moves first, so that the frame sees the new time: 50 ms after the start of a 100
    // ms scene it shows progress 0.5.
    platform->dispatcher().advance_clock(after);
    platform->window(handle)->simulate_request_frame();
  }
  void transit(AnyWindowHandle handle) {
    update_window(handle, [&](Window&, App& app) {
      animator->update(app, [](StageAnimator& animator, Context<StageAnimator>& cx) { animator.transit(cx); });
    }).value();
  }
  std::optional<Stage> step(AnyWindowHandle handle) {
    return *update_window(handle, [&](Window&, App& app) { return animator->read(app).step; });
  }
};

StageAnimator three_steps(std::shared_ptr<SceneLog> log, bool auto_transit) {
  StageAnimator animator;
  animator.scenes.emplace(Stage::Enter, scene(Stage::Enter, 100, log));
  animator.scenes.emplace(Stage::Grow, scene(Stage::Grow, 100, log));
  animator.scenes.emplace(Stage::Settle, scene(Stage::Settle, 100, log));
  animator.step = Stage::Enter;
  // nullopt ends the chain, so the animator stays on Settle once that scene completes.
  animator.step_fn = [](const Stage& step, App&) -> std::optional<Stage> {
    if (step == Stage::Enter) return Stage::Grow;
    if (step == Stage::Grow) return Stage::Settle;
    return std::nullopt;
  };
  animator.auto_transit = auto_transit;
  return animator;
}

TEST(AnimatorScene, WithoutADurationItCompletesAtEveryTransitWithProgressOne) {
  AnimatorFixture f;
  const AnyWindowHandle handle = f.open([](std::shared_ptr<SceneLog>) { return StageAnimator(); });
  AnimatorScene<StyledTestElement> instant = scene(Stage::Enter, std::nullopt, f.log);
  f.update_window(handle, [&](Window& window, App& app) {
    // The scene belongs to no animator and is driven by hand. The second call shows that a
    // completed scene without a duration runs both callbacks again.
    for (int i = 0; i < 2; ++i) (void)instant.transit(StyledTestElement(style::Style{}), window, app);
  }).value();
  EXPECT_TRUE(instant.completed());
  EXPECT_THAT(f.log->calls, ::testing::ElementsAre("Enter 1", "Enter done", "Enter 1", "Enter done"));
}

TEST(Animator, AutoTransitPlaysChainedStepsOneAfterAnotherAndStaysOnTheLast) {
  AnimatorFixture f;
  xlog::testing::LogCapture capture;
  const AnyWindowHandle handle = f.open([](std::shared_ptr<SceneLog> log) { return three_steps(log, true); });
  EXPECT_THAT(f.log->calls, ::testing::ElementsAre("Enter 0"));

  f.frame_after(handle, 50ms);
  f.frame_after(handle, 50ms);  // Enter ends; Grow starts now
  EXPECT_EQ(f.step(handle), Stage::Grow);
  f.frame_after(handle, 50ms);
  f.frame_after(handle, 50ms);  // Grow ends; Settle starts now
  f.frame_after(handle, 100ms);  // Settle ends; no step after it
  // There is no "Grow 0": Grow starts at 100 ms, inside the frame that ended Enter, and is first
  // drawn at 150 ms. Settle starts at 200 ms and is next drawn at 300 ms, so it goes straight to
  // 1.
  EXPECT_THAT(f.log->calls, ::testing::ElementsAre("Enter 0", "Enter 0.5", "Enter 1", "Enter done", "Grow 0.5",
                                                   "Grow 1", "Grow done", "Settle 1", "Settle done"));
  EXPECT_EQ(f.step(handle), Stage::Settle);

  const int renders = f.log->stage_renders;
  f.frame_after(handle, 100ms);
  EXPECT_EQ(f.log->stage_renders, renders) << "a completed scene asks for no frame";

  std::vector<std::string> transitions;
  for (const auto& record : capture.records()) {
    // Three steps give two messages, as Settle has no next step to move to.
    if (record.target == "zuda::animation::animator::animator") transitions.push_back(record.message);
  }
  EXPECT_THAT(transitions, ::testing::ElementsAre("animator_step=Enter, next_animator_step=Grow",
                                                  "animator_step=Grow, next_animator_step=Settle"));
}

TEST(Animator, TransitMovesOnOnlyFromACompletedSceneAndResetsIt) {
  AnimatorFixture f;
  const AnyWindowHandle handle = f.open([](std::shared_ptr<SceneLog> log) { return three_steps(log, false); });
  f.frame_after(handle, 50ms);
  f.transit(handle);
  EXPECT_EQ(f.step(handle), Stage::Enter) << "Enter is still running";

  f.frame_after(handle, 50ms);
  const int renders = f.log->stage_renders;
  // Enter ended in the frame at 100 ms; this one, at 150 ms, finds nothing to draw.
  f.frame_after(handle, 50ms);
  EXPECT_EQ(f.log->stage_renders, renders) << "completed without auto_transit: it waits, asking for no frame";
  EXPECT_EQ(f.step(handle), Stage::Enter);

  f.transit(handle);
  EXPECT_EQ(f.step(handle), Stage::Grow);
  f.update_window(handle, [&](Window&, App& app) {
    const StageAnimator& animator = f.animator->read(app);
    EXPECT_FALSE(animator.scenes.at(Stage::Enter).completed()) << "left: reset to play again";
    EXPECT_FALSE(animator.scenes.at(Stage::Enter).start_time().has_value());
    // The transit itself starts Grow, not the next frame. The clock has not moved since, so the
    // start time equals now.
    EXPECT_EQ(animator.scenes.at(Stage::Grow).start_time(), f.platform->dispatcher().now());
  }).value();
}

TEST(Animator, ARenderWithoutANewElementRendersEmpty) {
  AnimatorFixture f;
  const AnyWindowHandle handle = f.open([](std::shared_ptr<SceneLog> log) { return three_steps(log, false); });
  f.update_window(handle, [&](Window& window, App& app) {
    f.animator->update(app, [&](StageAnimator& animator, Context<StageAnimator>& cx) {
      // The opening draw has used up the element that the view stored, so the test stores one
      // itself.
      animator.element.emplace(StyledTestElement(style::Style{}));
      animator.step.reset();  // no scene: the element as it is
      EXPECT_NE(animator.render(window, cx).downcast<StyledTestElement>(), nullptr);
      // The first render took the element out, which leaves this one with nothing to show.
      EXPECT_NE(animator.render(window, cx).downcast<element::Empty>(), nullptr);
    });
  }).value();
}

}  // namespace
}  // namespace zuda::tests
