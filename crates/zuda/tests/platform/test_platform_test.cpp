/*
 * Tests the headless platform that other tests run on, first by itself and then under a whole
 * application. TestPlatform records what it is asked to do, and its simulate_ methods play the
 * system's side: input, focus changes, quitting, another program's clipboard. Requests that could
 * call back into the caller are queued on the dispatcher, so a test first checks that nothing has
 * happened, then calls run_until_parked and checks the result. The end-to-end tests go through
 * AppFixture and look up the native window by its handle.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "../app/app_fixture.h"
#include "zuda/app/drag.h"
#include "zuda/clipboard/pasteboard.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/keymap/keymap.h"
#include "zuda/testing/platform_contract.h"

namespace headless_test_actions {
ZUDA_ACTIONS(headless_test, Save)
}

namespace zuda::testing {
namespace {

using geometry::px;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The contract every platform keeps, here on the headless one.
[[maybe_unused]] const bool kHeadlessContract = (register_platform_contract({
                                    .name = "Headless",
                                    .make = [] { return std::make_shared<TestPlatform>(); },
                                    .run_until =
                                        [](platform::Platform& platform, const std::function<bool()>& done) {
                                          // The cast relies on make above creating a TestPlatform.
                                          // Work runs on the test dispatcher until nothing is left
                                          // to do, so done() needs checking only once.
                                          static_cast<TestPlatform&>(platform).dispatcher().run_until_parked();
                                          return done();
                                        },
                                }),
                                true);

// Serves as the root type id in the handles below; no view of this type is ever built.
struct HeadlessRoot {
  static constexpr std::string_view type_name = "zuda::testing::HeadlessRoot";
};

// The index is what sets two handles apart, so tests with several windows have to pass different
// ones.
windowing::AnyWindowHandle headless_handle(std::uint32_t index) {
  return windowing::AnyWindowHandle{{index, 1}, xstd::TypeId::of<HeadlessRoot>()};
}

// Opens a window and returns the test side of it. Ownership goes to kept, so the reference is good
// only while that vector holds the window; callers declare kept after the platform, which destroys
// the windows first.
TestWindow& open_headless(TestPlatform& platform, std::uint32_t index,
                          std::vector<std::unique_ptr<platform::PlatformWindow>>& kept) {
  kept.push_back(platform.open_window(headless_handle(index), {}).value());
  return *platform.window(headless_handle(index));
}

TEST(TestWindow, DeferredRequestsReachTheNativeSideAfterTheCallerInIssueOrder) {
  TestPlatform platform;
  std::vector<std::unique_ptr<platform::PlatformWindow>> kept;
  TestWindow& window = open_headless(platform, 1, kept);
  std::vector<std::string> callbacks;
  window.on_resize([&](geometry::Size<geometry::Pixels> size, float) {
    callbacks.push_back("resized to " + std::to_string(static_cast<int>(size.width.value)));
  });
  window.on_moved([&] { callbacks.push_back("moved"); });

  // Mixes the two kinds of request on purpose. The three that call nothing back are recorded at
  // once, ahead of earlier calls such as resize; the other seven wait for the dispatcher and then
  // run in the order they were issued.
  window.resize({px(500), px(400)});
  window.zoom();
  window.activate();
  window.set_origin({px(10), px(20)});
  window.start_window_move();
  window.update_ime_position();
  window.show_character_palette();
  window.titlebar_double_click();
  window.start_window_resize(windowing::ResizeEdge::TopLeft);
  window.show_window_menu({px(5), px(6)});
  EXPECT_THAT(callbacks, IsEmpty()) << "nothing re-enters the caller";
  // zoom() has been called but is still queued, so the window's state has not changed yet either.
  EXPECT_FALSE(window.is_maximized());
  EXPECT_THAT(window.native_requests(),
              ElementsAre("start_window_move", "start_window_resize(TopLeft)", "show_window_menu(5, 6)"))
      << "requests that call nothing back are made at once";

  platform.dispatcher().run_until_parked();
  // The immediate requests keep their place at the front, and the deferred ones follow in call
  // order without being merged or reordered.
  EXPECT_THAT(window.native_requests(),
              ElementsAre("start_window_move", "start_window_resize(TopLeft)", "show_window_menu(5, 6)",
                          "resize(500, 400)", "zoom", "activate", "set_origin(10, 20)", "update_ime_position",
                          "show_character_palette", "titlebar_double_click"));
  // Just two callbacks run: the resize request reports its new width and set_origin reports a
  // move.
  EXPECT_THAT(callbacks, ElementsAre("resized to 500", "moved"));
  EXPECT_EQ(window.content_size(), (geometry::Size<geometry::Pixels>{px(500), px(400)}));
  EXPECT_EQ(window.origin(), (geometry::Point<geometry::Pixels>{px(10), px(20)}));
  // The window counts as maximized because of the queued zoom(), although a new size and origin
  // were asked for as well.
  EXPECT_EQ(window.window_bounds().kind(), windowing::WindowBounds::Kind::Maximized);
  EXPECT_EQ(window.character_palettes_shown(), 1);
  EXPECT_EQ(window.titlebar_double_clicks(), 1);
}

TEST(TestWindow, ActivationTakesTheFocusAndEachChangeIsReportedALoopTurnLater) {
  TestPlatform platform;
  std::vector<std::unique_ptr<platform::PlatformWindow>> kept;
  TestWindow& first = open_headless(platform, 1, kept);
  TestWindow& second = open_headless(platform, 2, kept);
  std::vector<std::string> log;
  first.on_active_status_change([&](bool active) { log.push_back(active ? "first active" : "first inactive"); });
  second.on_active_status_change([&](bool active) { log.push_back(active ? "second active" : "second inactive"); });
  // The stack lists the front window first, so the one opened last leads.
  EXPECT_EQ(platform.window_stack(), (std::vector{headless_handle(2), headless_handle(1)}));

  // The state changes at once, but the callback waits for the dispatcher. Code that reads
  // is_active() can therefore see the new value before the callback has told it.
  second.simulate_active_status_change(false);
  EXPECT_FALSE(second.is_active());
  EXPECT_THAT(log, IsEmpty()) << "reported on a later turn";
  platform.dispatcher().run_until_parked();
  EXPECT_THAT(log, ElementsAre("second inactive"));

  log.clear();
  // Makes sure that neither window is active, and drops what that logged, so the activation below
  // has no other window to deactivate and logs one line.
  first.simulate_active_status_change(false);
  platform.dispatcher().run_until_parked();
  log.clear();
  first.activate();
  platform.dispatcher().run_until_parked();
  EXPECT_EQ(first.activations(), 1);
  EXPECT_TRUE(first.is_active());
  EXPECT_THAT(log, ElementsAre("first active"));
  // Activation also raises the window: the first one moves ahead of the second.
  EXPECT_EQ(platform.window_stack(), (std::vector{headless_handle(1), headless_handle(2)}));

  log.clear();
  second.activate();
  platform.dispatcher().run_until_parked();
  // This time another window has the focus, so one activation reports two changes, the loss before
  // the gain.
  EXPECT_THAT(log, ElementsAre("first inactive", "second active"));
}

TEST(TestWindow, CallbacksKeepTheWindowRuleAndTheInputMethodFindsTheHandlerTakenOut) {
  TestPlatform platform;
  std::vector<std::unique_ptr<platform::PlatformWindow>> kept;
  TestWindow& window = open_headless(platform, 1, kept);
  int closes = 0;
  window.on_close([&] { ++closes; });
  window.simulate_close();
  // The second close finds no callback, since the first call used it up.
  window.simulate_close();
  EXPECT_EQ(closes, 1) << "closing happens once";
  EXPECT_TRUE(window.simulate_should_close()) << "without a callback the window may close";
  // The callback replaces itself with one that would allow closing. Both calls below must still
  // answer false: the first proves little, but the second would be true if the replacement had
  // stayed.
  window.on_should_close([&] {
    window.on_should_close([] { return true; });  // dropped: the one that ran is put back
    return false;
  });
  EXPECT_FALSE(window.simulate_should_close());
  EXPECT_FALSE(window.simulate_should_close());

  // No handler is installed yet, so the function does not run and there is no value to return.
  EXPECT_EQ(window.simulate_input_method([](input::PlatformInputHandler&) { return 1; }), std::nullopt);
  // The handler belongs to an empty WeakApp, which is enough here because the test looks at
  // whether a handler is found and not at what it answers.
  window.set_input_handler({window::WeakWindow{headless_handle(1), app::WeakApp()}.input_entry(), nullptr});
  const auto nested = window.simulate_input_method([&](input::PlatformInputHandler&) {
    return window.simulate_input_method([](input::PlatformInputHandler&) {});
  });
  // The outer optional is filled, so the outer request ran; the false inside it says that the
  // nested request did not. Afterwards the handler is back in the window.
  EXPECT_EQ(nested, std::optional<bool>(false)) << "a request from inside the call gets nothing";
  EXPECT_NE(window.input_handler(), nullptr);
}

TEST(TestWindow, APromptIsTheWindowsOwnUnlessScriptedAndShownALoopTurnLater) {
  TestPlatform platform;
  std::vector<std::unique_ptr<platform::PlatformWindow>> kept;
  TestWindow& window = open_headless(platform, 1, kept);
  const std::vector<windowing::PromptButton> answers{windowing::PromptButton::from("Ok")};
  // An empty result is not a failure: it tells the caller that the platform shows no native
  // prompt.
  EXPECT_FALSE(window.prompt(windowing::PromptLevel::Info, "Hello", std::nullopt, answers).has_value())
      << "the window shows its in-window prompt";

  window.set_shows_prompts(true);
  auto receiver = window.prompt(windowing::PromptLevel::Info, "Hello", std::nullopt, answers);
  ASSERT_TRUE(receiver.has_value());
  // The receiver exists at once, but the prompt itself appears on a later turn. Answering before
  // that has no effect, and the same call succeeds once the dispatcher has run.
  EXPECT_FALSE(window.answer_prompt(0)) << "not shown yet";
  platform.dispatcher().run_until_parked();
  EXPECT_TRUE(window.answer_prompt(0));
  // Both questions are recorded, including the first, which the platform left to the window.
  EXPECT_EQ(window.asked_prompts().size(), 2u);
}

TEST(TestPlatform, RecordsWhatTheSystemWasAskedAndPlaysItsChanges) {
  TestPlatform platform;
  std::vector<std::unique_ptr<platform::PlatformWindow>> kept;
  TestWindow& window = open_headless(platform, 1, kept);
  int appearance_changes = 0;
  window.on_appearance_changed([&] { ++appearance_changes; });
  // One change reaches both the platform and its open window, and the window's callback runs
  // before this call returns, with no dispatcher turn in between.
  platform.simulate_appearance_change(windowing::WindowAppearance::Dark);
  EXPECT_EQ(platform.window_appearance(), windowing::WindowAppearance::Dark);
  EXPECT_EQ(window.appearance(), windowing::WindowAppearance::Dark);
  EXPECT_EQ(appearance_changes, 1);

  int layout_changes = 0;
  platform.on_keyboard_layout_change([&] { ++layout_changes; });
  const auto mapper = std::make_shared<platform::DummyKeyboardMapper>();
  platform.simulate_keyboard_layout_change("de", mapper);
  EXPECT_EQ(platform.keyboard_layout()->id(), "de");
  // Compares pointers, so the platform must hand out the very mapper it was given.
  EXPECT_EQ(platform.keyboard_mapper(), mapper);
  EXPECT_EQ(layout_changes, 1);

  std::vector<std::string> opened;
  platform.simulate_open_urls({"lomira://dropped"});  // no handler yet: dropped
  platform.on_open_urls([&](std::vector<std::string> urls) { opened = std::move(urls); });
  // Both links arrive in a single call and in order. The earlier link is not delivered late, or it
  // would show up here.
  platform.simulate_open_urls({"lomira://a", "lomira://b"});
  EXPECT_THAT(opened, ElementsAre("lomira://a", "lomira://b"));

  platform.on_quit([&] { platform.on_quit([] {}); });  // the replacement stays
  platform.simulate_quit();
  platform.simulate_quit();

  platform.reveal_path("/tmp/a");
  platform.open_with_system("/tmp/b");
  platform.hide();
  platform.set_auto_hide_scrollbars(true);
  EXPECT_THAT(platform.revealed_paths(), ElementsAre("/tmp/a"));
  EXPECT_THAT(platform.opened_paths(), ElementsAre("/tmp/b"));
  EXPECT_EQ(platform.hides(), 1);
  EXPECT_TRUE(platform.should_auto_hide_scrollbars());
  // The platform answers that files and folders cannot be picked in the same dialog.
  EXPECT_FALSE(platform.can_select_mixed_files_and_dirs());
}

TEST(TestPlatform, TheClipboardHoldsBytesThatAnotherProgramMayReplace) {
  TestPlatform platform;
  platform.write_to_clipboard(clipboard::ClipboardItem({clipboard::ClipboardString{"copied", "{}"}}));
  // An item with metadata is stored as three formats: the metadata, a hash of the text, and the
  // text itself. ElementsAre also checks the order of the keys.
  EXPECT_THAT(platform.pasteboard(), ElementsAre(::testing::Key("ruz-metadata"), ::testing::Key("ruz-text-hash"),
                                                 ::testing::Key("text/plain;charset=utf-8")));
  // Another program writes only the text: the metadata left beside it is stale.
  clipboard::PasteboardContents replaced = platform.pasteboard();
  // Replaces just the text and leaves the old metadata and hash entries in place. The read has to
  // notice the mismatch and return an item equal to a plain string, without the "{}" metadata.
  replaced[std::string(clipboard::kTextType)] = {'n', 'e', 'w'};
  platform.simulate_pasteboard_write(replaced);
  EXPECT_EQ(platform.read_from_clipboard(), clipboard::ClipboardItem::new_string("new"));
}

TEST(TestPlatform, SaveDialogsAnswerFromTheScriptAndCancelWithout) {
  TestPlatform platform;
  // Scripts one answer. The first prompt uses it up, so the second finds none and counts as
  // cancelled.
  platform.answer_next_new_path_prompt(std::optional<std::filesystem::path>("/tmp/notes.md"));
  auto answered = platform.prompt_for_new_path("/tmp", "notes.md");
  auto cancelled = platform.prompt_for_new_path("/tmp", std::nullopt);
  auto chosen = answered.poll(future::Waker::noop());
  // Three layers: the poll is ready, the result is not an error, and the value is an optional
  // path. The two stars below remove the first two layers.
  ASSERT_TRUE(chosen.has_value() && chosen->has_value());
  EXPECT_EQ(**chosen, std::filesystem::path("/tmp/notes.md"));
  auto none = cancelled.poll(future::Waker::noop());
  ASSERT_TRUE(none.has_value() && none->has_value());
  // Cancelling is a successful answer without a path and not an error.
  EXPECT_EQ(**none, std::nullopt);
  ASSERT_EQ(platform.new_path_prompts().size(), 2u);
  EXPECT_EQ(platform.new_path_prompts()[0].suggested_name, "notes.md");
}

//-----------------------------------------------------------------------------
// Headless end to end: the application on the test platform
//-----------------------------------------------------------------------------

using headless_test_actions::Save;

TEST(HeadlessEndToEnd, AKeyBoundToAnActionIsConsumedAndAFrameDrawsOnce) {
  tests::AppFixture f;
  std::vector<std::string> log;
  int builds = 0;
  // The binding ties the keystroke to the action type; the window's on_action listener below is
  // registered for the same type, and that is how the key press finds it.
  f.update([](app::AppManager& manager) { manager.app().add_key_bindings({keymap::KeyBinding("ctrl-s", Save{})}); });
  const windowing::AnyWindowHandle handle = f.open_frame_window([&](window::Window& window, app::App&) {
    ++builds;
    window.on_action(xstd::TypeId::of<Save>(),
                     [&](const action::Action&, dispatch::DispatchPhase phase, window::Window&, app::App&) {
                       // The listener can be called in more than one dispatch phase. Logging in
                       // the bubble phase alone keeps one key press to one entry.
                       if (phase == dispatch::DispatchPhase::Bubble) log.push_back("save");
                     });
  });
  TestWindow& native = *f.platform->window(handle);

  const platform::DispatchEventResult result =
      native.simulate_input(keyboard::KeyDownEvent{*keyboard::Keystroke::parse("ctrl-s")});
  // Not propagating means that the application used the key, so the platform should not handle it
  // any further.
  EXPECT_FALSE(result.propagate);
  EXPECT_THAT(log, ElementsAre("save"));

  // Taken after the key press, because opening the window and handling input may already have
  // built frames. The checks below compare differences and not totals.
  const int built = builds;
  f.update_window(handle, [](window::Window& window, app::App&) { window.refresh(); }).value();
  const int presents = native.presents();
  // The refresh above asks for a new frame; this plays the system's request for one. Together they
  // must cost one build and one present.
  native.simulate_request_frame();
  EXPECT_EQ(builds, built + 1) << "drawn once";
  EXPECT_EQ(native.presents(), presents + 1);
  // Each present records its scene, so the two counts have to agree over the whole life of the
  // window.
  EXPECT_EQ(native.presented_scenes().size(), static_cast<std::size_t>(native.presents()));
}

TEST(HeadlessEndToEnd, ADroppedWindowClosesALoopTurnLaterAndCallsNothingBack) {
  tests::AppFixture f;
  const windowing::AnyWindowHandle handle = f.open_window("closing");
  TestWindow* native = f.platform->window(handle);
  // Leaves two deferred steps in the queue, so the window is removed while work for it is still
  // pending. Neither step may run against the destroyed window.
  native->resize({px(300), px(200)});
  native->activate();
  f.update_window(handle, [](window::Window& window, app::App&) { window.remove(); }).value();
  // Looked up again by handle, because native points to a window that no longer exists at this
  // point.
  EXPECT_EQ(f.platform->window(handle), nullptr) << "the window went with its Window";
  EXPECT_THAT(f.platform->closed_windows(), IsEmpty());
  f.platform->dispatcher().run_until_parked();
  // The close is recorded once the dispatcher has run, and exactly once.
  EXPECT_THAT(f.platform->closed_windows(), ElementsAre(handle));
}

// A file drag from the system, as a platform reports it: the paths enter,
// the pointer moves, the files are dropped, the drag ends.
TEST(HeadlessEndToEnd, AFileDragFromTheSystemIsADragOfItsPathsThatTheReleaseEnds) {
  tests::AppFixture f;
  std::vector<std::string> log;
  const windowing::AnyWindowHandle handle = f.open_frame_window([&](window::Window& window, app::App&) {
    window.on_any_mouse_event([&](util::AnyRef event, dispatch::DispatchPhase phase, window::Window&, app::App& app) {
      // Mouse listeners are called in several phases; keeping the capture phase gives one log
      // entry for each event.
      if (phase != dispatch::DispatchPhase::Capture) return;
      std::string paths;
      // The drag's value is stored without its type, so value_type has to match before the
      // static_cast below is valid.
      if (const app::Drag* drag = app.active_drag(); drag && drag->value_type == xstd::TypeId::of<mouse::ExternalPaths>()) {
        for (const auto& path : static_cast<const mouse::ExternalPaths*>(drag->value.get())->paths) {
          paths += " " + path.string();
        }
      }
      // The listener sees ordinary mouse events in place of file-drop events: entering and
      // updating arrive as moves with a button held, and the drop arrives as a button release.
      if (const auto* move = event.downcast<mouse::MouseMoveEvent>()) {
        log.push_back(fmt::format("move {} {}{}", move->position.x.value, move->pressed_button.has_value(), paths));
      } else if (const auto* up = event.downcast<mouse::MouseUpEvent>()) {
        log.push_back(fmt::format("up {} {}{}", up->position.x.value, up->click_count, paths));
      }
    });
  });
  TestWindow& native = *f.platform->window(handle);
  native.simulate_request_frame(true);  // drawn: the listeners are in place
  using mouse::FileDropEvent;
  // The names hold a space and a non-ASCII letter, to show that paths get through unsplit and
  // unchanged.
  const mouse::ExternalPaths paths{{"/tmp/a b.txt", "/tmp/\u00fc.txt"}};
  native.simulate_input(FileDropEvent{FileDropEvent::Entered{{px(10), px(20)}, paths}});
  native.simulate_input(FileDropEvent{FileDropEvent::Updated{{px(11), px(21)}}});
  native.simulate_input(FileDropEvent{FileDropEvent::Dropped{{px(12), px(22)}}});
  native.simulate_input(FileDropEvent{FileDropEvent::Exited{}});
  // Four drop events give three entries, since the final exit produces no move or release. The
  // release still lists the paths, so the drag is active while the capture phase runs and ends
  // after it.
  EXPECT_THAT(log, ElementsAre("move 10 true /tmp/a b.txt /tmp/\u00fc.txt", "move 11 true /tmp/a b.txt /tmp/\u00fc.txt",
                               "up 12 1 /tmp/a b.txt /tmp/\u00fc.txt"));
  EXPECT_TRUE(f.update([](app::AppManager& manager) { return manager.app().active_drag() == nullptr; }))
      << "the release ended the drag";
}

}  // namespace
}  // namespace zuda::testing
