/*
 * Runs the X11 platform against a live X display and checks what reaches the X server, the window
 * manager and the programs it starts. In the window tests, the callback given to `run` opens
 * windows and spawns a coroutine on the foreground executor. That coroutine acts, notes what it
 * sees in a run struct on the test's stack, drops the windows and quits. `run` then returns and
 * the test checks the struct, so the struct must outlive the loop. Blocking waits go to the
 * background executor, because the loop has to keep turning for the awaited messages to be sent.
 */
#include "xlog/testing/scoped_env.h"
#include "zuda_x11/linux_platform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "x11_platform_support.h"
#include "xlog/line_logger.h"
#include "xlog/testing/log_capture.h"
#include "zuda/future/future.h"
#include "zuda/future/oneshot.h"
#include "zuda_gl/testing/gl_test_device.h"
#include "zuda_x11/testing/recording_window_manager.h"

// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>

namespace zuda_x11 {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using zuda::future::Future;
using zuda::platform::PlatformWindowBuilder;
using Messages = testing::RecordingWindowManager::Messages;

struct RootPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// Where `window` is on the root, as another client sees it.
RootPosition root_position(const XConnection& probe, xcb_window_t window) {
  // Asks the server where the window's own 0,0 lies in root coordinates. The reply is allocated by
  // xcb and has to be freed here.
  xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
      probe.xcb(), xcb_translate_coordinates(probe.xcb(), window, probe.root(), 0, 0), nullptr);
  // A failed request reads as 0,0, so tests should expect a position other than the root's origin.
  if (reply == nullptr) return {};
  const RootPosition position{reply->dst_x, reply->dst_y};
  std::free(reply);
  return position;
}

// The messages of `type`, in order.
Messages of_type(const Messages& messages, std::string_view type) {
  Messages kept;
  // The order of arrival is kept, so index 0 is the earliest message of that type.
  std::ranges::copy_if(messages, std::back_inserter(kept), [&](const auto& message) { return message.type == type; });
  return kept;
}

// Blocks a background thread until the manager has seen `count` messages of `type`.
Future<bool> manager_saw(const testing::RecordingWindowManager* manager, std::string type, std::size_t count) {
  // `type` is taken by value because the coroutine may run after the caller's string is gone. The
  // test is "at least" rather than "exactly", since further messages may arrive before the
  // condition is looked at.
  co_return manager->wait_for_messages(
      [&](const Messages& messages) { return of_type(messages, type).size() >= count; }, kXBound);
}

// Blocks a background thread until the manager was asked to map `window`.
Future<bool> manager_mapped(const testing::RecordingWindowManager* manager, xcb_window_t window) {
  co_return manager->wait_for_map_requests(
      [&](const std::vector<std::uint32_t>& mapped) { return std::ranges::find(mapped, window) != mapped.end(); },
      kXBound);
}

TEST(LinuxPlatform, LaunchesOnceAndQuitsOnALaterTurn) {
  PlatformFixture f;
  std::vector<std::string> events;
  f.platform->on_quit([&] { events.push_back("will quit"); });
  f.platform->run([&] {
    events.push_back("launched");
    f.platform->quit();
    events.push_back("quit returned");
  });
  // Calling `quit` inside the launch callback returns first; the quit handler runs after the
  // callback has finished.
  EXPECT_THAT(events, ElementsAre("launched", "quit returned", "will quit"));
}

TEST(LinuxPlatformDeathTest, WithoutADisplayItSaysSoAndExitsWithAnError) {
  // The block runs in a child process, so unsetting DISPLAY there does not affect the other tests.
  EXPECT_EXIT(
      {
        ::unsetenv("DISPLAY");
        xlog::install_line_logger(xlog::WallClock::now());
        LinuxPlatform::open_or_exit({})->run([] { std::fputs("launched\n", stderr); });
      },
      ::testing::ExitedWithCode(1), "cannot open X display: DISPLAY is not set");
}

