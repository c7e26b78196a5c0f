/*
 * Checks a toaster's stack of toasts from the outside: by the quads it paints, the clicks it lets
 * through, its log lines and the number of toasts it lists. Each toast is wrapped in a skin that
 * shares its state and writes its look on every render, and the hue given to the skin is the key
 * by which a test finds it on screen. The fixture owns the window and, from the first add() on, a
 * toaster. Tests move time with advance() or play(): 75 ms samples the middle of an animation,
 * kPastAnimations goes beyond its end.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../popper/popper_test_support.h"
#include "headless/toaster/toast.h"
#include "headless/toaster/toaster.h"
#include "xlog/testing/log_capture.h"
#include "zuda/animation/animation.h"
#include "zuda/element/any_view.h"
#include "zuda/entity/entity_counter.h"
#include "zuda/event/dismiss.h"

namespace headless::tests {
namespace {

using namespace std::chrono_literals;
using geometry::px;
using toaster::Toast;
using toaster::Toaster;
using toaster::ToasterPlacement;
using zuda::app::App;
using zuda::entity::Context;
using zuda::entity::Entity;
using zuda::testing::sized_box;
using zuda::window::Window;

constexpr float kToastWidth = 200;
constexpr float kToastHeight = 40;
// No hue_of() value gives 0.9, so this colour picks out close buttons alone.
const color::Hsla kCloseColour = shade(0.9f);

// A skin over the behaviour-only toast, as a styled kit wraps it: before
// every render it writes a coloured 200 × 40 style, a message and a 16 px
// close button into the shared state; DismissEvent goes inward,
// DismissCompletedEvent outward.
class SkinnedToast : public toaster::ToastLike<SkinnedToast> {
 public:
  static constexpr std::string_view type_name = "headless::tests::SkinnedToast";
  using Events = zuda::event::Emits<zuda::event::DismissEvent, zuda::event::DismissCompletedEvent>;

  // The skin and the inner toast share one state object, so what is set through either is seen by
  // both. relays_ holds the two event subscriptions for as long as the skin lives.
  SkinnedToast(Entity<Toast> inner, float hue, Context<SkinnedToast>& cx)
      : state_(inner.read(cx.app()).state()),
        inner_(inner),
        hue_(hue),
        relays_(zuda::event::dismiss_subscriptions(cx.app(), cx.entity(), inner)) {}

  toaster::SharedToastState state() const { return state_; }
  auto state_ref() const { return state_->borrow(); }
  auto state_ref_mut() const { return state_->borrow_mut(); }

  zuda::element::AnyElement render(Window&, Context<SkinnedToast>& cx) {
    inner_.update(cx.app(), [&](Toast& toast, Context<Toast>&) {
      zuda::style::StyleRefinement style;
      style.size.width = geometry::Length(px(kToastWidth));
      style.size.height = geometry::Length(px(kToastHeight));
      style.background = zuda::style::Background(shade(hue_));
      toast.set_style_(std::move(style));
      // The message is copied out first because the temporary borrow from state_ref() ends with
      // this statement; it must not still be open when state_ref_mut() borrows the same state
      // below.
      const xstd::SharedString message = toast.state_ref()->message;
      toast.child_(message);
      toast.state_ref_mut()->close_button = zuda::element::into_any_element(sized_box(16, 16).bg(kCloseColour));
    });
    return zuda::element::into_any_element(zuda::element::AnyView(inner_));
  }

 private:
  toaster::SharedToastState state_;
  Entity<Toast> inner_;
  float hue_;
  std::pair<zuda::subscription::Subscription, zuda::subscription::Subscription> relays_;
};

// Makes two entities, the inner toast and its skin. The timeout is written before the toast
// reaches the toaster; left empty, the toast stays until it is dismissed.
Entity<SkinnedToast> skinned_toast(App& app, float hue, std::optional<std::chrono::nanoseconds> timeout = {}) {
  Entity<Toast> inner = toaster::toast_entity(app);
  Entity<SkinnedToast> toast = app.new_entity<SkinnedToast>(
      [&](Context<SkinnedToast>& cx) { return SkinnedToast(inner, hue, cx); });
  toast.update(app, [&](SkinnedToast& skinned, Context<SkinnedToast>&) {
    skinned.set_message_("Saved");
    skinned.state_ref_mut()->timeout = timeout;
  });
  return toast;
}

// Hues are 0.1 apart, 0.05, 0.15, 0.25 and so on, so each toast of a test has a colour that
// drawn() can look up.
float hue_of(std::size_t index) { return 0.05f + 0.1f * static_cast<float>(index); }

// A window whose content is a clickable 800 × 600 box under a toaster of
// SkinnedToasts at `placement`.
struct ToasterFixture : ::testing::Test {
  int clicks_below = 0;
  std::optional<Entity<Toaster<SkinnedToast>>> toaster;
  ToasterPlacement placement = ToasterPlacement::TopRight;
  geometry::Pixels top_inset{0.0f};
  // Declared last so that the members its builder reads through `this` are constructed first. The
  // builder checks `toaster` on each draw, so setting or resetting it takes effect at the next
  // redraw.
  testing::PopperScenario scenario{[this](Window&, App&) {
    zuda::components::Div content = zuda::testing::box_at(0, 0, 800, 600);
    zuda::components::Div clickable = zuda::testing::box_at(0, 0, 800, 600);
    auto below = std::move(clickable).stateful("below").on_click([this](auto&&...) { ++clicks_below; });
    content.child_(std::move(below));
    if (toaster) content.child_(zuda::element::AnyView(*toaster));
    return content;
  }};

  // Reads placement and top_inset now, so a test sets them before this or the first add(). A
  // second call replaces the toaster, along with its list.
  void make_toaster() {
    toaster = scenario.update([&](Window&, App& app) {
      return toaster::toaster_entity<SkinnedToast>(placement, app, top_inset);
    });
    scenario.pointer().redraw();  // the window did not draw it before
  }

  // Adds one toast per hue, in order, in one update of the toaster.
  std::vector<Entity<SkinnedToast>> add(std::vector<float> hues,
                                        std::optional<std::chrono::nanoseconds> timeout = std::nullopt) {
    if (!toaster) make_toaster();
    std::vector<Entity<SkinnedToast>> added = scenario.update([&](Window&, App& app) {
      std::vector<Entity<SkinnedToast>> made;
      for (float hue : hues) made.push_back(skinned_toast(app, hue, timeout));
      toaster->update(app, [&](Toaster<SkinnedToast>& stack, Context<Toaster<SkinnedToast>>& cx) {
        for (const Entity<SkinnedToast>& toast : made) stack.add_toast_entity(toast, cx);
      });
      return made;
    });
    scenario.settle();
    return added;
  }

  // Counts the toasts the toaster holds, including those beyond the five drawn and those still
  // playing their exit; drawn() tells what is on screen.
  std::size_t listed() {
    return scenario.update([&](Window&, App& app) { return toaster->read(app).toast_entities().entities(app).size(); });
  }

  std::optional<DrawnQuad> drawn(float hue) {
    const std::vector<DrawnQuad> found = quads_of(scenario, shade(hue));
    if (found.empty()) return std::nullopt;
    return found.front();
  }

  // As the toaster's timer does.
  template <typename T>
  void dismiss(const Entity<T>& toast) {
    scenario.update([&](Window&, App& app) {
      toast.update(app, [](T&, Context<T>& cx) {
        cx.emit(zuda::event::DismissEvent{});
        cx.notify();
      });
    });
    scenario.settle();
  }

  std::string id_text(const Entity<SkinnedToast>& toast) {
    return scenario.update([&](Window&, App& app) { return toast.read(app).state_ref()->id.debug_text(); });
  }

  void advance(std::chrono::milliseconds duration) {
    // Moves the clock in one jump, which lets a test stop at an exact moment, such as halfway
    // through an animation.
    scenario.pointer().platform().dispatcher().advance_clock(duration);
    scenario.settle();
  }
};

TEST(ToastFrames, SlideDownAndFadeInThenSlideRightAndFadeOut) {
  struct Case {
    bool dismissing;
    float p;
    float opacity;
    std::optional<float> top;
    std::optional<float> left;
  };
  // Entering, top is -45 * (1 - p) and opacity p; leaving, left is 45 * p and opacity 1 - p. The
  // axis that does not move has no value, rather than 0.
  for (const Case& c : {Case{false, 0, 0, -45, std::nullopt}, Case{false, 0.5f, 0.5f, -22.5f, std::nullopt},
                        Case{false, 1, 1, 0, std::nullopt}, Case{true, 0, 1, std::nullopt, 0},
                        Case{true, 0.5f, 0.5f, std::nullopt, 22.5f}, Case{true, 1, 0, std::nullopt, 45}}) {
    const toaster::ToastFrame frame = toaster::toast_frame(c.dismissing, c.p);
    EXPECT_FLOAT_EQ(frame.opacity, c.opacity);
    EXPECT_EQ(frame.top_px, c.top);
    EXPECT_EQ(frame.left_px, c.left);
  }
}

TEST_F(ToasterFixture, SevenToastsShowTheFiveNewestAndDismissingTheNewestBringsBackTheSixth) {
  make_toaster();
  xlog::testing::LogCapture capture;
  std::vector<float> hues;
  for (std::size_t i = 0; i < 7; ++i) hues.push_back(hue_of(i));
  const std::vector<Entity<SkinnedToast>> toasts = add(hues);
  scenario.play(testing::kPastAnimations);

  EXPECT_FALSE(drawn(hues[0]).has_value());
  EXPECT_FALSE(drawn(hues[1]).has_value());
  float previous_top = -1;
  for (std::size_t i = 2; i < 7; ++i) {
    const std::optional<DrawnQuad> quad = drawn(hues[i]);
    ASSERT_TRUE(quad.has_value()) << "toast " << i;
    EXPECT_GT(quad->bounds.origin.y.value, previous_top) << "oldest at the top";
    previous_top = quad->bounds.origin.y.value;
  }
  std::vector<std::string> counts;
  for (const std::string& message : capture.messages()) {
    if (message.starts_with("toast_entities.len=")) counts.push_back(message);
  }
  // Each() passes on an empty list, so the count lines must first be shown to exist.
  EXPECT_FALSE(counts.empty());
  EXPECT_THAT(counts, ::testing::Each(::testing::StrEq("toast_entities.len=5")));

  // Of the seven, 2 to 6 were drawn; without 6 the five newest are 1 to 5, so 1 returns and 0
  // stays out.
  dismiss(toasts[6]);
  scenario.play(testing::kPastAnimations);
  EXPECT_EQ(listed(), 6u);
  EXPECT_FALSE(drawn(hues[6]).has_value());
  EXPECT_TRUE(drawn(hues[1]).has_value());
  EXPECT_FALSE(drawn(hues[0]).has_value());
}

TEST_F(ToasterFixture, EachPlacementPutsTheColumnInItsPlace) {
  // Right is 800 - 8 - 200 = 592, centre (800 - 200) / 2 = 300 and bottom 600 - 8 - 40 = 552.
  struct Case {
    ToasterPlacement placement;
    float x;
    float y;
  };
  // 800 × 600 window, 8 px inside it, 200 × 40 toasts.
  for (const Case& c : {Case{ToasterPlacement::TopLeft, 8, 8}, Case{ToasterPlacement::TopCenter, 300, 8},
                        Case{ToasterPlacement::TopRight, 592, 8}, Case{ToasterPlacement::BottomRight, 592, 552},
                        Case{ToasterPlacement::BottomCenter, 300, 552}, Case{ToasterPlacement::BottomLeft, 8, 552}}) {
    placement = c.placement;
    make_toaster();
    add({hue_of(0)});
    scenario.play(testing::kPastAnimations);
    const std::optional<DrawnQuad> quad = drawn(hue_of(0));
    ASSERT_TRUE(quad.has_value());
    EXPECT_EQ(quad->bounds.origin, (geometry::Point<geometry::Pixels>{px(c.x), px(c.y)}))
        << "placement " << static_cast<int>(c.placement);
  }
}

// Under a 48 px title bar: the column starts 8 px below it and a toast
// sliding in is cut at its edge; clicks beside the column and between two
// toasts reach the page, clicks on a toast do not.
TEST_F(ToasterFixture, BelowATopInsetTheStackStartsUnderItAndOnlyItsToastsTakeClicks) {
  top_inset = px(48);
  add({hue_of(0), hue_of(1)});
  // Taken before any animation time has passed: its place is 48 + 8 = 56, and it starts 45 px
  // higher, at 11.
  const DrawnQuad entering = *drawn(hue_of(0));
  EXPECT_LT(entering.bounds.origin.y.value, 48.0f) << "it slides in from above its place";
  EXPECT_GE(entering.mask_top, 48.0f) << "but is cut at the inset";
  scenario.play(testing::kPastAnimations);
  EXPECT_EQ(drawn(hue_of(0))->bounds.origin, (geometry::Point<geometry::Pixels>{px(592), px(56)}));
  EXPECT_EQ(drawn(hue_of(1))->bounds.origin, (geometry::Point<geometry::Pixels>{px(592), px(56 + 40 + 12)}));

  // `clicks_below` is the running total after each click, so a toast that swallows its click
  // leaves it at 3. The toasts cover x 592 to 792, the first y 56 to 96 and the second 108 to 148,
  // which puts y 102 in the gap.
  const struct {
    const char* where;
    float x;
    float y;
    int clicks_below;
  } clicks[] = {
      {"over the inset", 700, 20, 1},
      {"beside the column", 300, 70, 2},
      {"between the two toasts", 700, 56 + 40 + 6, 3},
      {"on a toast", 700, 70, 3},
      {"below the column", 700, 200, 4},
  };
  for (const auto& click : clicks) {
    scenario.pointer().click(click.x, click.y);
    scenario.settle();
    EXPECT_EQ(clicks_below, click.clicks_below) << click.where;
  }
}

TEST_F(ToasterFixture, AtTheBottomNewerToastsStackBelowOlderOnes) {
  placement = ToasterPlacement::BottomCenter;
  add({hue_of(0), hue_of(1)});
  scenario.play(testing::kPastAnimations);
  // 0.75 rem = 12 px between them.
  EXPECT_EQ(drawn(hue_of(1))->bounds.origin, (geometry::Point<geometry::Pixels>{px(300), px(552)}));
  EXPECT_EQ(drawn(hue_of(0))->bounds.origin, (geometry::Point<geometry::Pixels>{px(300), px(552 - 40 - 12)}));
}

TEST_F(ToasterFixture, TheFirstRenderSlidesDownAndFadesInAndItsEndEmitsNothing) {
  int completions = 0;
  const Entity<SkinnedToast> toast = add({hue_of(0)}).front();
  // The subscription is kept until the end of the test so that a late event would still be
  // counted; `completions` is declared earlier and so outlives the callback that refers to it.
  std::optional<zuda::subscription::Subscription> watch = scenario.update([&](Window&, App& app) {
    return app.on_notify_entity_event<zuda::event::DismissCompletedEvent>(
        toast, [&](const zuda::event::DismissCompletedEvent&, App&) { ++completions; });
  });
  const DrawnQuad start = *drawn(hue_of(0));
  EXPECT_FLOAT_EQ(start.alpha, 0.0f);
  EXPECT_FLOAT_EQ(start.bounds.origin.y.value, 8.0f - 45.0f);
  advance(75ms);
  // 75 ms is half of the 150 ms animation, so the curve is evaluated at 0.5, and the same eased
  // value drives both the opacity and the 45 px slide.
  const float eased = zuda::animation::easing::cubic_bezier(0.4f, 0.0f, 0.2f, 1.0f)(0.5f);
  const DrawnQuad halfway = *drawn(hue_of(0));
  EXPECT_NEAR(halfway.alpha, eased, 1e-4f);
  EXPECT_NEAR(halfway.bounds.origin.y.value, 8.0f - 45.0f + 45.0f * eased, 0.5f);
  scenario.play(testing::kPastAnimations);
  EXPECT_FLOAT_EQ(drawn(hue_of(0))->alpha, 1.0f);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(listed(), 1u);
}

TEST_F(ToasterFixture, TheCloseButtonDismissesAndTheClickGoesNoFurther) {
  const Entity<SkinnedToast> toast = add({hue_of(0)}).front();
  scenario.play(testing::kPastAnimations);
  const DrawnQuad row = *drawn(hue_of(0));
  const std::vector<DrawnQuad> buttons = quads_of(scenario, kCloseColour);
  ASSERT_EQ(buttons.size(), 1u);
  const DrawnQuad button = buttons.front();
  EXPECT_FLOAT_EQ(button.bounds.origin.x.value + 16, row.bounds.origin.x.value + kToastWidth) << "the last child";

  int dismissals = 0;
  std::optional<zuda::subscription::Subscription> watch = scenario.update([&](Window&, App& app) {
    // The watch is on the skin, so it would see a request relayed outwards from the inner toast.
    return app.on_notify_entity_event<zuda::event::DismissEvent>(
        toast, [&](const zuda::event::DismissEvent&, App&) { ++dismissals; });
  });
  const float x = button.bounds.origin.x.value + 8;
  const float y = button.bounds.origin.y.value + 8;
  scenario.pointer().move_to(x, y);
  // Resting on the button this long opens its tooltip; the click that follows is made with the
  // tooltip showing.
  advance(600ms);
  EXPECT_FALSE(quads_of(scenario, color::white()).empty()) << "the tooltip's chrome";
  scenario.pointer().click(x, y);
  scenario.settle();
  EXPECT_EQ(clicks_below, 0);
  EXPECT_EQ(dismissals, 0) << "the request goes inward, not back out";

  advance(75ms);
  const float eased = zuda::animation::easing::cubic_bezier(0.4f, 0.0f, 0.2f, 1.0f)(0.5f);
  const DrawnQuad leaving = *drawn(hue_of(0));
  EXPECT_NEAR(leaving.alpha, 1.0f - eased, 1e-4f);
  EXPECT_NEAR(leaving.bounds.origin.x.value, row.bounds.origin.x.value + 45.0f * eased, 0.5f);
  EXPECT_EQ(listed(), 1u) << "not before the exit has played";
  scenario.play(testing::kPastAnimations);
  EXPECT_EQ(listed(), 0u);
  EXPECT_FALSE(drawn(hue_of(0)).has_value());
}

TEST_F(ToasterFixture, ATimeoutDismissesWithoutACloseButtonAndHoveringDoesNotPauseIt) {
  xlog::testing::LogCapture capture;
  const Entity<SkinnedToast> toast = add({hue_of(0)}, 3s).front();
  const std::string id = id_text(toast);
  advance(testing::kPastAnimations);
  // The skin still writes a close button into the state, but a toast with a timeout does not draw
  // it.
  EXPECT_TRUE(quads_of(scenario, kCloseColour).empty());
  const DrawnQuad row = *drawn(hue_of(0));
  scenario.pointer().move_to(row.bounds.origin.x.value + 20, row.bounds.origin.y.value + 20);

  // The time already spent on the entrance counts towards the timeout, so it is subtracted: the
  // clock stands at 2999 ms here and the next 1 ms completes 3 s.
  advance(3000ms - testing::kPastAnimations - 1ms);
  EXPECT_THAT(capture.messages(), ::testing::Not(::testing::Contains("dismiss, toast_id=" + id)));
  advance(1ms);
  EXPECT_THAT(capture.messages(), ::testing::Contains("dismiss, toast_id=" + id));
  scenario.play(160ms);
  EXPECT_EQ(listed(), 0u);
  EXPECT_THAT(capture.messages(), ::testing::Contains("on_dismiss, toast_id=" + id));
  EXPECT_EQ(clicks_below, 0);
}

TEST_F(ToasterFixture, AnUndrawnToastWhoseTimerFiresLeavesOnlyAfterItIsDrawnAgain) {
  const Entity<SkinnedToast> oldest = add({hue_of(0)}, 1s).front();
  std::vector<float> hues;
  for (std::size_t i = 1; i < 6; ++i) hues.push_back(hue_of(i));
  // Five newer toasts fill the five drawn places and push the oldest out of view while its timer
  // is running.
  const std::vector<Entity<SkinnedToast>> newer = add(hues);
  scenario.play(1100ms);
  EXPECT_TRUE(scenario.update([&](Window&, App& app) { return oldest.read(app).state_ref()->dismissing; }));
  EXPECT_EQ(listed(), 6u) << "undrawn, it has not played its exit";

  // The newest has to finish its exit before its place is free; the oldest is then drawn and
  // starts its own, which needs a second play().
  dismiss(newer.back());
  scenario.play(testing::kPastAnimations);
  EXPECT_EQ(listed(), 5u) << "the newest, after its exit";
  const std::optional<DrawnQuad> leaving = drawn(hue_of(0));
  ASSERT_TRUE(leaving.has_value()) << "drawn again, exiting";
  EXPECT_LT(leaving->alpha, 1.0f);
  scenario.play(testing::kPastAnimations);
  EXPECT_EQ(listed(), 4u) << "the oldest, after its own";
  EXPECT_FALSE(drawn(hue_of(0)).has_value());
}

TEST_F(ToasterFixture, DroppingTheToasterReleasesItAndEveryToastItLists) {
  // Taken before a toaster exists, so the count must come back down to exactly this: each toast
  // adds two entities and the toaster adds its own.
  const std::uint32_t before =
      scenario.update([](Window&, App& app) { return app.entity_manager().counter().live_count(); });
  // The returned handles are discarded at once; kept, they would hold the toasts alive after the
  // toaster is gone.
  add({hue_of(0), hue_of(1), hue_of(2)});
  scenario.play(testing::kPastAnimations);
  toaster.reset();
  // Builds the page again without the toaster's view, which the frame drawn before still had.
  scenario.pointer().redraw();
  scenario.settle();
  EXPECT_EQ(scenario.update([](Window&, App& app) { return app.entity_manager().counter().live_count(); }), before);
}

}  // namespace
}  // namespace headless::tests
