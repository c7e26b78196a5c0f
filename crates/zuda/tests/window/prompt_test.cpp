/*
 * Follows window prompts from question to answer. The fixture asks through the window, wraps the
 * receiver it gets back in a foreground task, and the tests poll that task for the index of the
 * chosen answer or for a cancellation. The answer comes from a view of the tests' own, from the
 * platform's test window, or from the framework's fallback view, which is drawn and then clicked
 * with mouse events. Focus is watched throughout, since a prompt takes it while shown and hands it
 * back once answered.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/app_fixture.h"
#include "color/hsla.h"
#include "xlog/testing/log_capture.h"
#include "zuda/future/oneshot.h"
#include "zuda/future/waker.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/components/fallback_prompt.h"
#include "zuda/prompt/prompt_builder.h"
#include "zuda/prompt/prompt_handle.h"
#include "zuda/scene/primitives.h"

namespace zuda::tests {
namespace {

using ::testing::AllOf;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;
using windowing::PromptButton;
using windowing::PromptLevel;
using prompt::PromptResponse;
using window::Window;
using Outcome = std::expected<std::size_t, future::Cancelled>;

// What a prompt's task yields when the prompt goes away before it is answered.
const Outcome kCancelled = std::unexpected(future::Cancelled{});
// Tests answer by position: 0 is "Quit", 1 is "cancel". The second is recognised whatever its case
// and reaches views and platform as "Cancel" of the Cancel kind, while "Quit" stays Other.
constexpr std::array<std::string_view, 2> kAnswers{"Quit", "cancel"};

// A prompt view of the tests' own: it keeps what it was asked and answers
// when the test makes it emit.
struct TestPrompt {
  static constexpr std::string_view type_name = "zuda::tests::TestPrompt";
  using Events = event::Emits<PromptResponse>;

  std::string message;
  std::vector<PromptButton> answers;
  // Made when the view is built; the window's focus is compared with its id.
  focus::FocusHandle focus;

  const focus::FocusHandle& focus_handle() const { return focus; }
  xstd::SharedString render(Window&, Context<TestPrompt>&) { return "prompt"; }
};

// Turns the receiver into a future the executor can spawn. The receiver is taken by value so that
// it lives in the coroutine's frame; a reference would dangle once ask() has returned.
future::Future<Outcome> receive(future::OneshotReceiver<std::size_t> receiver) {
  Outcome outcome = co_await std::move(receiver);
  co_return outcome;
}

struct PromptFixture : AppFixture {
  windowing::AnyWindowHandle window = open_window("main");
  // How often the custom builder ran; it stays 0 until use_test_prompts() installs one.
  int built = 0;

  // Replaces the default builder for the whole app. The new one captures the fixture, so prompts
  // may be asked only while the fixture lives.
  void use_test_prompts() {
    update([&](AppManager& manager) {
      manager.app().set_prompt_builder(prompt::PromptBuilder::custom(
          [this](PromptLevel, std::string_view message, std::optional<std::string_view>,
                 std::span<const PromptButton> answers, prompt::PromptHandle handle, Window& window, App& app) {
            ++built;
            const Entity<TestPrompt> view = app.new_entity<TestPrompt>([&](Context<TestPrompt>&) {
              // The message and answers arrive as a string view and a span, which own nothing, so
              // the view keeps copies.
              return TestPrompt{std::string(message), {answers.begin(), answers.end()}, app.new_focus_handle()};
            });
            // The handle is given up here together with the view, which links the two: a response
            // the view emits later becomes the waiting task's answer.
            return std::move(handle).with_view(view, window, app);
          }));
    });
  }
  // Asks and spawns the waiting task in one window update. The result of the update is
  // dereferenced unchecked, here and in the helpers below, so the window must still be open.
  future::Task<Outcome> ask(std::string_view message) {
    return *update_window(window, [&](Window& window, App& app) {
      auto receiver = window.prompt(PromptLevel::Warning, message, "Unsaved work is lost.", kAnswers, app);
      return app.foreground_executor().spawn(receive(std::move(receiver)));
    });
  }
  // Runs the queued work first, because an answer reaches the task only once the spawned coroutine
  // has been resumed. Nothing wakes the test, so each call is a fresh look; an empty result means
  // still waiting.
  std::optional<Outcome> poll(future::Task<Outcome>& task) {
    platform->dispatcher().run_until_parked();
    return task.poll(future::Waker::noop());
  }
  // The test prompt the window shows, if any.
  std::optional<Entity<TestPrompt>> shown() {
    return *update_window(window, [](Window& window, App&) -> std::optional<Entity<TestPrompt>> {
      if (window.pending_prompt() == nullptr) return std::nullopt;
      // A view of another type fails the downcast, so an empty result means no test prompt, not
      // necessarily no prompt: the fallback gives the same.
      return window.pending_prompt()->view().entity().downcast<TestPrompt>();
    });
  }
  // The message of the test prompt the window shows, read without keeping a
  // handle of its view (which would keep the prompt alive).
  std::optional<std::string> shown_message() {
    return *update_window(window, [](Window& window, App& app) -> std::optional<std::string> {
      if (window.pending_prompt() == nullptr) return std::nullopt;
      // The downcast is not checked, so this is for prompts built by the test builder. The message
      // is copied out, and the temporary view handle ends with the statement.
      return window.pending_prompt()->view().entity().downcast<TestPrompt>()->read(app).message;
    });
  }
  // Emits as the view itself would when an answer is chosen. The caller's handle keeps the view
  // alive, so this also works after the prompt has been taken down.
  void respond(const Entity<TestPrompt>& view, std::size_t index) {
    update([&](AppManager& manager) {
      manager.app().update_entity(view, [&](TestPrompt&, Context<TestPrompt>& cx) { cx.emit(PromptResponse{index}); });
    });
  }
  std::optional<focus::FocusId> focused() {
    return *update_window(window, [](Window& window, App&) { return window.focused(); });
  }
  focus::FocusHandle focus_new_handle() {
    return *update_window(window, [](Window& window, App& app) {
      focus::FocusHandle handle = app.new_focus_handle();
      window.focus(handle);
      return handle;
    });
  }
  zuda::testing::TestWindow& native() { return *platform->window(window); }

  bool fallback_shown() {
    return *update_window(window, [](Window& window, App&) {
      return window.pending_prompt() != nullptr &&
             window.pending_prompt()->view().entity().downcast<components::FallbackPromptRenderer>().has_value();
    });
  }
  bool dirty() {
    return *update_window(window, [](Window& window, App&) { return window.invalidator().is_dirty(); });
  }
  // Marks the window for redrawing and draws it, after which the rendered frame holds the prompt's
  // hitboxes and quads. Tests that read that frame must come through here first.
  void redraw() {
    (void)update_window(window, [](Window& window, App& app) {
      window.refresh();
      window.draw(app);
    });
  }
  // Where the fallback's answer buttons were drawn: their hitboxes, the last
  // of the frame (the prompt is drawn over the content), in answer order.
  std::vector<geometry::Point<geometry::Pixels>> drawn_buttons(std::size_t answers) {
    redraw();
    return *update_window(window, [answers](Window& window, App&) {
      const std::vector<hitbox::Hitbox>& hitboxes = window.rendered_frame().hitboxes;
      std::vector<geometry::Point<geometry::Pixels>> centres;
      // Starts at the last `answers` hitboxes: with 5 hitboxes and 2 answers, at index 3. The
      // minimum keeps the unsigned subtraction from wrapping when there are fewer, and the result
      // is then shorter than asked, so callers check its size.
      for (std::size_t i = hitboxes.size() - std::min(answers, hitboxes.size()); i < hitboxes.size(); ++i) {
        const geometry::Bounds<geometry::Pixels>& bounds = hitboxes[i].bounds;
        centres.push_back({bounds.origin.x + geometry::px(bounds.size.width.value / 2), bounds.origin.y + geometry::px(bounds.size.height.value / 2)});
      }
      return centres;
    });
  }
  // The move comes first so that the mouse is already over the target when the press arrives;
  // press and release at one point then make a click.
  void click(geometry::Point<geometry::Pixels> at) {
    send(window, mouse::MouseMoveEvent{.position = at, .pressed_button = {}, .modifiers = {}});
    send(window, mouse::MouseDownEvent{.button = mouse::MouseButton::Left, .position = at, .click_count = 1});
    send(window, mouse::MouseUpEvent{.button = mouse::MouseButton::Left, .position = at, .click_count = 1});
  }
};

TEST(PromptButton, OkAndCancelInAnyCaseAreTheStandardAnswers) {
  struct Case {
    std::string_view label;
    PromptButton::Kind kind;
    std::string_view shown;
  };
  // The whole label has to match, ignoring case: "okay" begins with "ok" but stays Other.
  // Recognised labels are rewritten to the standard spelling, others are kept letter for letter.
  const Case cases[] = {
      {"OK", PromptButton::Kind::Ok, "Ok"},
      {"ok", PromptButton::Kind::Ok, "Ok"},
      {"o\u212A", PromptButton::Kind::Ok, "Ok"},  // the Kelvin sign lowercases to k
      {"CANCEL", PromptButton::Kind::Cancel, "Cancel"},
      {"Save", PromptButton::Kind::Other, "Save"},
      {"okay", PromptButton::Kind::Other, "okay"},
      {"", PromptButton::Kind::Other, ""},
  };
  for (const Case& c : cases) {
    const PromptButton button = PromptButton::from(c.label);
    EXPECT_EQ(button.kind, c.kind) << c.label;
    EXPECT_EQ(button.label.view(), c.shown) << c.label;
  }
}

TEST(WindowPrompt, TheViewAnswersOnceAndGivesTheFocusBack) {
  PromptFixture f;
  f.use_test_prompts();
  // Something must hold the focus before the prompt opens, or there would be nothing to give back.
  const focus::FocusHandle before = f.focus_new_handle();
  auto task = f.ask("Quit?");

  // Keeping this handle past the answer is what lets the test emit from the same view a second
  // time.
  const std::optional<Entity<TestPrompt>> view = f.shown();
  ASSERT_TRUE(view);
  const TestPrompt shown = f.update([&](AppManager& manager) { return view->read(manager.app()); });
  EXPECT_EQ(shown.message, "Quit?");
  EXPECT_THAT(shown.answers, ElementsAre(PromptButton{PromptButton::Kind::Other, "Quit"},
                                         PromptButton{PromptButton::Kind::Cancel, "Cancel"}));
  EXPECT_EQ(f.focused(), shown.focus.focus_id()) << "the prompt takes the focus";
  EXPECT_FALSE(f.poll(task).has_value()) << "waiting for the answer";

  f.respond(*view, 1);
  // Choosing the Cancel button is an answer like the others and yields its index; the cancelled
  // outcome is kept for prompts nobody answered.
  EXPECT_EQ(f.poll(task), Outcome(1));
  EXPECT_FALSE(f.shown().has_value()) << "an answered prompt is taken down";
  EXPECT_EQ(f.focused(), before.focus_id());

  // The focus moves to a third place first. If the second answer restored focus again, it would
  // jump back to the old handle and be noticed.
  const focus::FocusHandle elsewhere = f.focus_new_handle();
  f.respond(*view, 0);
  EXPECT_EQ(f.focused(), elsewhere.focus_id()) << "a second answer changes nothing";
}

TEST(WindowPrompt, APromptThatGoesAwayUnansweredIsCancelled) {
  PromptFixture f;
  f.use_test_prompts();
  auto replaced = f.ask("Quit?");
  // The first prompt is left unanswered on purpose of the check below, and no handle of its view
  // is held, since that would keep it alive.
  auto second = f.ask("Close?");
  EXPECT_EQ(f.poll(replaced), kCancelled) << "replaced by the second prompt";
  EXPECT_EQ(f.shown_message(), "Close?");

  // From here on only the task is polled, because the other helpers need an open window.
  f.update_window(f.window, [](Window& window, App&) { window.remove(); }).value();
  EXPECT_EQ(f.poll(second), kCancelled) << "its window closed";
}

TEST(WindowPrompt, TheDefaultBuilderAsksThePlatformFirst) {
  // Declared before the fixture, so it also records what is logged during set-up.
  xlog::testing::LogCapture capture;
  PromptFixture f;
  f.native().set_shows_prompts(true);
  auto task = f.ask("Quit?");
  ASSERT_EQ(f.native().asked_prompts().size(), 1u);
  const auto& asked = f.native().asked_prompts()[0];
  EXPECT_EQ(asked.level, PromptLevel::Warning);
  EXPECT_EQ(asked.message, "Quit?");
  EXPECT_EQ(asked.detail, "Unsaved work is lost.");
  EXPECT_THAT(asked.answers, ElementsAre(PromptButton{PromptButton::Kind::Other, "Quit"},
                                         PromptButton{PromptButton::Kind::Cancel, "Cancel"}));
  EXPECT_FALSE(f.shown().has_value()) << "nothing shown over the window";
  EXPECT_FALSE(f.native().answer_prompt(0)) << "the system shows it on a later loop turn";
  f.platform->dispatcher().run_until_parked();
  EXPECT_TRUE(f.native().answer_prompt(0));
  EXPECT_EQ(f.poll(task), Outcome(0));

  // The platform now declines, and the default builder has to fall back to its own view without
  // logging an error.
  f.native().set_shows_prompts(false);
  auto unshown = f.ask("Quit?");
  EXPECT_FALSE(f.poll(unshown).has_value()) << "the framework's own view asks";
  EXPECT_TRUE(f.fallback_shown());
  EXPECT_THAT(capture.messages(xlog::Level::Error), ::testing::IsEmpty());

  // The platform is willing again, so it would get this question too if the custom builder passed
  // it on.
  f.native().set_shows_prompts(true);
  f.use_test_prompts();
  auto custom = f.ask("Quit?");
  EXPECT_TRUE(f.shown());
  // The two are the first question and the declined one; the third added none.
  EXPECT_EQ(f.native().asked_prompts().size(), 2u) << "a custom builder does not ask the platform";
  EXPECT_EQ(f.built, 1);
}

TEST(FallbackPrompt, ClickingTheSecondButtonSendsOneOnceAndGivesTheFocusBack) {
  PromptFixture f;
  const focus::FocusHandle before = f.focus_new_handle();
  auto task = f.ask("Quit?");
  ASSERT_TRUE(f.fallback_shown()) << "shown over the content when the platform shows none";
  EXPECT_NE(f.focused(), before.focus_id()) << "the prompt takes the focus";
  // Drawing has to come before clicking, as the button positions are read from the frame's
  // hitboxes.
  const auto buttons = f.drawn_buttons(kAnswers.size());
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_LT(buttons[0].y, buttons[1].y) << "one button per row, in answer order";

  f.click(buttons[1]);
  EXPECT_EQ(f.poll(task), Outcome(1));
  EXPECT_FALSE(f.fallback_shown()) << "answered, the prompt goes";
  EXPECT_EQ(f.focused(), before.focus_id());
  // The next frame no longer shows it: a click where the button was answers
  // nothing and leaves the focus where it went back to.
  EXPECT_TRUE(f.dirty()) << "the prompt's going redraws the window";
  f.redraw();
  // Same point as before, now with a frame behind it that has no button there.
  f.click(buttons[1]);
  EXPECT_FALSE(f.fallback_shown());
  EXPECT_EQ(f.focused(), before.focus_id());
}

TEST(FallbackPrompt, DimsTheWindowInAHalfGreyAndEdgesItsButtonsInADarkGrey) {
  PromptFixture f;
  auto task = f.ask("Quit?");
  ASSERT_TRUE(f.fallback_shown());
  f.redraw();
  const auto [fills, borders] = *f.update_window(f.window, [](Window& window, App&) {
    std::vector<std::string> fills;
    std::vector<std::string> borders;
    // Sorts quads by what is visible in them. One with both a fill and an edge would land in both
    // lists; the buttons have an edge but no fill, or the fills would number more than two.
    for (const scene::Quad& quad : window.rendered_frame().scene.quads()) {
      if (quad.fill.color.a > 0) fills.push_back(fmt::format("{}", quad.fill.color));
      if (quad.border_widths.top.value > 0) borders.push_back(fmt::format("{}", quad.border_color));
    }
    return std::pair(fills, borders);
  });
  // Colours are compared as formatted text, so a mismatch prints readable values.
  const std::string backdrop = fmt::format("{}", color::opaque_grey(0.5f, 0.6f));
  const std::string button_edge = fmt::format("{}", color::opaque_grey(0.2f, 0.5f));
  // The order counts as well: the backdrop has to be painted beneath the panel.
  EXPECT_THAT(fills, ElementsAre(backdrop, fmt::format("{}", color::white()))) << "the backdrop, then the panel";
  // Each also accepts an empty list, so without the emptiness check a prompt with no edges would
  // pass.
  EXPECT_THAT(borders, AllOf(Not(IsEmpty()), Each(button_edge))) << "the answer buttons' edges";
}

TEST(WindowPrompt, PromptingWhileAPromptIsBuiltStops) {
  PromptFixture f;
  f.update([&](AppManager& manager) {
    // This builder asks for another prompt while the first is still being built. Its return type
    // is spelled out because the body has no return statement to deduce it from.
    manager.app().set_prompt_builder(prompt::PromptBuilder::custom(
        [](PromptLevel level, std::string_view message, std::optional<std::string_view> detail,
           std::span<const PromptButton>, prompt::PromptHandle, Window& window, App& app)
            -> prompt::RenderablePromptHandle {
          (void)window.prompt(level, message, detail, {}, app);
          // Reached only if the nested call returns; the process would then die without the
          // expected message and the test would fail.
          std::abort();
        }));
  });
  // The prompt runs in a child process, so its death leaves the test run going; the message on
  // standard error must match.
  EXPECT_DEATH((void)f.ask("Quit?"),
               "internal error: entered unreachable code: Re-entrant window prompting is not supported by ZORO");
}

}  // namespace
}  // namespace zuda::tests