struct PlacementRun {
  LinuxPlatform* platform;
  const testing::RecordingWindowManager* manager;
  std::vector<std::unique_ptr<zuda::platform::PlatformWindow>> windows;
  // Both flags start at the value the test rejects, so a script that never gets to set them fails
  // the test.
  bool hidden_mapped = true;
  bool visible_mapped = false;
};

Future<void> wait_for_the_visible_window(PlacementRun* run) {
  // The indices follow the order of opening: 2 is the hidden window and 3 the visible one opened
  // after it. Once the manager has seen the map request for 3, one for 2 would already have come,
  // so its absence means something without a further wait.
  const xcb_window_t visible = x11(run->windows[3]).id();
  run->visible_mapped = co_await run->platform->background_executor().spawn(manager_mapped(run->manager, visible));
  const auto mapped = run->manager->map_requests();
  run->hidden_mapped = std::ranges::find(mapped, x11(run->windows[2]).id()) != mapped.end();
  run->windows.clear();
  run->platform->quit();
}

TEST(LinuxPlatform, PlacesWindowsOnTheirMonitorAndMapsOnlyVisibleOnes) {
  PlatformFixture f;
  testing::RecordingWindowManager manager;
  // Defines a monitor with no output behind it: 960 by 1080 pixels, starting at x 960, which is
  // the right half of a 1920 pixel wide screen. It must exist before the monitors are read below.
  ASSERT_EQ(testing::run_x_tool({"xrandr", "--setmonitor", "right", "960/254x1080/286+960+0", "none"}), 0);
  auto probe = open_test_connection();
  ASSERT_TRUE(probe);
  const std::vector<Monitor> monitors = read_monitors(*probe);
  // The monitor is found by its x position because its id is not known beforehand.
  const auto right = std::ranges::find_if(monitors, [](const Monitor& each) { return each.x == 960; });
  ASSERT_NE(right, monitors.end());
  const Monitor& primary = monitor_or_primary(monitors, std::nullopt);

  PlacementRun run{f.platform.get(), &manager, {}, true, false};
  f.platform->run([&] {
    PlatformWindowBuilder on_right = window_at(100, 50, 800, 600);
    on_right.display_id = zuda::display::DisplayId{right->id};
    on_right.title_bar = zuda::windowing::TitleBarBuilder{};
    on_right.title_bar->title = xstd::SharedString("Чат — 💬");
    PlatformWindowBuilder unknown_display = window_at(10, 20, 300, 200);
    // This id is meant to match no monitor, so the window should land on the primary one, at an
    // offset of 10,20 from its corner.
    unknown_display.display_id = zuda::display::DisplayId{0xdead};
    PlatformWindowBuilder hidden = window_at(30, 30, 100, 100);
    hidden.is_visible = false;
    // The order fixes the indices used by the checks below and by the coroutine. The handles
    // follow it too, since each takes the number of windows opened so far.
    for (auto builder : {on_right, unknown_display, hidden, window_at(40, 40, 100, 100)}) {
      auto opened = f.platform->open_window(window_handle(static_cast<std::uint32_t>(run.windows.size())), builder);
      ASSERT_TRUE(opened) << opened.error().report();
      run.windows.push_back(*std::move(opened));
    }
    const auto& placed = run.windows[0];
    const auto on_root = root_position(*probe, x11(placed).id());
    // Requested origins are relative to the chosen monitor: 100 on a monitor starting at 960 is
    // 1060 on the root.
    EXPECT_EQ(on_root.x, 960 + 100);
    EXPECT_EQ(on_root.y, 50);
    // The window reports bounds relative to its monitor, so x is still 100 here although the root
    // position is 1060.
    EXPECT_EQ(placed->bounds(), on_right.bounds);
    EXPECT_EQ(placed->origin(), on_right.bounds.origin);
    EXPECT_EQ(placed->content_size(), on_right.bounds.size);
    EXPECT_EQ(placed->display()->id(), on_right.display_id);
    // The title mixes Cyrillic, a dash and an emoji, so it comes back equal only if characters of
    // two, three and four UTF-8 bytes survive.
    EXPECT_EQ(placed->get_title(), "Чат — 💬");
    const auto on_primary = root_position(*probe, x11(run.windows[1]).id());
    EXPECT_EQ(on_primary.x, primary.x + 10);
    EXPECT_EQ(on_primary.y, primary.y + 20);
    // The coroutine holds a plain pointer to `run`, which stays valid because the test's frame is
    // blocked in `run` until the platform quits.
    f.platform->foreground_executor().spawn(wait_for_the_visible_window(&run)).detach();
  });
  EXPECT_TRUE(run.visible_mapped);
  EXPECT_FALSE(run.hidden_mapped);
}

