// Keys typed through the test's X server (XTest), as a user types them, into
// LinuxPlatform windows: the events the window receives, and the text that
// reaches a focused input of a real application.

#include <gmock/gmock.h>
#include <gtest/gtest.h>


#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "x11_window.h"
#include "xdirs/testing/temp_dir.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/future/future.h"
#include "zuda/keymap/key_binding.h"
#include "zuda/testing/styled_test_element.h"
#include "zuda/window/window.h"
#include "zuda/window/window_builder.h"
#include "zuda_gl/testing/gl_test_device.h"
#include "zuda_x11/linux_platform.h"
#include "zuda_x11/testing/x_server.h"
#include "zuda_x11/testing/xtest_input.h"
// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>

namespace keyboard_input_test_actions {
// The action that the tests' key bindings run. with_focused_input counts its runs, so a test can
// tell a key taken by a binding from one that typed text.
ZUDA_ACTIONS(keyboard_input_test, Bound)
}

namespace zuda_x11 {
namespace {

using ::testing::ElementsAre;
using zuda::future::Future;
using zuda::keyboard::KeyDownEvent;
using zuda::keyboard::KeyUpEvent;
using zuda::keyboard::ModifiersChangedEvent;
using zuda::platform::PlatformInput;
using keyboard_input_test_actions::Bound;

// The longest that one wait may last. A wait ends as soon as its condition holds, so the full time
// passes only when something expected fails to arrive.
constexpr std::chrono::seconds kKeyBound{20};

// Runs the main loop until `done` holds (true) or the bound passes (false).
Future<bool> eventually(zuda::executor::BackgroundExecutor background, std::function<bool()> done) {
  // Each call gets its own deadline, on a clock that changes of the system time don't move. `done`
  // is tested before the deadline, so a condition that already holds returns true without
  // suspending.
  const auto deadline = std::chrono::steady_clock::now() + kKeyBound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) co_return false;
    // Suspending gives the main loop its turn, and the loop is what delivers the events that
    // `done` looks for. A blocking sleep here would keep them from arriving.
    co_await background.timer(std::chrono::milliseconds(5));
  }
  co_return true;
}

// The platform on the test's server, in a UTF-8 locale.
std::shared_ptr<LinuxPlatform> keyboard_test_platform(const std::filesystem::path& data) {
  ::setenv("LC_ALL", "C.UTF-8", 1);
  // The locale, the server and the rendering setup come before the platform is opened, so that
  // opening finds them in place.
  testing::x_server();
  zuda_gl::testing::set_up_test_rendering();
  auto platform = LinuxPlatform::open(LinuxPlatform::Options{data});
  if (!platform) {
    ADD_FAILURE() << platform.error().report();
    return nullptr;
  }
  return *std::move(platform);
}

//-----------------------------------------------------------------------------
// The window's events
//-----------------------------------------------------------------------------

using Log = std::vector<std::string>;

// What the test body, the window's input callback and the script share. The callback and the
// script hold references to it, so it has to stay in place until platform->run has returned.
struct EventRun {
  explicit EventRun(std::shared_ptr<LinuxPlatform> platform) : platform(std::move(platform)) {}

  std::shared_ptr<LinuxPlatform> platform;
  std::unique_ptr<zuda::platform::PlatformWindow> window;
  // Input of the window in order of arrival. The scripts poll it while the loop runs, and the test
  // bodies check it again afterwards.
  std::vector<PlatformInput> events;
  testing::XTestInput keys;
  // Runs as a coroutine on the platform's loop once the window is active. It gets the run as its
  // argument, so the scripts need no captures.
  std::function<Future<void>(EventRun&)> script;
  // What the test's own callbacks noted.
  Log notes;
  // Set when the script has come to its end. Without it, a loop that stopped early would skip the
  // script's checks and the test could still pass.
  bool finished = false;
};

// An empty type that lends its TypeId to the window handle; no view of this type is ever rendered.
struct KeyEventsRoot {
  static constexpr std::string_view type_name = "zuda_x11::KeyEventsRoot";
};

// The window is opened on the platform directly, with no application behind it, so the handle is
// made up here: fixed numbers and the type above.
zuda::windowing::AnyWindowHandle event_window_handle() {
  return {{1, 1}, xstd::TypeId::of<KeyEventsRoot>()};
}

// Waits for the window to become active before the script types, since typed keys go to whichever
// window has the keyboard. The platform quits even when the wait fails, so that the test ends with
// a failure and doesn't hang.
Future<void> run_event_script(EventRun* run) {
  // A cast to a reference: a window of another class would throw here and not give a null pointer.
  auto& window = dynamic_cast<X11Window&>(*run->window);
  const bool focused = co_await eventually(run->platform->background_executor(), [&] { return window.is_active(); });
  EXPECT_TRUE(focused) << "the window never got the keyboard";
  if (focused) co_await run->script(*run);
  run->finished = true;
  run->platform->quit();
}

