/*
 * Runs the application on an X11 desktop: it ties the X connection to the main loop and answers
 * the application's requests about windows, input, files and credentials. open() constructs the
 * platform and then calls connect(), which makes the session and hooks the connection's socket
 * into the loop; run() then turns the loop until something stops it. Events reach
 * serve_connection() both when the socket is readable and before each wait. Calls on windows,
 * displays, cursors and the clipboard go through session_, so they need a finished connect(); the
 * two keyboard getters also answer before it.
 */
#include "zuda_x11/linux_platform.h"

#include <unistd.h>

#include <fmt/core.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "appearance.h"
#include "file_dialogs.h"
#include "inside_folder.h"
#include "portal.h"
#include "process_spawn.h"
#include "x11_display.h"
#include "x11_session.h"
#include "x11_window.h"
#include "xlog/fatal.h"
#include "xlog/xlog.h"
#include "zuda/future/future.h"
#include "zuda/platform/linux/app_path.h"
#include "zuda/platform/openable_url.h"
#include "zuda_secret/secret_service.h"
#include "zuda_text/linux_text_system.h"

namespace zuda_x11 {
namespace {

namespace fs = std::filesystem;
using zuda::future::Future;
using zuda::future::Task;

// Called from the constructor's initializer list, which has no way to return an error, so a
// failure here ends the program instead of becoming a Result.
zuda::platform::LinuxDispatcher make_loop() {
  auto loop = zuda::platform::LinuxDispatcher::create();
  if (!loop) xlog::fatal("cannot make the main loop: " + loop.error().report());
  return *std::move(loop);
}

// Wraps a value known at once in a Future, so that it can be spawned like real asynchronous work.
// The parameter is taken by value because the coroutine may start after the caller's temporaries
// are gone; its frame then holds its own copy.
template <typename T>
Future<T> ready(T value) {
  co_return value;
}

// What the desktop opens files, folders and links with.
constexpr const char* kOpener = "xdg-open";

// This process's arguments, as it was started.
std::vector<std::string> own_arguments() {
  // The kernel gives the arguments as one run of bytes, with a zero byte after each argument.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < text.size()) {
    // For "app", zero, "-v", zero (7 bytes), the first pass takes bytes 0 to 2 and moves start to
    // 4, the second takes "-v" and moves start to 7, which ends the loop without adding an empty
    // argument. Two zeros in a row do give an empty argument, so the positions of the others hold.
    const std::size_t end = text.find('\0', start);
    arguments.push_back(text.substr(start, end - start));
    // A last argument without its zero byte was still taken whole, as substr stops at the end of
    // the text. The loop must end here: npos + 1 wraps to 0 and would start over.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return arguments;
}

// A copy of the layout's names at the time it was asked for. A later layout change does not reach
// it; callers ask the platform again.
class X11KeyboardLayout final : public zuda::platform::PlatformKeyboardLayout {
 public:
  explicit X11KeyboardLayout(KeyboardLayoutNames names) : names_(std::move(names)) {}
  std::string id() const override { return names_.id; }
  std::string name() const override { return names_.name; }