struct StateRun {
  LinuxPlatform* platform;
  const testing::RecordingWindowManager* manager;
  std::unique_ptr<zuda::platform::PlatformWindow> window;
  xcb_window_t id = 0;
  // Starts as true, the failing value, so the test cannot pass unless the script has read the
  // state.
  bool changed_inside_update = true;
  bool manager_saw_both = false;
  std::optional<zuda::windowing::WindowBounds> full_screen_bounds;
  std::optional<geometry::Bounds<geometry::Pixels>> bounds_in_full_screen;
};

// Runs the platform with one window open at `builder` and `script` on its loop.
void run_with_window(LinuxPlatform& platform, StateRun& run, const PlatformWindowBuilder& builder,
                     Future<void> (*script)(StateRun*)) {
  platform.run([&] {
    auto opened = platform.open_window(window_handle(1), builder);
    ASSERT_TRUE(opened) << opened.error().report();
    run.window = *std::move(opened);
    // The id is kept separately because the script destroys the window before the test compares
    // ids.
    run.id = x11(run.window).id();
    platform.foreground_executor().spawn(script(&run)).detach();
  });
}

Future<void> zoom_then_full_screen(StateRun* run) {
  run->window->zoom();
  run->window->toggle_fullscreen();
  // Read with no `co_await` since the two calls, so the loop has had no turn in between. Neither
  // change may show yet.
  run->changed_inside_update = run->window->is_maximized() || run->window->is_fullscreen();
  // Maximizing sends one message for both directions and full screen sends another, hence two. The
  // window must stay open until they have arrived.
  run->manager_saw_both = co_await run->platform->background_executor().spawn(manager_saw(run->manager, "_NET_WM_STATE", 2));
  run->window.reset();
  run->platform->quit();
}

TEST(LinuxPlatform, ZoomAndFullScreenReachTheWindowManagerAfterTheUpdateInOrder) {
  PlatformFixture f;
  testing::RecordingWindowManager manager;
  StateRun run{f.platform.get(), &manager, nullptr, 0, true, false, std::nullopt, std::nullopt};
  run_with_window(*f.platform, run, window_at(100, 50, 800, 600), zoom_then_full_screen);
  EXPECT_FALSE(run.changed_inside_update);
  ASSERT_TRUE(run.manager_saw_both);
  const Messages messages = of_type(manager.client_messages(), "_NET_WM_STATE");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].type, "_NET_WM_STATE");
  EXPECT_EQ(messages[0].window, run.id);
  // In a _NET_WM_STATE message data[0] is the action, and data[1] and data[2] name up to two
  // states. That is how both maximized directions fit in the first message.
  EXPECT_EQ(manager.atom_name(messages[0].data[1]), "_NET_WM_STATE_MAXIMIZED_VERT");
  EXPECT_EQ(manager.atom_name(messages[0].data[2]), "_NET_WM_STATE_MAXIMIZED_HORZ");
  EXPECT_EQ(messages[1].type, "_NET_WM_STATE");
  EXPECT_EQ(manager.atom_name(messages[1].data[1]), "_NET_WM_STATE_FULLSCREEN");
}