// Opens a focused window recording its input, runs `script`, quits.
void with_event_window(EventRun& run) {
  run.platform->run([&] {
    zuda::platform::PlatformWindowBuilder builder;
    auto window = run.platform->open_window(event_window_handle(), builder);
    ASSERT_TRUE(window.has_value()) << window.error().report();
    run.window = *std::move(window);
    // Registered before the script is spawned, so that the first key typed is already recorded.
    run.window->on_input([&](PlatformInput input) {
      run.events.push_back(std::move(input));
      return zuda::platform::DispatchEventResult{};
    });
    // Detached, because nobody awaits the task: it ends the loop itself through quit and reports
    // its completion through `finished`.
    run.platform->foreground_executor().spawn(run_event_script(&run)).detach();
  });
  EXPECT_TRUE(run.finished);
}

// Copies the events of one type in their order of arrival. The copies stay valid while `events`
// grows, and the waits call this anew on each poll to count what has come so far.
template <typename Event>
std::vector<Event> events_of(const std::vector<PlatformInput>& events) {
  std::vector<Event> kept;
  for (const PlatformInput& event : events) {
    if (const auto* wanted = std::get_if<Event>(&event)) kept.push_back(*wanted);
  }
  return kept;
}

// One key is held until the server's auto-repeat has produced further presses, then let go, and a
// second key follows to mark the end of the sequence.
TEST(X11Keyboard, AHeldKeyRepeatsItsPressMarkedHeldAndIsReleasedOnce) {
  xdirs::testing::TempDir temp;
  EventRun run(keyboard_test_platform(temp.path()));
  run.script = [](EventRun& run) -> Future<void> {
    run.keys.press_key("a");
    // Three presses are the first one and at least two repeats. The exact number depends on
    // timing, so the checks below set only a lower limit.
    const bool held_repeats = co_await eventually(run.platform->background_executor(),
                                             [&] { return events_of<KeyDownEvent>(run.events).size() >= 3; });
    EXPECT_TRUE(held_repeats);
    run.keys.release_key("a");
    run.keys.type_key("b");
    // Waits for the releases of "a" and "b". Were each repeat to bring a release of its own, the
    // count would not stop at two and the check after the run would fail.
    const bool released = co_await eventually(run.platform->background_executor(),
                                             [&] { return events_of<KeyUpEvent>(run.events).size() == 2; });
    EXPECT_TRUE(released);
  };
  with_event_window(run);

  const std::vector<KeyDownEvent> downs = events_of<KeyDownEvent>(run.events);
  // At least three presses of "a" and one of "b".
  ASSERT_GE(downs.size(), 4u);
  EXPECT_FALSE(downs.front().is_held);
  // Skips the first press, which is fresh, and the last, which belongs to "b". With four presses
  // this checks indexes 1 and 2.
  for (std::size_t i = 1; i + 1 < downs.size(); ++i) {
    EXPECT_TRUE(downs[i].is_held) << i;
    EXPECT_EQ(downs[i].keystroke.key, "a");
  }
  EXPECT_EQ(downs.back().keystroke.key, "b");
  EXPECT_FALSE(downs.back().is_held);
  const std::vector<KeyUpEvent> ups = events_of<KeyUpEvent>(run.events);
  ASSERT_EQ(ups.size(), 2u) << "auto-repeat is detectable: no release between the repeats";
  EXPECT_EQ(ups[0].keystroke.key, "a");
}

// Many key and button actions, but three changes of state: shift goes down, shift goes up, caps
// lock turns on. Whatever leaves the modifiers as they were must add no event.
TEST(X11Keyboard, ModifierStatesReachTheFocusedWindowOnceEach) {
  xdirs::testing::TempDir temp;
  EventRun run(keyboard_test_platform(temp.path()));
  run.script = [](EventRun& run) -> Future<void> {
    run.keys.press_key("Shift_L");
    // The pointer's buttons change the keyboard's state, not its modifiers.
    run.keys.click(1);
    // The left shift key is still down, so pressing and releasing the right one leaves shift set
    // throughout and is not reported.
    run.keys.press_key("Shift_R");
    run.keys.release_key("Shift_R");
    run.keys.type_key("x");
    run.keys.release_key("Shift_L");
    run.keys.press_key("Caps_Lock");
    // Caps lock stays on after its key is released, so the release changes nothing and the third
    // event is the last.
    run.keys.release_key("Caps_Lock");
    const bool changed = co_await eventually(run.platform->background_executor(),
                                             [&] { return events_of<ModifiersChangedEvent>(run.events).size() >= 3; });
    EXPECT_TRUE(changed);
    // The window's own answers have to agree with the last event it sent: caps lock on, no
    // modifier held.
    EXPECT_TRUE(run.window->capslock());
    EXPECT_EQ(run.window->modifiers(), zuda::keyboard::Modifiers{});
  };
  with_event_window(run);

  const zuda::keyboard::Modifiers shift{.shift = true};
  // The second value of each event is the caps lock state.
  EXPECT_THAT(events_of<ModifiersChangedEvent>(run.events),
              ElementsAre(ModifiersChangedEvent{shift, false}, ModifiersChangedEvent{{}, false},
                          ModifiersChangedEvent{{}, true}));
  const std::vector<KeyDownEvent> downs = events_of<KeyDownEvent>(run.events);
  ASSERT_EQ(downs.size(), 1u) << "modifier keys reach the window as modifier changes only";
  EXPECT_EQ(downs[0].keystroke, (zuda::keyboard::Keystroke{.key = "x", .key_text = "X", .modifiers = shift}));
  EXPECT_EQ(downs[0].text, "X") << "the text the input method looked up comes with the key";
}