 private:
  KeyboardLayoutNames names_;
};

}  // namespace

// The platform's steps that run on a later turn of the main loop.
struct LinuxPlatformSteps {
  // Runs the quit callback before the loop is told to stop, so the callback still finds a platform
  // in working order. The platform is held by plain pointer and must outlive this task.
  static Future<void> quit(LinuxPlatform* platform) {
    platform->quit_.call();
    platform->loop_.stop();
    co_return;
  }
};

// Connecting is kept apart from construction because it can fail, and because it registers
// callbacks that hold `this`: the object must already be at its final heap address. On failure
// XTRY returns the error and the half-connected platform is destroyed, which the destructor allows
// for.
xstd::Result<std::unique_ptr<LinuxPlatform>> LinuxPlatform::open(Options options) {
  auto platform = std::make_unique<LinuxPlatform>(Private{}, std::move(options));
  XTRY(platform->connect());
  return platform;
}

// For programs that cannot go on without a display: it either returns a platform or ends the
// process with status 1, so callers need no check.
std::unique_ptr<LinuxPlatform> LinuxPlatform::open_or_exit(Options options) {
  auto platform = open(std::move(options));
  if (!platform) {
    // A program opens its platform before the application's runner installs
    // the logger; the reason must reach the user all the same.
    if (xlog::logger() != nullptr) {
      XLOG_ERROR("{}", platform.error().report());
    } else {
      std::fprintf(stderr, "%s\n", platform.error().report().c_str());
    }
    std::exit(1);
  }
  return *std::move(platform);
}

// Sets up what needs no display; session_ stays empty until connect(). Both executors read loop_,
// and file_dialogs_ also takes portal_. Members are initialized in the order the class declares
// them, so those two must be declared ahead of file_dialogs_.
LinuxPlatform::LinuxPlatform(Private, Options options)
    : options_(std::move(options)),
      loop_(make_loop()),
      text_system_(std::make_shared<zuda_text::LinuxTextSystem>()),
      keyboard_mapper_(std::make_shared<zuda::platform::DummyKeyboardMapper>()),
      credentials_(std::make_unique<zuda_secret::SecretService>()),
      portal_(std::make_shared<DesktopPortal>()),
      file_dialogs_(std::make_unique<FileDialogs>(portal_, foreground_executor(), background_executor())),
      color_schemes_(std::make_shared<ColorSchemeMailbox>()) {}

// Both hooks call back into this object, so they are taken off the loop before any member is
// destroyed. The watch is absent when connect() failed before setting it.
LinuxPlatform::~LinuxPlatform() {
  if (connection_watch_) loop_.unwatch(*connection_watch_);
  loop_.before_wait({});
}

// Made anew for each call, but over the loop's one dispatcher, so work posted through separate
// executors meets in the same place.
zuda::executor::BackgroundExecutor LinuxPlatform::background_executor() const {
  return zuda::executor::BackgroundExecutor(loop_.dispatcher());
}

zuda::executor::ForegroundExecutor LinuxPlatform::foreground_executor() const {
  return zuda::executor::ForegroundExecutor(loop_.dispatcher());
}

// The order matters: the session takes over the connection, and the watch and callbacks below need
// the session. Each failing step returns its error with what was being tried.
xstd::Result<void> LinuxPlatform::connect() {
  auto connection = XConnection::open();
  if (!connection) return xstd::fail("cannot open X display: {}", connection.error().report());
  auto session = X11Session::open(*std::move(connection), foreground_executor(), loop_.dispatcher());
  if (!session) return std::unexpected(std::move(session.error()).context("unable to access a compatible graphics device"));
  session_ = *std::move(session);
  auto watch = loop_.watch(session_->connection().fd(), {.readable = true, .writable = false},
                           [this](zuda::platform::LinuxDispatcher::Readiness) { serve_connection(); });
  if (!watch) return std::unexpected(std::move(watch.error()).context("watching the X connection"));
  // Kept so that the destructor can unhook the socket.
  connection_watch_ = *watch;
  session_->keyboard().on_layout_change([this] { keyboard_layout_change_.call(); });
  // Events Xlib read during the turn's round trips leave the socket quiet.
  loop_.before_wait([this] { serve_connection(); });
  // The follower task reads color schemes from the mailbox that the portal callback below fills.
  // Keeping the task in a member ties it to the platform.
  appearance_follower_.emplace(foreground_executor().spawn(follow_appearance(color_schemes_, session_)));
  // The callback holds the mailbox itself and not `this`, so a late answer from the desktop still
  // has a live place to go.
  portal_->follow_color_scheme([mailbox = color_schemes_](std::uint32_t color_scheme) { mailbox->put(color_scheme); });
  return {};
}

// The launch callback runs before the first turn of the loop, so tasks it posts wait until run()
// is under way. That holds for quit() too: called from the callback, it stops the loop once it is
// running, not before.
void LinuxPlatform::run(std::move_only_function<void()> on_finish_launching) {
  on_finish_launching();
  loop_.run();
}

void LinuxPlatform::serve_connection() {
  // Both hooks can still fire after the connection is lost; there is nothing left to read then.
  if (session_->connection().lost()) return;
  if (auto drained = session_->connection().drain(); !drained) {
    XLOG_ERROR("the X server went away: {}", drained.error().report());
    // A vanished server stops the loop directly, without the quit callback that quit() would run.
    loop_.stop();
    return;
  }
  session_->events_handled();
}

// Only posts the work, so the caller, often an event handler inside the loop, finishes before the
// quit callback runs.
void LinuxPlatform::quit() { foreground_executor().spawn(LinuxPlatformSteps::quit(this)).detach(); }

// Starts a helper that launches the program again, then quits. The new process gets this one's
// arguments even when `binary_path` names another executable. If the helper cannot be started, the
// application keeps running.
void LinuxPlatform::restart(std::optional<std::filesystem::path> binary_path) {
  std::vector<std::string> arguments = own_arguments();
  fs::path executable;
  if (binary_path) {
    executable = *binary_path;
  } else {
    std::error_code error;
    executable = fs::read_symlink("/proc/self/exe", error);
  }
  // Keeps at least the program name in the list, since the first argument is by convention the
  // program itself.
  if (arguments.empty()) arguments.push_back(executable.string());
  if (auto started = spawn_relauncher(executable, arguments); !started) {
    XLOG_ERROR("failed to spawn restart script: {}", started.error().report());
    return;
  }
  quit();
}

// Raises the frontmost of the application's own windows. window_stack() yields handles only, so
// the window is found again by comparing them; with no windows open nothing happens.
void LinuxPlatform::activate(bool /*ignoring_other_apps*/) {
  const std::vector<zuda::windowing::AnyWindowHandle> stack = window_stack();
  if (stack.empty()) return;
  for (const auto& [id, window] : session_->windows()) {
    if (window->handle() == stack.front()) {
      window->activate();
      return;
    }
  }
}

void LinuxPlatform::hide() {
  for (const auto& [id, window] : session_->windows()) window->minimize();
  // Requests wait in the connection's output buffer; without the flush the windows could stay
  // visible until something else sends it.
  session_->connection().flush();
}

std::vector<std::shared_ptr<zuda::platform::PlatformDisplay>> LinuxPlatform::displays() const {
  std::vector<std::shared_ptr<zuda::platform::PlatformDisplay>> displays;
  for (const Monitor& monitor : session_->monitors()) displays.push_back(session_->display_for(monitor));
  return displays;
}

// Passing no id asks for the primary monitor, or the first in the list if none is marked so.
std::shared_ptr<zuda::platform::PlatformDisplay> LinuxPlatform::primary_display() const {
  return session_->display_for(monitor_or_primary(session_->monitors(), std::nullopt));
}

// Asks the server and waits for the reply, so each call costs a round trip. The focus may be on no
// window or on another program's; the session's lookup then finds nothing and the result is null.
const X11Window* LinuxPlatform::focused_window() const {
  xcb_connection_t* xcb = session_->connection().xcb();
  xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr);
  if (reply == nullptr) return nullptr;
  const X11Window* focused = session_->window(reply->focus);
  // xcb allocates replies with malloc and leaves them to the caller. The id has been used by now,
  // so the reply can go.
  std::free(reply);
  return focused;
}