Future<void> full_screen(StateRun* run) {
  run->window->toggle_fullscreen();
  run->manager_saw_both = co_await run->platform->background_executor().spawn(manager_saw(run->manager, "_NET_WM_STATE", 1));
  // Read after the wait and before the window is dropped, while it is in full screen.
  run->full_screen_bounds = run->window->window_bounds();
  run->bounds_in_full_screen = run->window->bounds();
  run->window.reset();
  run->platform->quit();
}

TEST(LinuxPlatform, InFullScreenTheWindowBoundsCarryTheBoundsFromBefore) {
  PlatformFixture f;
  testing::RecordingWindowManager manager;
  StateRun run{f.platform.get(), &manager, nullptr, 0, true, false, std::nullopt, std::nullopt};
  const PlatformWindowBuilder builder = window_at(100, 50, 800, 600);
  run_with_window(*f.platform, run, builder, full_screen);
  ASSERT_TRUE(run.manager_saw_both);
  // Two answers differ in full screen: `window_bounds` carries the 800 by 600 bounds at 100,50 to
  // return to, while `bounds` gives the whole 1920 by 1080 screen.
  EXPECT_EQ(run.full_screen_bounds, zuda::windowing::WindowBounds::fullscreen(builder.bounds));
  EXPECT_EQ(run.bounds_in_full_screen,
            (geometry::Bounds<geometry::Pixels>{{}, {geometry::px(1920.0f), geometry::px(1080.0f)}}));
}

