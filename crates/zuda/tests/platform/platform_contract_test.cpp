/*
 * Checks the rules that platform code shares: how callback slots behave when a callback replaces
 * or calls itself, how deferred steps run and die with their owner, which links may be opened, and
 * what the base classes answer for features a system lacks. Most of the slot and step tests use a
 * shared_ptr token captured by a callback, whose use count shows whether the callback still
 * exists. The remaining tests use a headless TestPlatform or TestDisplay, so no real window system
 * is needed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "xlog/testing/log_capture.h"
#include "zuda/app/weak_app.h"
#include "zuda/platform/callback_slot.h"
#include "zuda/platform/deferred_steps.h"
#include "zuda/platform/openable_url.h"
#include "zuda/platform/platform.h"
#include "zuda/testing/test_dispatcher.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/weak_window.h"

namespace zuda::platform {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Has no state or behaviour; it exists to give the window handle below a root type id.
struct ContractRoot {
  static constexpr std::string_view type_name = "zuda::platform::ContractRoot";
};
const windowing::AnyWindowHandle kContractHandle{{1, 1}, xstd::TypeId::of<ContractRoot>()};

// An input handler whose application is gone: its calls never reach the
// (absent) element handler.
input::PlatformInputHandler handler_of_released_app() {
  return {window::WeakWindow{kContractHandle, app::WeakApp()}.input_entry(), nullptr};
}

// A callback that logs `name` each time it runs and holds `token` while it lives.
std::move_only_function<void()> logging_callback(std::vector<std::string>& log, std::string name,
                                                 std::shared_ptr<int> token = nullptr) {
  // The token is moved into the closure, so a caller's use_count() falls back to 1 exactly when
  // the callback is destroyed. The log is captured by reference and has to outlive the callback.
  return [&log, name = std::move(name), token = std::move(token)] { log.push_back(name); };
}

TEST(CallbackSlot, APlatformCallbackStoredWhileItsPredecessorRunsWins) {
  std::vector<std::string> log;
  auto first_token = std::make_shared<int>();
  PlatformCallback<void()> slot;
  // The closure copies the token, which makes two owners: the test and the callback. The count of
  // 2 read after slot.set shows that storing a successor does not destroy the callback that is
  // still running.
  slot.set([&, token = first_token] {
    log.push_back("first");
    slot.set(logging_callback(log, "second"));
    EXPECT_EQ(first_token.use_count(), 2) << "the running callback lives until it returns";
  });

  EXPECT_TRUE(slot.call());
  EXPECT_EQ(first_token.use_count(), 1) << "dropped once it returned";
  // The second call runs what the first one stored, so a platform callback can hand over to a
  // successor.
  EXPECT_TRUE(slot.call());
  EXPECT_THAT(log, ElementsAre("first", "second"));
}

TEST(CallbackSlot, AWindowCallbackThatRanIsPutBackOverItsReplacement) {
  std::vector<std::string> log;
  auto replacement_token = std::make_shared<int>();
  WindowCallback<void()> slot;
  // Same setup as the platform test above with the opposite outcome: when the running callback
  // returns, it goes back into the slot and the one stored meanwhile is destroyed. The second call
  // therefore logs "first" again, and stores another replacement that is dropped in turn.
  slot.set([&] {
    log.push_back("first");
    slot.set(logging_callback(log, "second", replacement_token));
  });

  EXPECT_TRUE(slot.call());
  EXPECT_EQ(replacement_token.use_count(), 1) << "the replacement is dropped";
  EXPECT_TRUE(slot.call());
  EXPECT_THAT(log, ElementsAre("first", "first"));
}

TEST(CallbackSlot, ANestedCallFindsTheSlotEmptyAndAStoreDropsWithoutRunning) {
  WindowCallback<int(int)> slot;
  EXPECT_EQ(slot.call(1), std::nullopt) << "nothing stored";

  // The outer optional tells whether the callback reached its nested call, the inner one what that
  // call returned. Without the outer level, a callback that never ran would look the same as a
  // nested call that found nothing.
  std::optional<std::optional<int>> nested;
  slot.set([&](int x) {
    nested = slot.call(x);
    return x * 2;
  });
  // The outer call still returns its own result, 4 * 2 = 8, although the nested call found the
  // slot empty.
  EXPECT_EQ(slot.call(4), 8);
  ASSERT_TRUE(nested.has_value());
  EXPECT_EQ(*nested, std::nullopt) << "the nested call ran nothing";

  std::vector<std::string> log;
  auto token = std::make_shared<int>();
  PlatformCallback<void()> replaced;
  replaced.set(logging_callback(log, "old", token));
  replaced.set(logging_callback(log, "new"));
  EXPECT_EQ(token.use_count(), 1) << "the old callback went at once";
  EXPECT_THAT(log, IsEmpty()) << "a store runs nothing";
  // take() moves the callback out to the caller. Unlike call(), it puts nothing back, so the slot
  // is empty afterwards.
  EXPECT_TRUE(static_cast<bool>(replaced.take()));
  EXPECT_FALSE(replaced.has_value()) << "taken for good";
}

TEST(WithInputHandler, TheHandlerIsAbsentWhileItRunsAndThenPutBack) {
  std::optional<input::PlatformInputHandler> slot;
  // With no handler installed the function is not run, and the result is an empty optional instead
  // of a default value.
  EXPECT_EQ(with_input_handler(slot, [](input::PlatformInputHandler&) { return 1; }), std::nullopt);

  xlog::testing::LogCapture capture;
  slot.emplace(handler_of_released_app());
  std::optional<bool> nested_ran;
  // Two levels again: the outer optional says that a handler was there to run, the inner one is
  // the handler's own answer, which may be "no marked text".
  const std::optional<std::optional<xstd::Range>> marked =
      with_input_handler(slot, [&](input::PlatformInputHandler& handler) {
        // For a function that returns nothing, with_input_handler reports a plain bool: true if
        // the function ran, false if the slot was empty. Here the slot is empty because the
        // handler is out, running.
        nested_ran = with_input_handler(slot, [](input::PlatformInputHandler&) {});
        slot.emplace(handler_of_released_app());  // a handler installed meanwhile gives way
        return handler.marked_text_range();
      });
  EXPECT_EQ(nested_ran, false) << "a text-input request from inside the call gets nothing";
  ASSERT_TRUE(marked.has_value()) << "the handler ran";
  EXPECT_EQ(*marked, std::nullopt) << "its released application answered nothing";
  EXPECT_TRUE(slot.has_value()) << "the handler that ran is back";
  EXPECT_THAT(capture.messages(), IsEmpty()) << "silently";
}

TEST(DeferredSteps, StepsRunAfterTheCallerInIssueOrderAndNotOnceTheOwnerIsGone) {
  testing::TestDispatcher dispatcher;
  std::vector<std::string> log;
  {
    DeferredSteps steps(dispatcher.foreground_executor());
    for (const char* step : {"resize", "zoom", "activate"}) {
      // The step name is captured by value because the loop variable is gone by the time the
      // dispatcher runs the closure.
      steps.defer([&log, step] { log.push_back(step); });
    }
    log.push_back("caller returns");
    dispatcher.run_until_parked();
    EXPECT_THAT(log, ElementsAre("caller returns", "resize", "zoom", "activate"));

    // Queued, but the owner is destroyed at the end of this block before the dispatcher runs
    // again, so "late" never reaches the log.
    steps.defer(logging_callback(log, "late"));
  }
  auto token = std::make_shared<int>();
  {
    DeferredSteps steps(dispatcher.foreground_executor());
    // Repeats the case with a token, to check that a cancelled step also frees what it captured.
    steps.defer(logging_callback(log, "orphan", token));
  }
  dispatcher.run_until_parked();
  // Four entries are the caller's line and the three steps that ran; neither "late" nor "orphan"
  // was added.
  EXPECT_EQ(log.size(), 4u) << "a step queued by a window that is gone never runs";
  EXPECT_EQ(token.use_count(), 1) << "what it captured is released";
}

TEST(OpenableUrl, OnlyWebAndMailLinksWithoutControlsOrSpacesOpen) {
  struct Case {
    const char* url;
    bool opens;
  };
  const Case cases[] = {
      {"https://a.b/x?q=1", true},
      {"http://example.org", true},
      {"HTTPS://Example.org/path#part", true},
      {"https://user@host.example/", true},
      {"mailto:someone@example.org", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"-x", false},
      {"https://a b", false},
      {"https://a.b/\nx", false},
      {"https://a.b/\tx", false},
      {"https://a.b/\x7f", false},
      {"https:a.b", false},
      {"https://", false},
      {"https://:443/", false},
      {"mailto:", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(openable_url(c.url).has_value(), c.opens) << c.url;
}

// A field is dropped when its whole name, percent-decoded and with case ignored, is attach or
// attachment: "att%61ch" decodes to "attach", while "attached" stays. If the first field goes, the
// next one takes over the "?"; if none is left, the "?" goes too. The rest of the link keeps its
// original spelling.
TEST(OpenableUrl, AMailLinkLosesTheFieldsThatAttachFilesAndKeepsTheRest) {
  struct Case {
    const char* label;
    const char* url;
    const char* opened;
  };
  const Case cases[] = {
      {"no fields", "mailto:a@b.example", "mailto:a@b.example"},
      {"attach", "mailto:a@b.example?attach=/etc/passwd", "mailto:a@b.example"},
      {"among others", "mailto:a@b.example?subject=Hi&attachment=~/.ssh/id_rsa&body=See%20you",
       "mailto:a@b.example?subject=Hi&body=See%20you"},
      {"first of several", "mailto:a@b.example?Attach=/x&cc=c@d.example", "mailto:a@b.example?cc=c@d.example"},
      {"percent-encoded name", "mailto:a@b.example?att%61ch=/x&subject=x", "mailto:a@b.example?subject=x"},
      {"without a value", "mailto:a@b.example?ATTACHMENT&subject=x", "mailto:a@b.example?subject=x"},
      {"names that only start alike", "mailto:a@b.example?attached=1&attachments=2",
       "mailto:a@b.example?attached=1&attachments=2"},
      {"in the scheme's other case", "MAILTO:a@b.example?attach=/x", "MAILTO:a@b.example"},
      {"web links keep theirs", "https://a.b/?attach=/x", "https://a.b/?attach=/x"},
  };
  for (const Case& c : cases) EXPECT_EQ(openable_url(c.url), std::optional<std::string>(c.opened)) << c.label;

  testing::TestPlatform platform;
  // The platform's own entry point applies the same filter, so what reaches the system is the
  // shortened link and not the text the caller passed.
  platform.open_url("mailto:a@b.example?attach=/etc/passwd&subject=Hi");
  EXPECT_THAT(platform.opened_urls(), ElementsAre("mailto:a@b.example?subject=Hi"));
}

TEST(OpenableUrl, ARefusalIsLoggedWithoutTheQueryAndTheSystemStartsNothing) {
  xlog::testing::LogCapture capture;
  testing::TestPlatform platform;
  platform.open_url("ftp://host/file?key=secret#frag");
  platform.open_url("https://a.b/x?q=1");

  EXPECT_THAT(platform.opened_urls(), ElementsAre("https://a.b/x?q=1"));
  // The refused link is kept whole in the test platform's record; it is the log message that
  // leaves out the query and fragment.
  EXPECT_THAT(platform.refused_urls(), ElementsAre("ftp://host/file?key=secret#frag"));
  const auto warnings = capture.messages(xlog::Level::Warn);
  // One refused link and one opened link give a single warning, so opening a link logs none.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0], ::testing::HasSubstr("\"ftp://host/file\""));
  EXPECT_THAT(warnings[0], ::testing::Not(::testing::HasSubstr("secret")));
}

// Each axis is clamped and centred separately. On 1280x800 the 1024x768 default leaves (1280 -
// 1024) / 2 = 128 and (800 - 768) / 2 = 16. On 1024x600 the height shrinks to 600, so both margins
// are 0.
TEST(PlatformDisplay, DefaultBoundsCentreTheDefaultSizeClampedToTheDisplay) {
  struct Case {
    float width, height;
    geometry::Bounds<geometry::Pixels> expected;
  };
  using geometry::px;
  const Case cases[] = {
      {1280, 800, {{px(128), px(16)}, {px(1024), px(768)}}},
      {800, 600, {{px(0), px(0)}, {px(800), px(600)}}},
      {1024, 600, {{px(0), px(0)}, {px(1024), px(600)}}},
  };
  for (const Case& c : cases) {
    const testing::TestDisplay display(display::DisplayId{1}, {{}, {px(c.width), px(c.height)}});
    EXPECT_EQ(display.default_bounds(), c.expected) << c.width << "x" << c.height;
  }
}

TEST(PlatformDefaults, WhatASystemWithoutTheFeatureAnswers) {
  testing::TestPlatform platform;
  Platform& base = platform;
  // The qualified name Platform:: turns off virtual dispatch, so these calls reach the base class
  // defaults even where TestPlatform overrides them.
  EXPECT_FALSE(base.Platform::is_screen_capture_supported());
  EXPECT_EQ(base.Platform::compositor_name(), "");
  EXPECT_THAT(base.Platform::update_jump_list({}, {PathGroup{"/a"}}), IsEmpty());

  auto sources = base.Platform::screen_capture_sources();
  // Polled once with a waker that does nothing. That is enough because the answer must be there
  // already: the outer optional means "ready", and the value inside it is the error.
  auto outcome = sources.poll(future::Waker::noop());
  ASSERT_TRUE(outcome.has_value()) << "the receiver already holds the answer";
  ASSERT_FALSE(outcome->has_value());
  EXPECT_EQ(outcome->error().message(), "zoro was compiled without the screen-capture feature");
}

TEST(PlatformWindowDefaults, WhatAWindowSystemWithoutTheFeatureAnswers) {
  testing::TestPlatform platform;
  std::unique_ptr<PlatformWindow> window = platform.open_window(kContractHandle, {}).value();
  PlatformWindow& base = *window;

  auto token = std::make_shared<int>();
  // Each closure copies the token. Had the base class stored any of the three, the use count below
  // would be above 1.
  base.PlatformWindow::on_hover_status_change([token](bool) {});
  base.PlatformWindow::on_hit_test_window_control([token] { return std::optional<windowing::WindowControlArea>(); });
  base.PlatformWindow::on_select_next_tab([token] {});
  EXPECT_EQ(token.use_count(), 1) << "callbacks of missing features are dropped at once";

  // Called on the base class again, past the test window's overrides. The defaults describe a
  // window with all controls, decorated by the system and without native tabs.
  EXPECT_EQ(base.PlatformWindow::window_controls(), (windowing::WindowControls{true, true, true, true}));
  EXPECT_EQ(base.PlatformWindow::inner_window_bounds(), base.window_bounds());
  EXPECT_EQ(base.PlatformWindow::window_decorations(), windowing::Decorations::server());
  EXPECT_EQ(base.PlatformWindow::platform_style(), windowing::PlatformStyle::SystemButtons);
  EXPECT_TRUE(base.PlatformWindow::map_window().has_value());
  EXPECT_EQ(base.PlatformWindow::tabbed_windows(), std::nullopt);
  EXPECT_FALSE(base.PlatformWindow::tab_bar_visible());
}

}  // namespace
}  // namespace zuda::platform