std::optional<zuda::windowing::AnyWindowHandle> LinuxPlatform::active_window() const {
  const X11Window* focused = focused_window();
  if (focused == nullptr) return std::nullopt;
  return focused->handle();
}

zuda::windowing::WindowAppearance LinuxPlatform::window_appearance() const {
  return session_->appearance();
}

// Names the parent window in the form the desktop portal expects: "x11:" and the window id in
// hexadecimal, so id 0x1c00007 gives "x11:1c00007". With none of our windows focused it is empty,
// and the dialog has no parent.
std::string LinuxPlatform::dialog_parent() const {
  const X11Window* focused = focused_window();
  return focused == nullptr ? std::string() : fmt::format("x11:{:x}", focused->id());
}

std::vector<zuda::windowing::AnyWindowHandle> LinuxPlatform::window_stack() const {
  std::vector<zuda::windowing::AnyWindowHandle> stack;
  const XConnection& connection = session_->connection();
  // Bottom to top as the window manager keeps it; front first here.
  const auto stacking = connection.cardinal_property(connection.root(), connection.atoms().net_client_list_stacking);
  if (stacking) {
    // The list covers the windows of every program, so ids the session does not know are skipped.
    // With A, B and C from bottom to top, and B belonging to another program, the result is C, A.
    for (auto id = stacking->rbegin(); id != stacking->rend(); ++id) {
      if (const X11Window* window = session_->window(*id)) stack.push_back(window->handle());
    }
    // A list that is present is final, even if it holds none of our windows; the fallback below is
    // for a missing property only.
    return stack;
  }
  // No window manager: the last window opened is on top.
  for (auto each = session_->windows().rbegin(); each != session_->windows().rend(); ++each) {
    stack.push_back(each->second->handle());
  }
  return stack;
}