// Returns the whole file with its line ends, which is why the expected texts end in a newline. A
// file that cannot be opened gives an empty string.
std::string recorded(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// An xdg-open that writes its arguments, one per line, to a file of its own
// in $RECORD_DIR, then says so through the fifo $RECORD_DIR/done.
constexpr const char* kRecordingOpener =
    "#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > \"$RECORD_DIR/opened.$$\"\n"
    "printf x > \"$RECORD_DIR/done\"\n";

Future<void> open_things(LinuxPlatform* platform, fs::path data) {
  // These first four calls must start no opener: a script URL, a text that would read as an
  // option, a path that climbs out of the data folder through "..", and a file elsewhere on the
  // system.
  platform->open_url("javascript:alert(1)");
  platform->open_url("-x");
  platform->open_with_system(data / ".." / "secret");
  platform->reveal_path("/etc/passwd");
  // `$(id)`, `&` and `;` mean something to a shell. The link has to arrive as one argument with
  // these characters unchanged.
  platform->open_url("https://x.org/a?c=$(id)&d;e");
  platform->open_with_system(data / "notes.txt");
  // Revealing a file opens the folder that holds it, so the record shows "attachments" rather than
  // "a.png".
  platform->reveal_path(data / "attachments" / "a.png");
  // Quitting does not wait for the openers, so the test waits for them itself after `run` has
  // returned.
  platform->quit();
  co_return;
}

TEST(LinuxPlatform, OpensAllowedLinksAndDataFilesWithTheOpenerAndNothingElse) {
  PlatformFixture f;
  write_stub(f.temp.path() / "xdg-open", kRecordingOpener);
  // The stub's folder comes first, so its xdg-open is found ahead of an installed one.
  const xlog::testing::ScopedEnv path("PATH", f.temp.path().string() + ":/usr/bin:/bin");
  const fs::path records = f.temp.path() / "records";
  fs::create_directories(records);
  const xlog::testing::ScopedEnv record_dir("RECORD_DIR", records.string());
  // The fifo must exist before an opener runs; otherwise the stub's redirection would create an
  // ordinary file called "done".
  ASSERT_EQ(::mkfifo((records / "done").c_str(), 0600), 0);
  // Read and write, so the fifo never reports a hang-up between openers.
  const int done = ::open((records / "done").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(done, 0);
  std::ofstream(f.temp.path() / "secret") << "secret";
  std::ofstream(f.data / "notes.txt") << "notes";
  fs::create_directories(f.data / "attachments");
  std::ofstream(f.data / "attachments" / "a.png") << "png";

  xlog::testing::LogCapture capture;
  f.platform->run([&] { f.platform->foreground_executor().spawn(open_things(f.platform.get(), f.data)).detach(); });

  // Three openers, each says it is done once.
  std::size_t finished = 0;
  // An opener writes its byte after its record is complete, so three bytes mean three finished
  // records. One read may return several bytes, for example 2 and then 1, so bytes are counted and
  // not reads.
  while (finished < 3) {
    pollfd readable{.fd = done, .events = POLLIN, .revents = 0};
    ASSERT_EQ(::poll(&readable, 1, static_cast<int>(kXBound.count())), 1) << finished << " openers finished";
    char bytes[8];
    const ssize_t read = ::read(done, bytes, sizeof bytes);
    if (read > 0) finished += static_cast<std::size_t>(read);
  }
  ::close(done);
  std::vector<std::string> opened;
  for (const auto& entry : fs::directory_iterator(records)) {
    // With the descriptor closed, opening the fifo for reading could block for lack of a writer.
    if (entry.path().filename() == "done") continue;
    opened.push_back(recorded(entry.path()));
  }
  // The opener receives resolved paths, so the expected ones are resolved too, in case the
  // temporary folder is reached through a symbolic link.
  const std::string data = fs::canonical(f.data).string();
  // The openers run independently and a directory listing has no fixed order, so the records are
  // compared in any order.
  EXPECT_THAT(opened, ::testing::UnorderedElementsAre("https://x.org/a?c=$(id)&d;e\n", data + "/notes.txt\n",
                                                      data + "/attachments\n"));
  EXPECT_THAT(capture.messages(xlog::Level::Warn), ::testing::Contains(HasSubstr("outside the data folder")));
}

TEST(LinuxPlatform, ARestartIntoAFolderIsLoggedAndDoesNotQuit) {
  PlatformFixture f;
  xlog::testing::LogCapture capture;
  bool quit = false;
  f.platform->on_quit([&] { quit = true; });
  // An installation folder: it passes an execute-permission check, but
  // nothing could start from it once this process has ended.
  fs::create_directory(f.temp.path() / "installation");
  f.platform->run([&] {
    f.platform->restart(f.temp.path() / "installation");
    // The platform is passed as a parameter, not captured: the lambda object is gone at the end of
    // this statement, while a parameter is copied into the coroutine and lasts as long as it does.
    f.platform->foreground_executor().spawn([](LinuxPlatform* platform) -> Future<void> {
      platform->quit();
      co_return;
    }(f.platform.get())).detach();
  });
  EXPECT_THAT(capture.messages(xlog::Level::Error), ElementsAre(HasSubstr("failed to spawn restart script: ")));
  // Only the test's own quit, a turn later.
  EXPECT_TRUE(quit);
}

TEST(LinuxPlatform, FindsAuxiliaryExecutablesOnlyBesideItsOwn) {
  PlatformFixture f;
  const auto folder = f.platform->app_path();
  ASSERT_TRUE(folder) << folder.error().report();
  // /proc/self/exe links to the running program, which gives an expected path that does not come
  // from the platform.
  const fs::path own = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(*folder, own.parent_path());
  // The "../" case shows that the name itself is judged: for a program /a/bin/t, "../bin/t" leads
  // back to the same file and is still not found. The empty name and "." stand for the folder, not
  // for a program in it.
  const struct {
    std::string name;
    bool found;
  } cases[] = {
      {own.filename().string(), true},
      {"no-such-helper", false},
      {"../" + own.parent_path().filename().string() + "/" + own.filename().string(), false},
      {"", false},
      {".", false},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const auto found = f.platform->path_for_auxiliary_executable(each.name);
    EXPECT_EQ(found.has_value(), each.found);
    if (found) {
      EXPECT_EQ(*found, own);
    } else {
      EXPECT_EQ(found.error().report(), "resource not found");
    }
  }
}

// Sends the window manager's close request (WM_DELETE_WINDOW) to `window`
// from another client, as a window manager does.
void ask_to_close(const XConnection& probe, xcb_window_t window) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  // Format 32 makes the server treat the data as 32-bit values; the first one says which
  // WM_PROTOCOLS message this is.
  event.format = 32;
  event.window = window;
  event.type = probe.atoms().wm_protocols;
  event.data.data32[0] = probe.atoms().wm_delete_window;
  // With an empty event mask the server delivers the event to the client that created the window,
  // whatever events that client selected.
  xcb_send_event(probe.xcb(), 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  // xcb buffers requests, so without a flush the event could stay in this process.
  xcb_flush(probe.xcb());
}

bool window_exists(const XConnection& probe, xcb_window_t window) {
  // A round trip on the probe's own connection: the server answers with an error, and so a null
  // reply, when the window no longer exists.
  xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(probe.xcb(), xcb_get_geometry(probe.xcb(), window), nullptr);
  std::free(reply);
  return reply != nullptr;
}

struct CloseRun {
  LinuxPlatform* platform;
  const XConnection* probe;
  std::unique_ptr<zuda::platform::PlatformWindow> window{};
  // Outlives `window`, so requests can still name the window after it has been dropped.
  xcb_window_t id = 0;
  std::vector<std::string> events{};
  // Empty until the test has created the channel; awaiting it uses the receiver up.
  std::optional<zuda::future::OneshotReceiver<bool>> closed{};
  bool existed_after_drop = false;

  // Opens the window the run watches; false, with the failure added, when it
  // cannot.
  bool open_window() {
    auto opened = platform->open_window(window_handle(1), window_at(0, 0, 200, 100));
    if (!opened) {
      ADD_FAILURE() << opened.error().report();
      return false;
    }
    window = *std::move(opened);
    id = x11(window).id();
    return true;
  }
};

Future<void> close_twice(CloseRun* run) {
  ask_to_close(*run->probe, run->id);  // refused by should-close
  ask_to_close(*run->probe, run->id);  // accepted
  // Suspends until the close handler sends. This gives the loop the turns it needs to handle both
  // requests before the window is dropped.
  [[maybe_unused]] const auto closed = co_await std::move(*run->closed);
  run->window.reset();
  run->platform->quit();
}

TEST(LinuxPlatform, TheCloseButtonAsksShouldCloseAndClosesOnce) {
  PlatformFixture f;
  auto probe = open_test_connection();
  ASSERT_TRUE(probe);
  CloseRun run{.platform = f.platform.get(), .probe = probe.get()};
  f.platform->run([&] {
    ASSERT_TRUE(run.open_window());
    auto [sender, receiver] = zuda::future::oneshot<bool>();
    run.closed.emplace(std::move(receiver));
    run.window->on_should_close([&run, answers = 0]() mutable {
      run.events.push_back("should close?");
      // The first request counts to 1 and is refused, the second counts to 2 and is accepted. The
      // counter lives in the handler, hence `mutable`.
      return ++answers > 1;
    });
    run.window->on_close([&run, sender = std::move(sender)]() mutable {
      run.events.push_back("closed");
      // Sending consumes the sender, so the handler is written for a single call; the expected
      // list has "closed" once.
      std::move(sender).send(true);
    });
    f.platform->foreground_executor().spawn(close_twice(&run)).detach();
  });
  EXPECT_THAT(run.events, ElementsAre("should close?", "should close?", "closed"));
}

Future<void> drop_then_ask_to_close(CloseRun* run) {
  run->window.reset();
  // Must directly follow the reset, with no `co_await` between, to show that dropping the object
  // does not destroy the X window at once.
  run->existed_after_drop = window_exists(*run->probe, run->id);
  // Sent while the X window still exists but its object is gone, so a handler that was still
  // connected would add an event.
  ask_to_close(*run->probe, run->id);
  // The window goes on the next turn; the quit comes after it.
  run->platform->quit();
  // Nothing is awaited, so the steps above run in one turn; `co_return` is what makes this
  // function a coroutine.
  co_return;
}

TEST(LinuxPlatform, ADroppedWindowGoesOnALaterTurnAndCallsNothingAfter) {
  PlatformFixture f;
  auto probe = open_test_connection();
  ASSERT_TRUE(probe);
  CloseRun run{.platform = f.platform.get(), .probe = probe.get()};
  f.platform->run([&] {
    ASSERT_TRUE(run.open_window());
    // Both handlers exist to be noticed: a call to either leaves an entry in `events`, which has
    // to stay empty.
    run.window->on_should_close([&run] {
      run.events.push_back("should close?");
      return true;
    });
    run.window->on_close([&run] { run.events.push_back("closed"); });
    // The probe hears of the window's end.
    const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Event masks are kept per client, so this selection does not disturb the platform's own. It
    // is made before the drop, or the probe could miss the end of the window.
    xcb_change_window_attributes(probe->xcb(), run.id, XCB_CW_EVENT_MASK, &structure);
    xcb_flush(probe->xcb());
    f.platform->foreground_executor().spawn(drop_then_ask_to_close(&run)).detach();
  });
  EXPECT_TRUE(run.existed_after_drop);
  bool destroyed = false;
  // The notice waits on the probe's connection while the platform runs and is read here. The flag
  // stays set once true, so later events cannot clear it.
  probe->set_event_handler([&](XEvent& event) {
    destroyed = destroyed || (event.type == DestroyNotify && event.xdestroywindow.window == run.id);
  });
  EXPECT_TRUE(drain_until(*probe, [&] { return destroyed; }));
  EXPECT_THAT(run.events, ::testing::IsEmpty());
}

struct StackRun {
  LinuxPlatform* platform;
  const testing::RecordingWindowManager* manager;
  std::vector<std::unique_ptr<zuda::platform::PlatformWindow>> windows;
  bool both_activated = false;
  std::vector<zuda::windowing::AnyWindowHandle> stack;
  std::optional<zuda::windowing::AnyWindowHandle> active;
};

Future<void> read_the_stack(StackRun* run) {
  // Each window asks for the keyboard as it opens, the second last.
  run->both_activated =
      co_await run->platform->background_executor().spawn(manager_saw(run->manager, "_NET_ACTIVE_WINDOW", 2));
  // The stack and the active window must be read before the windows are cleared, while both are
  // still open.
  run->stack = run->platform->window_stack();
  run->active = run->platform->active_window();
  run->windows.clear();
  run->platform->quit();
}

TEST(LinuxPlatform, TheWindowStackAndTheActiveWindowComeFromTheWindowManager) {
  PlatformFixture f;
  testing::RecordingWindowManager manager;
  StackRun run{f.platform.get(), &manager, {}, false, {}, std::nullopt};
  f.platform->run([&] {
    // The order of opening decides the result: window 2 asks for the keyboard last.
    for (std::uint32_t index : {1u, 2u}) {
      auto opened = f.platform->open_window(window_handle(index), window_at(10, 10, 200, 100));
      ASSERT_TRUE(opened) << opened.error().report();
      run.windows.push_back(*std::move(opened));
    }
    f.platform->foreground_executor().spawn(read_the_stack(&run)).detach();
  });
  // Stops here if the requests were not both seen, since the stack would then say nothing about
  // the order.
  ASSERT_TRUE(run.both_activated);
  // The front window comes first, so 2 stands before 1.
  EXPECT_THAT(run.stack, ElementsAre(window_handle(2), window_handle(1)));
  EXPECT_EQ(run.active, window_handle(2));
}

}  // namespace
}  // namespace zuda_x11