// Switches the server from the US to the German layout while the window is open. The callback
// reads the mapper at the moment of the report, so one still belonging to the old layout would
// show in the note.
TEST(X11Keyboard, SwitchingTheLayoutReportsItOnceWithItsMapperInPlace) {
  xdirs::testing::TempDir temp;
  EventRun run(keyboard_test_platform(temp.path()));
  run.platform->on_keyboard_layout_change([&run] {
    const auto layout = run.platform->keyboard_layout();
    const auto mapper = run.platform->keyboard_mapper();
    // The note holds the layout's id and name, then three mapped keys. On the German layout, with
    // true as second argument, "[" becomes "ö" and "/" becomes "ß"; with false, "[" stays as it
    // is. That gives "de German ö ß [".
    run.notes.push_back(layout->id() + " " + layout->name() + " " +
                      mapper->map_key_equivalent(*zuda::keyboard::Keystroke::parse("ctrl-["), true).key + " " +
                      mapper->map_key_equivalent(*zuda::keyboard::Keystroke::parse("ctrl-/"), true).key + " " +
                      mapper->map_key_equivalent(*zuda::keyboard::Keystroke::parse("ctrl-["), false).key);
  });
  run.script = [](EventRun& run) -> Future<void> {
    // The starting layout must be the US one, or the switch below would be no change to report.
    EXPECT_EQ(run.platform->keyboard_layout()->id(), "us");
    EXPECT_EQ(testing::run_x_tool({"setxkbmap", "de"}), 0);
    const bool reported = co_await eventually(run.platform->background_executor(),
                                             [&] { return !run.notes.empty(); });
    EXPECT_TRUE(reported);
    // setxkbmap has ended, so the server sent everything it caused before
    // this key: nothing more is reported after it.
    run.keys.type_key("z");
    const bool typed_after = co_await eventually(run.platform->background_executor(),
                                             [&] { return !events_of<KeyUpEvent>(run.events).empty(); });
    EXPECT_TRUE(typed_after);
  };
  with_event_window(run);

  // Exactly one note: a second report of the same switch would add another entry and fail here.
  EXPECT_THAT(run.notes, ElementsAre("de German ö ß ["));
  const std::vector<KeyDownEvent> downs = events_of<KeyDownEvent>(run.events);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].keystroke.key, "z") << "typed on the German keymap";
}

// Two layouts are installed as groups of one keymap, and the Caps_Lock key switches between them.
// The report has to follow the active group, not the installation of the keymap.
TEST(X11Keyboard, TheActiveGroupNamesTheLayoutAndTheLatinLayerNamesItsKeys) {
  xdirs::testing::TempDir temp;
  EventRun run(keyboard_test_platform(temp.path()));
  run.platform->on_keyboard_layout_change([&run] {
    const auto layout = run.platform->keyboard_layout();
    run.notes.push_back(layout->id() + " " + layout->name());
  });
  run.script = [](EventRun& run) -> Future<void> {
    // The option turns Caps_Lock into the key that changes the group, so typing it below selects
    // ru and doesn't lock upper case.
    EXPECT_EQ(testing::run_x_tool({"setxkbmap", "-layout", "us,ru", "-option", "grp:caps_toggle"}), 0);
    // The first group is still the US one: nothing to report.
    run.keys.type_key("Caps_Lock");
    const bool switched =
        co_await eventually(run.platform->background_executor(), [&] { return !run.notes.empty(); });
    EXPECT_TRUE(switched);
    run.keys.type_key("a");
    const bool typed = co_await eventually(run.platform->background_executor(),
                                           [&] { return !events_of<KeyUpEvent>(run.events).empty(); });
    EXPECT_TRUE(typed);
  };
  with_event_window(run);

  // An entry for the US layout before this one would mean that installing the keymap had been
  // reported too.
  EXPECT_THAT(run.notes, ElementsAre("ru Russian"));
  const std::vector<KeyDownEvent> downs = events_of<KeyDownEvent>(run.events);
  ASSERT_EQ(downs.size(), 1u);
  // The name comes from the US group, so that bindings written with Latin letters still match,
  // while the text is the Cyrillic letter of the active group.
  EXPECT_EQ(downs[0].keystroke, (zuda::keyboard::Keystroke{.key = "a", .key_text = "\u0444", .modifiers = {}}));
}

//-----------------------------------------------------------------------------
// Text into a focused input
//-----------------------------------------------------------------------------

// The marked text an input shows, as far as its handler answers: only
// whether there is some matters here, not where.
using MarkedText = std::shared_ptr<std::optional<xstd::Range>>;

// An input that logs what the window and the input method ask of it, each
// entry after the input's name (none when it is the only one).
class LoggingInput final : public zuda::input::InputHandler {
 public:
  // A new handler is made at each prepaint, so nothing that has to last is kept in the object
  // itself: the log and the marked text are shared with the test through pointers.
  LoggingInput(std::shared_ptr<std::vector<std::string>> log, MarkedText marked, std::string name)
      : log_(std::move(log)), marked_(std::move(marked)), name_(std::move(name)) {}

