/*
 * Starts the measured programs, finds each one's titled window by process id and hands back the
 * run together with a watch on that window. ChatProgram and the GTK programs go through
 * mapped_window_of and then watch_started, which returns once the window has drawn;
 * exec_to_first_content sets its watch from the window manager's hook instead, ahead of the
 * mapping. ChatProgram then drives its window with clicks at fixed places and lets it settle
 * between steps. A Home made before a start reaches the program, since children inherit the
 * variables it sets.
 */
#include "programs.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "zuda_x11/testing/x_server.h"

namespace user_feels {
namespace {

using lomira_ai_chat::testing::EnvChanges;
using lomira_ai_chat::testing::MainWindow;
using lomira_ai_chat::testing::ProgramRun;

// The log line of the messages' reading when a conversation opens.
constexpr const char* kOpeningLog = "lomira_ai_chat::xdb::message::read_messages=debug";
// open_stored_conversation waits for this text in the program's output; start sets RUST_LOG to the
// filter above so that the module's debug lines are there.
constexpr std::string_view kMessagesRead = "read_messages_of_thread";

// Each variable of a Home and its folder there.
constexpr std::pair<const char*, const char*> kHomeFolders[] = {
    {"HOME", "home"},
    {"XDG_DATA_HOME", "home/.local/share"},
    {"XDG_CONFIG_HOME", "home/.config"},
    {"XDG_CACHE_HOME", "home/.cache"},
    {"XDG_STATE_HOME", "home/.local/state"},
};

// The GTK programs on X11 and the software renderer, without the helpers
// a desktop session would start for them on the bus.
const EnvChanges kGtkEnvironment = {{"GDK_BACKEND", "x11"},        {"NO_AT_BRIDGE", "1"},
                                    {"GTK_A11Y", "none"},          {"GSETTINGS_BACKEND", "memory"},
                                    {"GIO_USE_VFS", "local"}};

// The titled top-level window of `run`'s process, once the window manager
// has mapped it.
xstd::Result<MainWindow> mapped_window_of(const zuda_x11::testing::RecordingWindowManager& wm,
                                          const ProgramRun& run) {
  // Filled by the predicate below once a window both carries the process's id and is among the ids
  // mapped so far. The titled windows are listed anew at each call, and this stays empty when the
  // bound passes first.
  std::optional<MainWindow> found;
  const auto pid = static_cast<std::uint32_t>(run.pid());
  wm.wait_for_map_requests(
      [&](const std::vector<std::uint32_t>& mapped) {
        for (const MainWindow& window : lomira_ai_chat::testing::titled_windows()) {
          if (window.pid == pid && std::find(mapped.begin(), mapped.end(), window.id) != mapped.end()) {
            found = window;
            return true;
          }
        }
        return false;
      },
      std::chrono::duration_cast<std::chrono::milliseconds>(kWaitBound));
  if (!found) return std::unexpected(xstd::Error("no window of the process was mapped in time"));
  return *found;
}

xstd::Result<Started> watch_started(ProgramRun run, const MainWindow& window) {
  // Read first, because the run is moved into Started by the next statement.
  const pid_t pid = run.pid();
  Started started{std::move(run),
                  std::make_unique<WatchedWindow>(window.id, window.x, window.y, window.width, window.height, pid)};
  XTRY(started.window->wait_until_drawn());
  return started;
}

// What the process said, for an error about it.
std::string output_of(const ProgramRun& run) {
  const std::string& output = run.output();
  // The last 600 bytes at most, where a program that failed says its final words.
  return output.size() > 600 ? output.substr(output.size() - 600) : output;
}

}  // namespace

Home::Home() {
  for (const auto& [variable, folder] : kHomeFolders) {
    const char* value = std::getenv(variable);
    // Kept in the order of kHomeFolders, since the destructor pairs values with variables by
    // index. None stands for a variable that was unset, which is not the same as one set to an
    // empty string.
    session_.emplace_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    std::filesystem::create_directories(path() / folder);
    ::setenv(variable, (path() / folder).c_str(), 1);
  }
}

Home::~Home() {
  // The session's own again: nothing started later finds the removed folders.
  for (std::size_t i = 0; i < session_.size(); ++i) {
    if (session_[i]) {
      ::setenv(kHomeFolders[i].first, session_[i]->c_str(), 1);
    } else {
      ::unsetenv(kHomeFolders[i].first);
    }
  }
}

xstd::Result<ChatProgram> ChatProgram::start(const zuda_x11::testing::RecordingWindowManager& wm) {
  ProgramRun run = ProgramRun::start({{"RUST_LOG", kOpeningLog}});
  auto window = mapped_window_of(wm, run);
  if (!window) return std::unexpected(std::move(window).error().context("starting the program"));
  auto started = watch_started(std::move(run), *window);
  if (!started) return std::unexpected(std::move(started).error().context("starting the program"));
  return ChatProgram(*std::move(started));
}

xstd::Result<ChatProgram::Opening> ChatProgram::open_stored_conversation() {
  WatchedWindow& shown = window();
  const auto failed = [&](std::string step) {
    return std::unexpected(xstd::Error(std::move(step) + "; the program's output ends: " + output_of(started_.run)));
  };
  // Each click, then the pointer to rest: no tooltip comes up.
  shown.click_at(kSidebarButton[0], kSidebarButton[1]);
  shown.move_pointer_to(kRest[0], kRest[1]);
  // The sidebar has to be at rest before the next click: kFirstConversation is a place in the
  // opened sidebar, and a click during the slide could miss it.
  if (!shown.settle()) return failed("the window did not settle once the sidebar's button was clicked");
  const auto clicked = shown.click_at(kFirstConversation[0], kFirstConversation[1]);
  shown.move_pointer_to(kRest[0], kRest[1]);
  // The window could come to rest before the messages are read, so the log line is awaited first
  // and only then the settling.
  if (!started_.run.wait_for_output(kMessagesRead)) return failed("the conversation's messages were not read");
  std::vector<Frame> frames;
  // Collects the frames of this wait, from which the first that covers the lane is picked. The
  // lane spans x 288 to 900 and y 48 to 424: a frame of the whole 900 × 576 window counts, one
  // that redraws only the input's box does not.
  const auto settled = shown.settle({.frames = &frames});
  if (!settled) return failed("the window did not settle once the conversation was clicked");
  const auto lane_drawn =
      std::ranges::find_if(frames, [](const Frame& frame) { return contains(frame.bounds, kLaneBesideSidebar); });
  if (lane_drawn == frames.end()) return failed("no frame drew the conversation's lane");
  shown.click_at(kSidebarButton[0], kSidebarButton[1]);
  shown.move_pointer_to(kRest[0], kRest[1]);
  if (!shown.settle()) return failed("the window did not settle once the sidebar was closed");
  // The three times all belong to the click on the conversation; closing the sidebar adds nothing
  // to them.
  return Opening{clicked, lane_drawn->at, *settled};
}

xstd::Result<void> ChatProgram::focus_input() {
  window().click_at(kInput[0], kInput[1]);
  // Set before the wait, so that this settle already leaves the input's box aside; the caret's
  // blinking could otherwise keep the window from settling.
  focused_ = true;
  if (!settle()) return std::unexpected(xstd::Error("the window did not settle once the input was clicked"));
  return {};
}

std::optional<Clock::time_point> ChatProgram::settle(std::vector<Frame>* frames, Clock::duration bound) {
  return window().settle(
      {.bound = bound, .blinking = focused_ ? std::optional<Area>(kInputBox) : std::nullopt, .frames = frames});
}

xstd::Result<FirstShown> exec_to_first_content(zuda_x11::testing::RecordingWindowManager& wm,
                                               const std::function<ProgramRun()>& exec) {
  // Shared with the manager's thread, which may still hold the hook when this
  // returns.
  struct Watching {
    // Guards the two members below, which the hook writes on the manager's thread and
    // exec_to_first_content reads on its own.
    std::mutex lock;
    std::unique_ptr<WatchedWindow> window;
    Clock::time_point mapped;
  };
  const auto watching = std::make_shared<Watching>();
  wm.before_mapping([watching](std::uint32_t id) {
    for (const MainWindow& window : lomira_ai_chat::testing::titled_windows()) {
      if (window.id != id || !window.pid) continue;
      // Made before the lock is taken, so that the checks of the waiting function are not held up
      // while the watch connects to the server.
      auto watched = std::make_unique<WatchedWindow>(id, window.x, window.y, window.width, window.height,
                                                     static_cast<pid_t>(*window.pid));
      const std::lock_guard guard(watching->lock);
      // While one watch is held, a later titled window neither replaces it nor changes the mapped
      // time.
      if (!watching->window) {
        watching->window = std::move(watched);
        watching->mapped = Clock::now();
      }
    }
  });
  // Takes the hook off on every way out, failures included. Declared before the run, it is
  // destroyed after it, so the hook is still set while a failed run is being ended.
  const struct Unhook {
    zuda_x11::testing::RecordingWindowManager& wm;
    ~Unhook() { wm.before_mapping({}); }
  } unhook{wm};

  // Taken before the exec, so both durations include the creation and loading of the process.
  const auto exec_at = Clock::now();
  ProgramRun run = exec();
  const auto failed = [&](std::string what) {
    return std::unexpected(xstd::Error(std::move(what) + "; the program's output ends: " + output_of(run)));
  };
  const auto watched = [&] {
    const std::lock_guard guard(watching->lock);
    return watching->window != nullptr && watching->window->pid() == run.pid();
  };
  // The manager's own list is ignored here: a watch made by the hook already shows that the map
  // was asked for, and its process id that the window belongs to this run.
  if (!wm.wait_for_map_requests([&](const std::vector<std::uint32_t>&) { return watched(); },
                                std::chrono::duration_cast<std::chrono::milliseconds>(kWaitBound))) {
    return failed("no window of the process was mapped in time");
  }
  std::unique_ptr<WatchedWindow> window;
  Clock::time_point mapped;
  {
    // The watch leaves the shared state under the lock; the long wait for content then runs
    // without holding it.
    const std::lock_guard guard(watching->lock);
    window = std::move(watching->window);
    mapped = watching->mapped;
  }
  // The deadline counts from the exec and not from the map: if the bound were 30 s and the map
  // came after 4 s, 26 s would remain for the content.
  const auto content = window->wait_for_first_content(exec_at + kWaitBound);
  if (!content) return failed("the window showed no content in time");
  return FirstShown{.started = {std::move(run), std::move(window)},
                    .to_map = mapped - exec_at,
                    .to_content = *content - exec_at};
}

xstd::Result<Started> start_gtk3_entry(const zuda_x11::testing::RecordingWindowManager& wm) {
  ProgramRun run =
      ProgramRun::start_other({"zenity", "--entry", "--title=GTK3 entry", "--text=Type here:"}, kGtkEnvironment);
  const auto failed = [](xstd::Error error) {
    return std::unexpected(std::move(error).context("starting zenity's entry"));
  };
  auto window = mapped_window_of(wm, run);
  if (!window) return failed(std::move(window).error());
  auto started = watch_started(std::move(run), *window);
  if (!started) return failed(std::move(started).error());
  return started;
}

xstd::Result<Started> start_gtk4_editor(const zuda_x11::testing::RecordingWindowManager& wm,
                                        const std::filesystem::path& file, int width, int height) {
  ProgramRun run = ProgramRun::start_other({"gnome-text-editor", "--standalone", file.string()}, kGtkEnvironment);
  const auto failed = [](xstd::Error error) {
    return std::unexpected(std::move(error).context("starting gnome-text-editor"));
  };
  auto window = mapped_window_of(wm, run);
  if (!window) return failed(std::move(window).error());
  // The window manager applies the size as asked; --sync waits until it has.
  if (zuda_x11::testing::run_x_tool({"xdotool", "windowsize", "--sync", std::to_string(window->id),
                                     std::to_string(width), std::to_string(height)}) != 0) {
    return failed(xstd::Error("xdotool could not size its window"));
  }
  // The geometry read at mapping is out of date after the resize, and watch_started passes it on
  // to the WatchedWindow, so it is read again by window id. If the window is not listed, the
  // earlier values stay.
  for (const MainWindow& resized : lomira_ai_chat::testing::titled_windows()) {
    if (resized.id == window->id) *window = resized;
  }
  auto started = watch_started(std::move(run), *window);
  if (!started) return failed(std::move(started).error());
  return started;
}

}  // namespace user_feels
