// The kit's toasts in a window's toaster: the 3 s default, a toast without
// a delay and its close button, the stack in the top right corner, the one
// dismissal that travels, the update notice and its click, and the stop
// under the quillet skin.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <concepts>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "headless/testing/popper.h"
#include "headless/toaster/toast.h"
#include "lomira_ui/components/toast.h"
#include "lomira_ui/xtheme/theme.h"
#include "lomira_ui/xtoaster/app.h"
#include "quillet_ui/xtheme/theme.h"
#include "tabler_assets.h"
#include "radix_themes/xtheme/theme.h"
#include "xlog/testing/log_capture.h"
#include "xsemantic_version/semantic_version.h"
#include "xstd/error.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/element/any_view.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"

namespace lomira_ui::components::kit_toast_test {
namespace {

using namespace std::chrono_literals;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using zuda::app::App;
using zuda::entity::Context;
using zuda::entity::Entity;
using zuda::event::DismissCompletedEvent;
using zuda::event::DismissEvent;
using zuda::window::Window;

// An 800 × 600 window whose content is a box under the kit toaster.
struct ToastWindow {
  // Declared before `scenario`, whose root closure reads it. It is still empty while the scenario
  // is built, since making a toaster needs the App, and the closure then draws the bare box.
  std::optional<Entity<Toaster>> toaster;
  headless::testing::PopperScenario scenario{[this](Window&, App&) {
    zuda::components::Div content = zuda::testing::box_at(0, 0, 800, 600);
    if (toaster) content.child_(zuda::element::AnyView(*toaster));
    return content;
  }};

  explicit ToastWindow(xtheme::ThemeVariant variant = xtheme::ThemeVariant::Radix) {
    // The assets and both themes are installed before the toaster is made, so they are present for
    // whatever it and its toasts look up.
    toaster = scenario.update([&](Window&, App& app) {
      app.set_asset_manager(std::make_shared<tests::TablerAssets>());
      app.set_global(radix_themes::xtheme::Theme());
      app.set_global(xtheme::Theme(variant, radix_themes::xtheme::Theme(), quillet_ui::xtheme::Theme()));
      return toaster_entity(app);
    });
    // Draws a frame that contains the toaster; it was not yet set when the scenario was built.
    scenario.pointer().redraw();
  }

  // A kit toast from toast_entity, changed by `configure`, added in one
  // update of the toaster.
  template <std::invocable<Toast&> Configure>
  Entity<Toast> add(Configure configure) {
    // `configure` runs before the toast is handed to the toaster. A test that clears the timeout
    // therefore does so before the toaster sees the toast.
    Entity<Toast> toast = scenario.update([&](Window&, App& app) {
      Entity<Toast> made = toast_entity(app);
      made.update(app, [&](Toast& toast, Context<Toast>&) { configure(toast); });
      toaster->update(app, [&](Toaster& stack, Context<Toaster>& cx) { stack.add_toast_entity(made, cx); });
      return made;
    });
    scenario.settle();
    return toast;
  }
  // The constraint on the template above sends a literal such as "Saved" here. Without it the
  // template would match the literal exactly and be preferred to the conversion to `std::string`.
  Entity<Toast> add(std::string message) {
    return add([&](Toast& toast) { toast.set_message_(message); });
  }

  // Counts the toasts in the toaster's list, not those drawn. A toast that is playing its exit
  // still counts, and so do older ones beyond the five on screen.
  std::size_t listed() {
    return scenario.update([&](Window&, App& app) { return toaster->read(app).toast_entities().entities(app).size(); });
  }

  // Moves the test clock, which fires delays but does not play a toast's exit to its end. Tests
  // call `play` for that.
  void advance(std::chrono::milliseconds duration) {
    scenario.pointer().platform().dispatcher().advance_clock(duration);
    scenario.settle();
  }