  // A fixed empty selection at offset 3. The test of the input method's spot recognizes the caret
  // by this number.
  std::optional<zuda::input::Utf16Selection> selected_text_range(bool, zuda::window::Window&,
                                                                 zuda::app::App&) override {
    return zuda::input::Utf16Selection{{3, 3}, false};
  }
  std::optional<xstd::Range> marked_text_range(zuda::window::Window&, zuda::app::App&) override { return *marked_; }
  // Offers no surrounding text, whatever range is asked for.
  std::optional<std::string> text_for_range(xstd::Range, std::optional<xstd::Range>&, zuda::window::Window&,
                                            zuda::app::App&) override {
    return std::nullopt;
  }
  // Plain insertion, as from a typed key or a commit. It also drops the marked range, since the
  // new text replaces a composition; the log tells whether an explicit range was given.
  void replace_text_in_range(std::optional<xstd::Range> range, std::string_view text, zuda::window::Window&,
                             zuda::app::App&) override {
    marked_->reset();
    note((range ? "replace in range " : "insert ") + std::string(text));
  }
  // Logs the composition with its caret, for example "mark x 1..1". Empty text clears the marked
  // range. The range stored otherwise ends at the UTF-8 byte count, so it can't be compared with
  // `selected`, whose offsets count UTF-16 units.
  void replace_and_mark_text_in_range(std::optional<xstd::Range> range, std::string_view text,
                                      std::optional<xstd::Range> selected, zuda::window::Window&,
                                      zuda::app::App&) override {
    *marked_ = text.empty() ? std::nullopt : std::optional(xstd::Range{0, text.size()});
    std::string entry = (range ? "mark in range " : "mark ") + std::string(text);
    if (selected) entry += " " + std::to_string(selected->start) + ".." + std::to_string(selected->end);
    note(std::move(entry));
  }
  // Ends the marking without touching the text, which is why it is logged apart from an insertion.
  void unmark_text(zuda::window::Window&, zuda::app::App&) override {
    marked_->reset();
    note("unmark");
  }
  // The answer is always the same small rectangle; what the tests look at is the logged start of
  // the range.
  std::optional<geometry::Bounds<geometry::Pixels>> bounds_for_range(xstd::Range range, zuda::window::Window&,
                                                                   zuda::app::App&) override {
    note("bounds " + std::to_string(range.start));
    return geometry::Bounds<geometry::Pixels>{{geometry::px(40.0f), geometry::px(30.0f)},
                                              {geometry::px(2.0f), geometry::px(16.0f)}};
  }
  std::optional<std::size_t> character_index_for_point(geometry::Point<geometry::Pixels>, zuda::window::Window&,
                                                       zuda::app::App&) override {
    return std::nullopt;
  }

 private:
  // With the name "A" an entry reads "A: unmark", with an empty name just "unmark". Tests with one
  // input can therefore compare plain entries.
  void note(std::string entry) { log_->push_back(name_.empty() ? std::move(entry) : name_ + ": " + entry); }

  std::shared_ptr<std::vector<std::string>> log_;
  MarkedText marked_;
  std::string name_;
};

// Copies of this share `marked` and `focused_frames`. The view works on copies, yet what it
// changes there is seen through the run's own list.
struct LoggedInput {
  std::string name;
  zuda::focus::FocusHandle focus;
  MarkedText marked = std::make_shared<std::optional<xstd::Range>>();
  // Frames painted while the input had the focus.
  std::shared_ptr<int> focused_frames = std::make_shared<int>(0);
};

// A window filled by focusable inputs; it logs the presses it gets.
struct InputView {
  static constexpr std::string_view type_name = "zuda_x11::InputView";
  std::vector<LoggedInput> inputs;
  std::shared_ptr<std::vector<std::string>> log;

  zuda::testing::StyledTestElement render(zuda::window::Window&, zuda::entity::Context<InputView>&) {
    zuda::testing::StyledTestElement root = zuda::testing::StyledTestElement(zuda::style::Style{}).on_prepaint(
        [log = log](const zuda::element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&,
                    zuda::window::Window& window, zuda::app::App&) {
          // Registered at prepaint, like the input handlers below, so each painted frame has its
          // listener.
          window.on_mouse_event<zuda::mouse::MouseDownEvent>(
              [log](const zuda::mouse::MouseDownEvent&, zuda::dispatch::DispatchPhase phase, zuda::window::Window&,
                    zuda::app::App&) {
                // The listener is called with the dispatch phase; logging in the bubble phase
                // alone gives one entry for each press.
                if (phase == zuda::dispatch::DispatchPhase::Bubble) log->push_back("press");
              });
        });
    for (const LoggedInput& input : inputs) {
      root.child_(zuda::testing::StyledTestElement(zuda::style::Style{}).on_prepaint(
          [input, log = log](const zuda::element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&,
                             zuda::window::Window& window, zuda::app::App& app) {
            // Ties the element to its focus handle before the frame asks whether that handle has
            // the focus.
            window.set_focus_handle(input.focus);
            // Counted in the same callback that hands the handler over. Code on the loop that sees
            // the number grow therefore knows that handle_input has been called for this frame as
            // well.
            if (window.is_focused(input.focus.focus_id())) ++*input.focused_frames;
            window.handle_input(input.focus, std::make_unique<LoggingInput>(log, input.marked, input.name), app);
          }));
    }
    return root;
  }
};

