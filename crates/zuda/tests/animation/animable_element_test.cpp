/*
 * Runs animated elements in a test window under a clock the test controls, and checks what is laid
 * out and when further frames are requested. The fixture opens a window whose view renders one
 * box, and the box writes its renders, widths and callbacks to a shared log. Opening already draws
 * the first frame, so counts start at one. After that, a test either moves the clock and lets the
 * display ask for a frame, which renders just when the animation wanted one, or forces a layout
 * with redraw.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../app/app_fixture.h"
#include "xlog/testing/log_capture.h"
#include "zuda/animation/animable_element.h"

namespace zuda::tests {
namespace {

using namespace std::chrono_literals;
using animation::AnimableElement;
using animation::Animation;
using geometry::px;
using style::StyleRefinement;
using windowing::AnyWindowHandle;
using window::Window;
using zuda::testing::StyledTestElement;

// What an animated box reports from its frames.
struct AnimationLog {
  // Counts calls to render, and so tells whether a frame did any work: an idle animation leaves it
  // unchanged.
  int renders = 0;
  int completes = 0;
  std::vector<float> widths;   // the box's width at each prepaint
  std::vector<float> animated;  // the eased values on_animate saw
};

// Renders one animated box under the id "box"; how it animates is `animate`.
struct AnimatedBox {
  static constexpr std::string_view type_name = "zuda::tests::AnimatedBox";
  using Animate = std::function<AnimableElement<StyledTestElement>(AnimableElement<StyledTestElement>)>;

  Animation animation;
  // May be empty, in which case the element is returned without styles or callbacks; the death
  // test opens its window this way.
  Animate animate;
  std::shared_ptr<AnimationLog> log;

  AnimableElement<StyledTestElement> render(Window&, Context<AnimatedBox>&) {
    ++log->renders;
    style::Style box;
    // Only the height is fixed. The width stays automatic, so it fills the window unless the
    // animation sets it.
    box.size.height = px(10);
    // The closure holds its own reference to the log because prepaint happens after render has
    // returned.
    auto element = StyledTestElement(box).on_prepaint(
        [log = log](const element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>& bounds, Window&,
                    App&) { log->widths.push_back(bounds.size.width.value); });
    AnimableElement<StyledTestElement> animated(std::move(element), element::ElementId("box"), animation);
    return animate ? animate(std::move(animated)) : std::move(animated);
  }
};

// A width moving from 0 to 100 px.
AnimableElement<StyledTestElement> widen(AnimableElement<StyledTestElement> element) {
  // The range of 100 px makes a recorded width read as a percentage of progress: a quarter of the
  // way gives 25.
  StyleRefinement from;
  StyleRefinement to;
  from.size.width = px(0);
  to.size.width = px(100);
  return std::move(element).styles(std::move(from), std::move(to));
}

struct AnimationFixture : AppFixture {
  std::shared_ptr<AnimationLog> log = std::make_shared<AnimationLog>();

  // The builder closure owns the animation and callback and copies them into the view. By the time
  // this returns, the first frame has been drawn and the animation's start is set.
  AnyWindowHandle open(Animation animation, AnimatedBox::Animate animate) {
    return update([&](AppManager& manager) {
      return *manager.new_window(window::window_builder(
          [animation = std::move(animation), animate = std::move(animate), log = log](Window&, App&) {
            return AnimatedBox{animation, animate, log};
          }));
    });
  }
  // The display asks for a frame `after` from now.
  void frame_after(AnyWindowHandle handle, std::chrono::nanoseconds after) {
    // The clock moves before the frame is requested, so that frame already sees the new elapsed
    // time. Successive calls add up: 250 ms and then 750 ms reach exactly one second.
    platform->dispatcher().advance_clock(after);
    platform->window(handle)->simulate_request_frame();
  }
  // The next layout, whatever the animation asked for.
  void redraw(AnyWindowHandle handle) {
    // refresh marks the window for drawing, so the frame below renders even when the animation is
    // finished. The clock stays where it is.
    update_window(handle, [](Window& window, App&) { window.refresh(); }).value();
    platform->window(handle)->simulate_request_frame();
  }
};

// Follows a one-second animation at 0, 250, 1000 and 1001 ms, with widths 0, 25, 100 and 100.
// Completion needs the elapsed time to be past the duration, so the frame at exactly 1000 ms asks
// for one more, and the one at 1001 ms asks for none.
TEST(AnimableElement, StylesMoveWithTimeAndStopAfterTheEnd) {
  AnimationFixture f;
  const AnyWindowHandle handle = f.open(Animation().set_duration_millis(1000), widen);
  ASSERT_EQ(f.log->renders, 1) << "the window's first frame starts the animation";
  EXPECT_FLOAT_EQ(f.log->widths.back(), 0.0f);

  f.frame_after(handle, 250ms);
  EXPECT_EQ(f.log->renders, 2) << "a running animation asked for the frame";
  EXPECT_FLOAT_EQ(f.log->widths.back(), 25.0f);

  f.frame_after(handle, 750ms);
  EXPECT_EQ(f.log->renders, 3);
  EXPECT_FLOAT_EQ(f.log->widths.back(), 100.0f) << "exactly the end: the final style, not complete yet";

  f.frame_after(handle, 1ms);
  EXPECT_EQ(f.log->renders, 4) << "the frame at exactly the end still asked for one more";
  EXPECT_FLOAT_EQ(f.log->widths.back(), 100.0f);

  f.frame_after(handle, 1s);
  EXPECT_EQ(f.log->renders, 4) << "complete: no more frames asked for";
}

// Without a duration there is no progress, so neither end of widen is applied and the box keeps
// the full 1024 px. Renders come to two: one from opening and one from redraw.
TEST(AnimableElement, TheDefaultAnimationLaysOutUnchangedAndAsksForNoFrame) {
  AnimationFixture f;
  const AnyWindowHandle handle = f.open(Animation(), widen);
  EXPECT_FLOAT_EQ(f.log->widths.back(), 1024.0f) << "a block's auto width, not interpolated";
  f.redraw(handle);
  f.frame_after(handle, 100ms);
  EXPECT_EQ(f.log->renders, 2) << "only the redraw rendered";
  EXPECT_THAT(f.log->widths, ::testing::Each(1024.0f));
}

TEST(AnimableElement, OnAnimateGetsTheEasedProgressAndOnCompleteRunsAtEveryLaterLayout) {
  AnimationFixture f;
  // Must exist before the window opens, or the first "animate" record would be missed.
  xlog::testing::LogCapture capture;
  const auto animate = [log = f.log](AnimableElement<StyledTestElement> element) {
    return std::move(element)
        .on_animate([log](StyledTestElement box, Window&, App&, float eased) {
          log->animated.push_back(eased);
          return box;
        })
        .on_complete([log](StyledTestElement&, Window&, App&) { ++log->completes; });
  };
  const AnyWindowHandle handle = f.open(Animation().set_duration_millis(100).on_easing(animation::easing::ease_in_out),
                                        animate);
  f.frame_after(handle, 25ms);
  // At 25 of 100 ms linear progress is 0.25, which ease_in_out turns into 0.125; the callback
  // receives the eased number.
  EXPECT_THAT(f.log->animated, ::testing::ElementsAre(0.0f, 0.125f));
  EXPECT_EQ(f.log->completes, 0);

  f.frame_after(handle, 100ms);
  EXPECT_EQ(f.log->completes, 1);
  f.frame_after(handle, 100ms);
  EXPECT_EQ(f.log->renders, 3) << "complete: no frame asked for";

  f.redraw(handle);
  f.redraw(handle);
  // One completion came from the frame at 125 ms and one from each redraw. A callback that must
  // run once has to keep track of that itself.
  EXPECT_EQ(f.log->completes, 3) << "nothing records completion: each later layout completes again";
  EXPECT_EQ(f.log->animated.back(), 1.0f);

  std::vector<std::string> lines;
  for (const auto& record : capture.records()) {
    // Other code may log during the test, so records are filtered by target. Five layouts give
    // five "animate" lines, and the last three are each followed by "complete".
    if (record.target == "zuda::animation::animable_element::animable_element") lines.push_back(record.message);
  }
  EXPECT_THAT(lines, ::testing::ElementsAre("animate", "animate", "animate", "complete", "animate", "complete",
                                            "animate", "complete"));
}

// Progress wraps by whole rounds: 2250 ms is a quarter into the third, giving 25 px, and 3000 ms
// begins the fourth at 0. The extra render at 3001 ms shows that frames are still being requested.
TEST(AnimableElement, ARepeatingAnimationNeverCompletesAndKeepsAskingForFrames) {
  AnimationFixture f;
  const AnyWindowHandle handle = f.open(Animation().set_duration_millis(1000).repeat(), widen);
  f.frame_after(handle, 2250ms);
  EXPECT_FLOAT_EQ(f.log->widths.back(), 25.0f);
  f.frame_after(handle, 750ms);
  EXPECT_FLOAT_EQ(f.log->widths.back(), 0.0f) << "exactly three rounds: the start of the next";
  f.frame_after(handle, 1ms);
  EXPECT_EQ(f.log->renders, 4);
}

// Laying out needs a live window, so one is opened first. The failing calls run in the child
// process of EXPECT_DEATH, so the fixture here is untouched. The first case passes a null id; the
// second lays out the same element twice, and the second call finds its content already taken.
TEST(AnimableElementDeathTest, NeedsAnIdAndIsLaidOutOnce) {
  AnimationFixture f;
  const AnyWindowHandle handle = f.open(Animation(), nullptr);
  const auto lay_out = [&](bool with_id, int times) {
    f.update_window(handle, [&](Window& window, App& app) {
      AnimableElement<StyledTestElement> element(StyledTestElement(style::Style{}), element::ElementId("box"), Animation());
      window.with_unique_element_id(element::ElementId("twice"), [&](const element::UniqueElementId& id, Window& window) {
        for (int i = 0; i < times; ++i) (void)element.request_layout(with_id ? &id : nullptr, window, app);
      });
    }).value();
  };
  EXPECT_DEATH(lay_out(false, 1), "element id should be set for animation element");
  EXPECT_DEATH(lay_out(true, 2), "take, backtrace=");
}

}  // namespace
}  // namespace zuda::tests