xstd::Result<std::unique_ptr<zuda::platform::PlatformWindow>> LinuxPlatform::open_window(
    zuda::windowing::AnyWindowHandle handle, zuda::platform::PlatformWindowBuilder options) {
  auto window = XTRY(X11Window::open(session_, handle, options));
  return std::unique_ptr<zuda::platform::PlatformWindow>(std::move(window));
}

// A link that openable_url() turns down is dropped without a message. An accepted one is handed to
// the opener as an argument of its own, in the form that check returned.
void LinuxPlatform::open_url(std::string_view url) {
  auto link = zuda::platform::openable_url(url);
  if (!link) return;
  run_detached({kOpener, *std::move(link)}, background_executor(), "invoking xdg-open");
}

// The failure is known at once but still comes as a Task, so callers handle it like any other
// asynchronous answer.
Task<xstd::Result<void>> LinuxPlatform::register_url_scheme(std::string /*scheme*/) {
  return foreground_executor().spawn(
      ready<xstd::Result<void>>(xstd::fail("registering URL schemes is not supported on Linux")));
}

// The parent is looked up when the prompt is asked for, so the dialog belongs to the window
// focused at that moment.
Task<zuda::platform::PathPromptAnswer> LinuxPlatform::prompt_for_paths(zuda::platform::PathPromptOptions options) {
  return file_dialogs_->prompt_for_paths(std::move(options), dialog_parent());
}

Task<xstd::Result<std::optional<std::filesystem::path>>> LinuxPlatform::prompt_for_new_path(
    std::filesystem::path directory, std::optional<std::string> suggested_name) {
  return file_dialogs_->prompt_for_new_path(std::move(directory), std::move(suggested_name), dialog_parent());
}

// Shows an item in the file manager, for paths within the data folder only; others are logged and
// ignored.
void LinuxPlatform::reveal_path(const std::filesystem::path& path) {
  auto inside = inside_folder(path, options_.data_folder);
  if (!inside) {
    XLOG_WARN("not revealing a path: {}", inside.error().report());
    return;
  }
  // The folder that holds the item; the data folder shows itself.
  const fs::path root = fs::canonical(options_.data_folder);
  const fs::path folder = *inside == root ? root : inside->parent_path();
  run_detached({kOpener, folder.string()}, background_executor(), "invoking xdg-open");
}

// Holds paths to the data folder as reveal_path() does, but opens the item itself and not the
// folder around it.
void LinuxPlatform::open_with_system(const std::filesystem::path& path) {
  auto inside = inside_folder(path, options_.data_folder);
  if (!inside) {
    XLOG_WARN("not opening a path: {}", inside.error().report());
    return;
  }
  run_detached({kOpener, inside->string()}, background_executor(), "invoking xdg-open");
}

// The style goes to every open window of the session, not just the one under the pointer.
void LinuxPlatform::set_cursor_style(zuda::style::CursorStyle style) {
  std::vector<xcb_window_t> windows;
  for (const auto& [id, window] : session_->windows()) windows.push_back(id);
  session_->cursors().show(style, windows);
}