// The counterpart of EventRun for a whole application: keys go through its bindings and into
// focusable inputs. It has to outlive the loop for the same reason.
struct TypingRun {
  TypingRun(std::shared_ptr<LinuxPlatform> platform, std::vector<zuda::keymap::KeyBinding> bindings,
            std::vector<std::string> input_names = {""})
      : platform(std::move(platform)), bindings(std::move(bindings)), input_names(std::move(input_names)) {}

  std::shared_ptr<LinuxPlatform> platform;
  std::vector<zuda::keymap::KeyBinding> bindings;
  std::vector<std::string> input_names;
  // One entry for each name, in the same order, filled by with_focused_input; focus_input takes
  // its index from here.
  std::vector<LoggedInput> inputs;
  // Owns the application. It is released once the loop has ended, while the rest of the run still
  // exists.
  std::shared_ptr<zuda::app::AppCell> cell;
  std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
  // How many times a binding has run its action.
  int bound = 0;
  // Empty until the window has been opened; native and focus_input need it set.
  std::optional<zuda::windowing::AnyWindowHandle> window;
  testing::XTestInput keys;
  std::function<Future<void>(TypingRun&)> script;
  bool finished = false;

  // Types `typed` (key symbol names), then `last`, whose text marks the
  // end, and waits until that has arrived.
  Future<bool> type(std::vector<std::string> typed, std::string last = "0") {
    // The last key is a marker: keys arrive in the order typed, so once its text is in the log,
    // whatever the earlier keys caused is there too. Its symbol name has to equal the text it
    // types, as "0", "9" and "x" do.
    typed.push_back(last);
    for (const std::string& key : typed) keys.type_key(key);
    const std::string end = "insert " + last;
    // Compares the end of the entry, so that "B: insert x" matches as well as "insert x". The log
    // should not already end with the marker's entry, or the wait would be over at once.
    co_return co_await eventually(platform->background_executor(),
                                  [&] { return !log->empty() && log->back().ends_with(end); });
  }
  // The log up to now, emptied.
  std::vector<std::string> take_log() { return std::exchange(*log, {}); }
  // Reaches the X11 window behind the application's window. The borrow of the application lasts
  // just for this statement, while the reference returned stays in use after it.
  X11Window& native() const {
    return *cell->borrow_mut()
                ->update_window(*window, [](zuda::window::Window& window, zuda::app::App&) {
                  return &dynamic_cast<X11Window&>(window.platform_window());
                })
                .value();
  }
  // Moves the focus to the `index`th input, and waits until the window has
  // handed that input's handler over and a turn of the loop has passed,
  // which runs what the handover left for later.
  Future<bool> focus_input(std::size_t index) {
    const LoggedInput& input = inputs.at(index);
    // Read before the focus moves, so that a frame painted right after the move counts as new.
    const int before = *input.focused_frames;
    (void)cell->borrow_mut()->update_window(*window, [&](zuda::window::Window& window, zuda::app::App&) {
      window.focus(input.focus);
    });
    // The count grows only for frames in which this input has the focus, so a frame still painted
    // for the previous input doesn't end the wait.
    const bool painted =
        co_await eventually(platform->background_executor(), [&] { return *input.focused_frames > before; });
    co_await platform->background_executor().timer(std::chrono::milliseconds(5));
    co_return painted;
  }
  // Presses and releases the left button over the window, and waits until
  // the press has arrived.
  Future<bool> click() {
    const geometry::Bounds<geometry::Pixels> bounds = native().bounds();
    // Ten units in from the window's top left corner in both directions, which lands inside the
    // window.
    keys.move_pointer(static_cast<int>(bounds.origin.x.value) + 10, static_cast<int>(bounds.origin.y.value) + 10);
    // Counts presses instead of looking at the last entry: on a second click the log may still end
    // with the first "press", and that must not pass for the new one.
    const auto presses = [&] { return std::ranges::count(*log, std::string("press")); };
    const auto before = presses();
    keys.click(1);
    co_return co_await eventually(platform->background_executor(), [&] { return presses() > before; });
  }
};

// Makes sure that typing reaches the input, runs the script and ends the loop. If the input never
// gets the keyboard, the script is skipped and the loop still quits.
Future<void> run_typing_script(TypingRun* run) {
  // Keys typed before the window has the keyboard and its input the focus
  // reach nothing: type until one arrives, then once more to collect those
  // still on their way.
  const auto deadline = std::chrono::steady_clock::now() + kKeyBound;
  while (run->log->empty() && std::chrono::steady_clock::now() < deadline) {
    // Types only while the window is active, and tries again every 50 milliseconds, because an
    // active window may not have handed over its input handler yet.
    if (run->native().is_active()) run->keys.type_key("0");
    co_await run->platform->background_executor().timer(std::chrono::milliseconds(50));
  }
  bool ready = !run->log->empty();
  // The marker differs from the "0" typed in the loop above: waiting for another "0" could be
  // satisfied by one of those while others were still to come. Once "9" arrives, they are all in
  // the log.
  if (ready) ready = co_await run->type(Log{}, "9");
  EXPECT_TRUE(ready) << "the input never had the keyboard";
  if (ready) {
    // Throws away the text of the warm-up, so the script starts with an empty log.
    run->take_log();
    co_await run->script(*run);
  }
  run->finished = true;
  run->platform->quit();
}