  // The drawn row of `toast`: the kit entity's view, the skin's, the
  // behaviour-only toast's, its animation, its row.
  std::optional<geometry::Bounds<geometry::Pixels>> row_of(const Entity<Toast>& toast) {
    // The ids are read inside an update because entities need the App. They are plain values
    // afterwards and serve for the lookup outside it.
    const auto [skin, inner] = scenario.update([&](Window&, App& app) {
      const Entity<Toast::Skin>& skin = toast.read(app).skin();
      return std::pair(skin.entity_id(), skin.read(app).headless_toast().entity_id());
    });
    // The path must follow the nesting of the drawn elements exactly, so a change in how the kit
    // wraps the skin has to be repeated here. The result is empty when the toast is not drawn.
    return scenario.pointer().element_bounds({zuda::element::ElementId(toast.entity_id()),
                                              zuda::element::ElementId(skin), zuda::element::ElementId(inner),
                                              zuda::element::ElementId(xstd::SharedString("Animation"), 0u), "Toast"});
  }
};

TEST(KitToast, LeavesThreeSecondsAfterItWasAddedOnceItsExitHasPlayed) {
  ToastWindow w;
  int completions = 0;
  const Entity<Toast> toast = w.add("Saved");
  // The subscription is returned and held in `heard` so that it lasts to the end of the test.
  const auto heard = w.scenario.update([&](Window&, App& app) {
    return app.on_notify_entity_event<DismissCompletedEvent>(toast, [&](const DismissCompletedEvent&, App&) {
      ++completions;
    });
  });
  // Stops at 2999 ms, then adds the last millisecond, so the delay is pinned to exactly 3000 ms.
  w.advance(3000ms - 1ms);
  EXPECT_FALSE(w.scenario.update([&](Window&, App& app) { return toast.read(app).state_ref()->dismissing; }));
  w.advance(1ms);
  EXPECT_TRUE(w.scenario.update([&](Window&, App& app) { return toast.read(app).state_ref()->dismissing; }));
  EXPECT_EQ(w.listed(), 1u) << "not before its exit has played";
  // The toast is already marked as dismissing; finishing its exit is what takes it off the list
  // and sends the completion.
  w.scenario.play(headless::testing::kPastAnimations);
  EXPECT_EQ(w.listed(), 0u);
  EXPECT_EQ(completions, 1);
}

// The dismissal goes from the kit toast to the skin and then to the inner toast, and the
// completion comes back up to the kit. Listeners sit at all three levels, so a repeat at any of
// them would add an entry to `heard`.
TEST(KitToast, OnlyTheFirstDismissalTravelsDownAndItsCompletionComesBackOnce) {
  ToastWindow w;
  const Entity<Toast> toast = w.add("Saved");
  std::vector<std::string> heard;
  std::vector<zuda::subscription::Subscription> subscriptions;
  w.scenario.update([&](Window&, App& app) {
    const Entity<Toast::Skin> skin = toast.read(app).skin();
    const Entity<headless::toaster::Toast> inner = skin.read(app).headless_toast();
    subscriptions.push_back(app.on_notify_entity_event<DismissEvent>(
        skin, [&](const DismissEvent&, App&) { heard.push_back("skin dismiss"); }));
    subscriptions.push_back(app.on_notify_entity_event<DismissEvent>(
        inner, [&](const DismissEvent&, App&) { heard.push_back("toast dismiss"); }));
    subscriptions.push_back(app.on_notify_entity_event<DismissCompletedEvent>(
        toast, [&](const DismissCompletedEvent&, App&) { heard.push_back("kit completed"); }));
  });
  w.scenario.settle();
  // The two requests are sent in separate updates, so the second arrives as an event of its own
  // while the toast is already leaving.
  for (int i = 0; i < 2; ++i) {
    w.scenario.update([&](Window&, App& app) { app.notify_entity_event(toast.entity_id(), DismissEvent{}); });
  }
  w.scenario.play(headless::testing::kPastAnimations);
  EXPECT_THAT(heard, ElementsAre("skin dismiss", "toast dismiss", "kit completed"));
  EXPECT_EQ(w.listed(), 0u);
}

TEST(KitToast, WithoutADelayItShowsTheCloseButtonAndStaysUntilItIsClicked) {
  ToastWindow w;
  w.add([](Toast& toast) {
    toast.set_message_("Failed");
    // No timeout means the toast stays until something dismisses it.
    toast.state_ref_mut()->timeout.reset();
  });
  // More than three times the default delay, so a timer still running would have removed the
  // toast.
  w.advance(10s);
  EXPECT_EQ(w.listed(), 1u);
  ASSERT_TRUE(w.scenario.pointer().element_bounds({"CloseButton", "CloseButton"})) << "the radix button in its box";
  w.scenario.pointer().click_element({"CloseButton", "CloseButton"});
  w.scenario.play(headless::testing::kPastAnimations);
  EXPECT_EQ(w.listed(), 0u);
}

// A toast that would leave by itself may still sit over what the user wants
// next: its X closes it at once.
TEST(KitToast, WithItsDelayItStillShowsTheCloseButtonAndLeavesWhenItIsClicked) {
  ToastWindow w;
  w.add("Saved");
  w.scenario.play(headless::testing::kPastAnimations);  // in its place
  ASSERT_TRUE(w.scenario.pointer().element_bounds({"CloseButton", "CloseButton"}));
  // The toast has finished sliding in by now, so the click lands on the button in its resting
  // place.
  w.scenario.pointer().click_element({"CloseButton", "CloseButton"});
  w.scenario.play(headless::testing::kPastAnimations);
  EXPECT_EQ(w.listed(), 0u) << "well before its 3 s";
}

// Index 0 is the oldest toast and index 6 the newest.
TEST(KitToast, TheToasterStacksTheFiveNewestInTheTopRightCornerAndClosingOneBringsBackTheNextOlder) {
  ToastWindow w;
  std::vector<Entity<Toast>> toasts;
  // The timeouts are cleared because playing the animations moves time on, and a toast leaving by
  // itself would upset the column.
  for (int i = 0; i < 7; ++i) toasts.push_back(w.add([](Toast& toast) { toast.state_ref_mut()->timeout.reset(); }));
  w.scenario.play(headless::testing::kPastAnimations);

  // Each card is 20 rem wide, 8 px inside the window's top and right edges,
  // 0.75 rem below the one before; the newest is at the bottom.
  const auto expect_column = [&](std::size_t oldest_drawn) {
    // The running top edge starts at the 8 px margin. Each step adds the measured height of the
    // row and the 12 px gap, so the check does not rely on a fixed card height.
    float top = 8;
    for (std::size_t i = oldest_drawn; i < oldest_drawn + 5; ++i) {
      SCOPED_TRACE(::testing::Message() << "toast " << i);
      const auto row = w.row_of(toasts[i]);
      // A failed assertion leaves only this lambda; the test itself goes on.
      ASSERT_TRUE(row);
      // With a 320 px card the left edge is at 800 - 8 - 320 = 472.
      EXPECT_FLOAT_EQ(row->origin.x.value, 800 - 8 - 320);
      EXPECT_FLOAT_EQ(row->size.width.value, 320);
      EXPECT_FLOAT_EQ(row->origin.y.value, top);
      top = row->origin.y.value + row->size.height.value + 12;
    }
  };
  // Of seven toasts the five newest are drawn, which are indexes 2 to 6.
  expect_column(2);
  // As the toaster's timer does: the request, and a frame for the exit.
  w.scenario.update([&](Window&, App& app) {
    toasts[6].update(app, [](Toast&, Context<Toast>& cx) {
      cx.emit(DismissEvent{});
      cx.notify();
    });
  });
  // This first run lets the dismissed toast finish its exit, which frees a place in the column.
  w.scenario.play(headless::testing::kPastAnimations);
  EXPECT_EQ(w.listed(), 6u);
  w.scenario.play(headless::testing::kPastAnimations);  // the returning toast slides in again
  // Toast 6 is gone, so the newest is now index 5 and the column holds indexes 1 to 5.
  toasts.pop_back();
  expect_column(1);
}

// A toast is added as well, so the stop may come from the empty toaster or from its first toast.
// The expected wording is "not implemented", without the "yet" that the slider and the text inputs
// use.
TEST(KitToastDeathTest, StopsUnderTheQuilletSkin) {
  EXPECT_DEATH(
      {
        ToastWindow w(xtheme::ThemeVariant::Quillet);
        w.add("Saved");
      },
      "not implemented");
}

// ---- The update notice ----------------------------------------------------------

struct UpdateNotice {
  ToastWindow w;
  // Returns the listed toasts by value, so they can be used after the update has ended.
  std::vector<Entity<Toast>> shown() {
    return w.scenario.update([&](Window&, App& app) { return w.toaster->read(app).toast_entities().entities(app); });
  }
  // `version` must be a valid semantic version, because the parse result is dereferenced without a
  // check.
  void offer(std::string_view version) {
    w.scenario.update([&](Window&, App& app) {
      xtoaster::toast_app_update(*xsemantic_version::SemanticVersion::parse(version), *w.toaster, app);
    });
    w.scenario.settle();
    // The notice must have finished sliding in before `click_body` measures its row, or the click
    // could miss it.
    w.scenario.play(headless::testing::kPastAnimations);
  }
  // A click on the notice's text, away from its close button.
  void click_body() {
    // Needs at least one listed toast, so `offer` has to come first.
    const auto row = w.row_of(shown().front());
    ASSERT_TRUE(row);
    // With the row's left edge at 472 the click falls at x = 496, halfway down the card.
    w.scenario.pointer().click(row->origin.x.value + 24, row->origin.y.value + row->size.height.value / 2);
  }
  // One entry per restart request, holding the program to start, or nothing when no path was
  // given.
  const std::vector<std::optional<std::filesystem::path>>& restarts() {
    return w.scenario.pointer().platform().restarts();
  }
};

TEST(UpdateNotice, OffersTheVersionWithTheCloseIconAndNoTimer) {
  // Started before the offer, since the record looked for below is written while the notice is
  // being made.
  xlog::testing::LogCapture capture;
  UpdateNotice notice;
  notice.offer("1.2.3");
  // Well past the 3 s default, so the notice is still listed only because it has no timer.
  notice.w.advance(10s);
  const std::vector<Entity<Toast>> shown = notice.shown();
  ASSERT_EQ(shown.size(), 1u);
  notice.w.scenario.update([&](Window&, App& app) {
    const auto state = shown.front().read(app).state_ref();
    EXPECT_EQ(state->message, "Click to update to v1.2.3");
    EXPECT_TRUE(state->close_icon);
    EXPECT_FALSE(state->timeout);
  });
  EXPECT_TRUE(notice.w.scenario.pointer().element_bounds({"CloseButton", "CloseButton"}));
  bool logged = false;
  // Other records may be captured too, so the loop looks for one match and does not check the
  // whole list.
  for (const auto& record : capture.records()) {
    logged |= record.target == "lomira_ui::xtoaster::app" && record.message == "toast_app_update";
  }
  EXPECT_TRUE(logged);
}

// The platform reports the installation folder, and the restart must name the program within it.
// That is why the last part of the expected path appears twice.
TEST(UpdateNotice, AClickOnTheBodyRestartsIntoTheProgramInsideTheInstallationAndLeavesTheNoticeOpen) {
  UpdateNotice notice;
  notice.w.scenario.pointer().platform().set_app_path(std::filesystem::path("/opt/lomira-ai-chat"));
  notice.offer("1.2.3");
  notice.click_body();
  EXPECT_THAT(notice.restarts(), ElementsAre(std::filesystem::path("/opt/lomira-ai-chat/lomira-ai-chat")));
  // Gives an exit time to finish, so a notice that had started to leave would be gone by the next
  // check.
  notice.w.scenario.play(headless::testing::kPastAnimations);
  EXPECT_EQ(notice.shown().size(), 1u) << "the click does not dismiss";
}

TEST(UpdateNotice, WithoutTheApplicationsPathTheFailureIsLoggedAndTheRestartGoesAhead) {
  UpdateNotice notice;
  // The platform's answer is an error instead of a path.
  notice.w.scenario.pointer().platform().set_app_path(xstd::fail("no installation folder"));
  notice.offer("2.0.0");
  // Started after the offer, so only what the click logs is examined.
  xlog::testing::LogCapture capture;
  notice.click_body();
  // Exactly one restart, with no path, shows that the failure did not stop it.
  EXPECT_THAT(notice.restarts(), ElementsAre(std::nullopt));
  const std::vector<xlog::testing::CapturedRecord> records = capture.records();
  std::vector<std::string> errors;
  for (const auto& record : records) {
    // A record may lack a file name, in which case an empty string takes its place and the match
    // below fails instead of the access.
    if (record.level == xlog::Level::Error) errors.push_back(record.file.value_or("") + ": " + record.message);
  }
  // Requires a single error record, which must name both the source file and the platform's
  // reason.
  EXPECT_THAT(errors, ElementsAre(AllOf(HasSubstr("lomira-ui/src/xtoaster/app.cpp"),
                                        HasSubstr("no installation folder"))));
}

}  // namespace
}  // namespace lomira_ui::components::kit_toast_test