xstd::Result<std::filesystem::path> LinuxPlatform::app_path() const { return zuda::platform::executable_folder(); }

xstd::Result<std::filesystem::path> LinuxPlatform::path_for_auxiliary_executable(std::string_view name) const {
  const fs::path file(name);
  // Accepts a bare file name only. "a/b" fails because its last part "b" differs from the whole;
  // "." and ".." equal their own last part, so they are tested by name.
  if (name.empty() || file.filename() != file || name == "." || name == "..") return xstd::fail("resource not found");
  const fs::path candidate = XTRY(app_path()) / file;
  // Execute permission on a folder means it may be entered, so a folder would pass the first test;
  // the second rules it out.
  if (::access(candidate.c_str(), X_OK) != 0 || fs::is_directory(candidate)) return xstd::fail("resource not found");
  return candidate;
}

void LinuxPlatform::write_to_clipboard(zuda::clipboard::ClipboardItem item) {
  session_->selections().write_clipboard(item);
}

std::optional<zuda::clipboard::ClipboardItem> LinuxPlatform::read_from_clipboard() {
  return session_->selections().read_clipboard();
}

// The primary selection is separate from the clipboard: by X convention it holds the text last
// selected and is pasted with the middle button.
void LinuxPlatform::write_to_primary(zuda::clipboard::ClipboardItem item) {
  session_->selections().write_primary(item);
}

std::optional<zuda::clipboard::ClipboardItem> LinuxPlatform::read_from_primary() {
  return session_->selections().read_primary();
}

// Credentials go to the secret service made in the constructor and do not touch the X session.
Task<xstd::Result<void>> LinuxPlatform::write_credentials(std::string url, std::string username,
                                                          std::vector<std::uint8_t> password) {
  return credentials_->write_credentials(std::move(url), std::move(username), std::move(password));
}

Task<xstd::Result<std::optional<zuda::platform::Credentials>>> LinuxPlatform::read_credentials(std::string url) {
  return credentials_->read_credentials(std::move(url));
}

Task<xstd::Result<void>> LinuxPlatform::delete_credentials(std::string url) {
  return credentials_->delete_credentials(std::move(url));
}

std::unique_ptr<zuda::platform::PlatformKeyboardLayout> LinuxPlatform::keyboard_layout() const {
  // Before the display is open: the layout every X server starts with.
  return std::make_unique<X11KeyboardLayout>(session_ ? session_->keyboard().layout()
                                                      : KeyboardLayoutNames{"us", "English (US)"});
}

// Before connect() this is the dummy mapper from the constructor. Mappers do not change, so a
// caller that keeps one holds the old layout's mapping after a switch and must ask again.
std::shared_ptr<zuda::platform::PlatformKeyboardMapper> LinuxPlatform::keyboard_mapper() const {
  return session_ ? session_->keyboard().mapper() : keyboard_mapper_;
}

// Gives the pointer relative to the primary monitor's corner, in scaled pixels. With the primary
// monitor at x 1920 and scale 2, root x 2920 becomes (2920 - 1920) / 2 = 500, and root x 1000
// becomes -460: a pointer left of or above that monitor has negative coordinates. Without a reply
// the result is the origin.
geometry::Point<geometry::Pixels> LinuxPlatform::mouse_position() const {
  const XConnection& connection = session_->connection();
  xcb_query_pointer_reply_t* reply =
      xcb_query_pointer_reply(connection.xcb(), xcb_query_pointer(connection.xcb(), connection.root()), nullptr);
  if (reply == nullptr) return {};
  const Monitor& primary = monitor_or_primary(session_->monitors(), std::nullopt);
  const float scale = session_->scale_factor();
  const geometry::Point<geometry::Pixels> position{geometry::px(static_cast<float>(reply->root_x - primary.x) / scale),
                                                   geometry::px(static_cast<float>(reply->root_y - primary.y) / scale)};
  std::free(reply);
  return position;
}

}  // namespace zuda_x11