// An application with one window whose first input holds the focus;
// `bindings` run Bound.
void with_focused_input(TypingRun& run) {
  run.cell = zuda::app::AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), run.platform);
  run.platform->run([&] {
    run.cell->borrow_mut()->update_app([&](zuda::app::AppManager& manager) {
      zuda::app::App& app = manager.app();
      // Moves the bindings out of the run; they belong to the application from here on.
      app.add_key_bindings(std::move(run.bindings));
      app.on_action<Bound>([&](const Bound&, zuda::app::App&) { ++run.bound; });
      // The inputs must exist before the window is built, because the builder takes a copy of the
      // list.
      for (const std::string& name : run.input_names) {
        run.inputs.push_back(LoggedInput{.name = name, .focus = app.new_focus_handle()});
      }
      auto window = manager.new_window(
          zuda::window::window_builder([inputs = run.inputs, log = run.log](zuda::window::Window&, zuda::app::App&) {
            return InputView{inputs, log};
          }));
      ASSERT_TRUE(window.has_value()) << window.error().report();
      // Stored before the typing script is spawned, which uses it from its first turn.
      run.window = *window;
      (void)manager.update_window(*run.window, [&](zuda::window::Window& window, zuda::app::App&) {
        window.focus(run.inputs.front().focus);
      });
    });
    // Spawned after update_app has returned, so the script's own borrows of the application don't
    // meet this one.
    run.platform->foreground_executor().spawn(run_typing_script(&run)).detach();
  });
  EXPECT_TRUE(run.finished);
  // The action handler refers to the run, so the application is let go here, before the caller's
  // run is destroyed.
  run.cell.reset();
}

// A key has one effect: it runs its binding or it types its text, and some keys do neither. The
// bound "b" shows up in the counter and not in the log.
TEST(X11Keyboard, TypedKeysInsertTheirTextOnceUnlessABindingTakesThem) {
  xdirs::testing::TempDir temp;
  TypingRun run(keyboard_test_platform(temp.path()), {zuda::keymap::KeyBinding("b", Bound{})});
  run.script = [](TypingRun& run) -> Future<void> {
    Log keys{"a", "b", "Return", "Tab", "Escape", "BackSpace"};
    const bool typed = co_await run.type(std::move(keys));
    EXPECT_TRUE(typed);
    EXPECT_EQ(run.take_log(), (Log{"insert a", "insert 0"})) << "b is bound; named keys type nothing";
    EXPECT_EQ(run.bound, 1);
    // Control and shift are held around one key each. The log then holds "@" from shift and "2",
    // and nothing from control and "a".
    run.keys.press_key("Control_L");
    run.keys.type_key("a");
    run.keys.release_key("Control_L");
    run.keys.press_key("Shift_L");
    run.keys.type_key("2");
    run.keys.release_key("Shift_L");
    // With no keys of its own, this types just the marker, which flushes what the modified keys
    // above caused.
    const bool typed_more = co_await run.type(Log{});
    EXPECT_TRUE(typed_more);
    EXPECT_EQ(run.take_log(), (Log{"insert @", "insert 0"})) << "ctrl-a types nothing";
  };
  with_focused_input(run);
}

// Covers the ways in which a started "a b" can end: no further key, the matching key, or another
// one. The letter held back must appear once or, if the binding runs, not at all.
TEST(X11Keyboard, AHalfTypedSequenceTypesEachLetterOnce) {
  xdirs::testing::TempDir temp;
  TypingRun run(keyboard_test_platform(temp.path()), {zuda::keymap::KeyBinding("a b", Bound{})});
  run.script = [](TypingRun& run) -> Future<void> {
    // Alone, "a" waits for the rest of the binding, then types itself.
    run.keys.type_key("a");
    // No other key is typed during this wait, so the letter has to come out by itself once the
    // pending sequence is given up.
    const bool replayed =
        co_await eventually(run.platform->background_executor(),
                                             [&] { return !run.log->empty(); });
    EXPECT_TRUE(replayed);
    const bool typed = co_await run.type(Log{});
    EXPECT_TRUE(typed);
    EXPECT_EQ(run.take_log(), (Log{"insert a", "insert 0"}));

    Log completed{"a", "b"};
    const bool typed_completed = co_await run.type(std::move(completed));
    EXPECT_TRUE(typed_completed);
    // Both letters were used up by the binding, so only the marker has typed text.
    EXPECT_EQ(run.take_log(), (Log{"insert 0"}));
    EXPECT_EQ(run.bound, 1);

    Log broken{"a", "c"};
    const bool typed_broken = co_await run.type(std::move(broken));
    EXPECT_TRUE(typed_broken);
    // "c" doesn't continue the sequence, so the held "a" is typed first and "c" after it, in the
    // order of the keys. The counter stays at 1.
    EXPECT_EQ(run.take_log(), (Log{"insert a", "insert c", "insert 0"}));
    EXPECT_EQ(run.bound, 1);
  };
  with_focused_input(run);
}

// Goes through the real input method: the dead key produces nothing by itself, and the next letter
// arrives combined with it. The bindings are there to catch a key that slips past the method.
TEST(X11Keyboard, ADeadKeyComposesItsLetterThroughTheInputMethodOnce) {
  xdirs::testing::TempDir temp;
  std::shared_ptr<LinuxPlatform> platform = keyboard_test_platform(temp.path());
  // A German keyboard, before the test's keys read its keymap.
  ASSERT_EQ(testing::run_x_tool({"setxkbmap", "de"}), 0);
  // The dead key alone, were it to reach the window, would run this.
  TypingRun run(std::move(platform),
                {zuda::keymap::KeyBinding("\u00b4", Bound{}), zuda::keymap::KeyBinding("enter", Bound{})});
  run.script = [](TypingRun& run) -> Future<void> {
    EXPECT_EQ(run.platform->keyboard_layout()->id(), "de");
    Log keys{"dead_acute", "e"};
    const bool typed = co_await run.type(std::move(keys));
    EXPECT_TRUE(typed);
    // The acute accent and "e" arrive as the single letter é, with no entry for either key alone.
    EXPECT_EQ(run.take_log(), (Log{"insert \u00e9", "insert 0"}));
    EXPECT_EQ(run.bound, 0);
    // While it composes, the input method sees enter first, and keeps it.
    Log abandoned{"dead_acute", "Return"};
    const bool typed_abandoned = co_await run.type(std::move(abandoned));
    EXPECT_TRUE(typed_abandoned);
    // Return breaks the composition off: neither the accent nor a new line is inserted, and the
    // binding on enter doesn't run.
    EXPECT_EQ(run.take_log(), (Log{"insert 0"}));
    EXPECT_EQ(run.bound, 0);
  };
  with_focused_input(run);
}

// What an input method passes to the preedit callbacks.
struct PreeditCalls {
  // Passed to the callbacks as their client data, so a test can play the input method and call
  // them directly, without a real composition going on.
  WindowKeyboard* keyboard;

  // Xlib hands client data over as a char pointer, hence the cast.
  char* client() const { return reinterpret_cast<char*>(keyboard); }
  void start() const { xim_preedit::start(nullptr, client(), nullptr); }
  void done() const { xim_preedit::done(nullptr, client(), nullptr); }
  // Replaces `length` characters at `first` by UTF-8 `text` (none: deletes).
  void draw(int caret, int first, int length, const char* text) const {
    // Copied because XIMText wants a pointer to mutable characters; the copy lives until the
    // callback has returned.
    std::string bytes = text != nullptr ? text : "";
    XIMText drawn{};
    // The length of an XIMText counts characters, not bytes: two kana take six bytes in UTF-8 but
    // give 2. mbstowcs counts by the current C locale, so this relies on the UTF-8 locale of the
    // test platform.
    drawn.length = static_cast<unsigned short>(std::mbstowcs(nullptr, bytes.c_str(), 0));
    drawn.encoding_is_wchar = False;
    drawn.string.multi_byte = bytes.data();
    // A null text pointer tells the callback to delete the given characters and insert nothing.
    XIMPreeditDrawCallbackStruct call{caret, first, length, text != nullptr ? &drawn : nullptr};
    xim_preedit::draw(nullptr, client(), reinterpret_cast<char*>(&call));
  }
  void draw_wide(int caret, int first, int length, std::wstring text) const {
    XIMText drawn{};
    // On Linux a wchar_t holds a whole code point, so the string's size is already the number of
    // characters.
    drawn.length = static_cast<unsigned short>(text.size());
    drawn.encoding_is_wchar = True;
    drawn.string.wide_char = text.data();
    XIMPreeditDrawCallbackStruct call{caret, first, length, &drawn};
    xim_preedit::draw(nullptr, client(), reinterpret_cast<char*>(&call));
  }
  int move_caret(XIMCaretDirection direction, int position = 0) const {
    XIMPreeditCaretCallbackStruct call{position, direction, XIMIsPrimary};
    xim_preedit::caret(nullptr, client(), reinterpret_cast<char*>(&call));
    // The callback writes the resulting caret position back into the structure, and that is what
    // the caller gets.
    return call.position;
  }
};

// Plays a composition by hand. Input methods count in characters and the input in UTF-16 units, so
// the text contains U+1D11E, which is one character but two units.
TEST(X11Keyboard, TheCompositionIsMarkedInUtf16UnitsAndACommitReplacesIt) {
  xdirs::testing::TempDir temp;
  TypingRun run(keyboard_test_platform(temp.path()), {});
  run.script = [](TypingRun& run) -> Future<void> {
    const PreeditCalls method{&run.native().keyboard()};
    method.start();
    method.draw(2, 0, 0, "\u306b\u307b");
    // Replaces both kana. The caret stands after one character, U+1D11E, which makes offset 2 in
    // UTF-16 units, so the log shows 2..2.
    method.draw(1, 0, 2, "\U0001d11ex");
    // Two characters are now before the caret: two units and one unit, logged as 3..3.
    EXPECT_EQ(method.move_caret(XIMForwardChar), 2);
    // The composition has two characters, so position 7 is cut back to 2. The move still marks the
    // text again, which explains the second 3..3 entry.
    EXPECT_EQ(method.move_caret(XIMAbsolutePosition, 7), 2) << "the caret stays inside the composition";
    EXPECT_EQ(method.move_caret(XIMLineStart), 0);
    // Inserts the kana at character 2 through the wide encoding. Three characters before the caret
    // make 2 + 1 + 1 units, hence 4..4.
    method.draw_wide(3, 2, 0, L"\u3042");
    EXPECT_EQ(run.take_log(), (Log{"mark \u306b\u307b 2..2", "mark \U0001d11ex 2..2", "mark \U0001d11ex 3..3",
                                   "mark \U0001d11ex 3..3", "mark \U0001d11ex 0..0",
                                   "mark \U0001d11ex\u3042 4..4"}))
        << "offsets count UTF-16 units";

    // Committed text takes the composition's place; nothing is left to unmark.
    const bool committed = co_await run.type(Log{});
    EXPECT_TRUE(committed);
    // The commit has already taken the composition's place, so ending the method adds no "unmark"
    // to the log.
    method.done();
    EXPECT_EQ(run.take_log(), (Log{"insert 0"}));

    // A composition left when the method is done stays as typed.
    method.start();
    method.draw(1, 0, 0, "\u304b");
    method.done();
    // An erased composition erases its marked text.
    method.start();
    method.draw(1, 0, 0, "\u304b");
    // Deletes the one composed character. The log shows it as "insert " with nothing after it, an
    // insertion of empty text, and the done that follows adds no entry.
    method.draw(0, 0, 1, nullptr);
    method.done();
    EXPECT_EQ(run.take_log(), (Log{"mark \u304b 1..1", "unmark", "mark \u304b 1..1", "insert "}));
  };
  with_focused_input(run);
}

// The composition has to be closed before the press is handled, because the press may move the
// caret. The order of the log entries is what proves it.
TEST(X11Keyboard, APointerPressEndsTheCompositionInItsInputBeforeThePressArrives) {
  xdirs::testing::TempDir temp;
  TypingRun run(keyboard_test_platform(temp.path()), {});
  run.script = [](TypingRun& run) -> Future<void> {
    const PreeditCalls method{&run.native().keyboard()};
    method.start();
    method.draw(1, 0, 0, "\ud558");
    const bool pressed = co_await run.click();
    EXPECT_TRUE(pressed);
    // By now no composition is left, so the second click logs its press and no further "unmark".
    const bool pressed_again = co_await run.click();
    EXPECT_TRUE(pressed_again);
    // This test's method (Xlib's own) commits nothing: the text stays as typed.
    EXPECT_EQ(run.take_log(), (Log{"mark \ud558 1..1", "unmark", "press", "press"}))
        << "ended once, in the input that showed it, before the press moved its caret";
  };
  with_focused_input(run);
}

// Moves the focus away in the middle of a composition. The text must neither follow into the
// second input nor stay marked in the first.
TEST(X11Keyboard, ACompositionLeftByTheFocusStaysInItsInputUnmarkedAndGoesNoFurther) {
  xdirs::testing::TempDir temp;
  TypingRun run(keyboard_test_platform(temp.path()), {}, {"A", "B"});
  run.script = [](TypingRun& run) -> Future<void> {
    const PreeditCalls method{&run.native().keyboard()};
    method.start();
    method.draw(1, 0, 0, "\ud558");
    const bool moved = co_await run.focus_input(1);
    EXPECT_TRUE(moved);
    // Typed into B: it arrives as an ordinary insertion, which shows that the composition from A
    // was not carried over.
    const bool typed = co_await run.type(Log{}, "x");
    EXPECT_TRUE(typed);
    // B never showed the composition: a press there has none to end.
    const bool pressed = co_await run.click();
    EXPECT_TRUE(pressed);
    const bool back = co_await run.focus_input(0);
    EXPECT_TRUE(back);
    // The unmark of A comes last: it is logged when A has the focus back, not when it loses it.
    EXPECT_EQ(run.take_log(), (Log{"A: mark \ud558 1..1", "B: insert x", "press", "A: unmark"}))
        << "A keeps the text as typed, and no marked range once it has the focus again";
  };
  with_focused_input(run);
}

// Updating the spot asks the input for its bounds. The request must not reach the input inside the
// call, so the log is checked right after the call and again once the loop has run.
TEST(X11Keyboard, TheInputMethodSpotFollowsTheCaretALoopTurnLater) {
  xdirs::testing::TempDir temp;
  TypingRun run(keyboard_test_platform(temp.path()), {});
  run.script = [](TypingRun& run) -> Future<void> {
    run.native().update_ime_position();
    EXPECT_EQ(run.take_log(), Log{}) << "not inside the caller";
    const bool placed = co_await eventually(run.platform->background_executor(),
                                             [&] { return !run.log->empty(); });
    EXPECT_TRUE(placed);
    EXPECT_EQ(run.take_log(), (Log{"bounds 3"})) << "the caret's bounds, where the selection is";
  };
  with_focused_input(run);
}

}  // namespace
}  // namespace zuda_x11
