#pragma once

// Platform: the framework's one door to the operating system for everything
// that is not a single window: the executors over its dispatcher, the run
// loop and the application's lifecycle handlers, displays and window
// creation, links and file dialogs, menus, the clipboard, stored credentials
// and the keyboard layout.
//
// Ownership and threads: the application runner creates one platform and
// shares it (std::shared_ptr) with the application object for the life of
// the process. It is used on the main thread only.
//
// Handlers: each on_* registration stores one handler, dropping the one it
// replaces; the platform calls it on the main thread, with nothing of the
// application borrowed, from its run loop. A handler is never called by its
// setter. Implementations keep them in PlatformCallback slots
// (callback_slot.h): a handler that stores its replacement while it runs
// keeps the replacement.
//
// Coordinates: screen and window positions are logical pixels with the
// origin at the top left, y down (mouse_position, window bounds, origins).
//
// The operations come in a fixed order (the order of the table every
// implementation is checked against). An implementation overrides every pure
// one; the few with bodies here are what a system without the feature
// answers. open_url checks each link with openable_url (openable_url.h)
// first. Each system has one subclass (the Linux one over X11); tests use
// the headless TestPlatform of zuda-testing.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/action/action.h"
#include "zuda/menu/menu.h"
#include "zuda/clipboard/clipboard_item.h"
#include "zuda/executor/background_executor.h"
#include "zuda/executor/foreground_executor.h"
#include "zuda/future/task.h"
#include "zuda/platform/credentials.h"
#include "zuda/platform/keyboard_layout.h"
#include "zuda/platform/keyboard_mapper.h"
#include "zuda/platform/platform_display.h"
#include "zuda/platform/platform_text_system.h"
#include "zuda/platform/platform_window.h"
#include "zuda/style/cursor_style.h"
#include "zuda/windowing/window_appearance.h"
#include "zuda/windowing/window_id.h"

namespace zuda::keymap {
class Keymap;
}

namespace zuda::platform {

// What an open-file dialog may choose.
struct PathPromptOptions {
  bool files = true;
  bool directories = false;
  bool multiple = false;
  // The confirm button's label; the system's own when absent.
  std::optional<xstd::SharedString> prompt;
};

// The chosen paths; none when the user cancelled.
using PathPromptAnswer = xstd::Result<std::optional<std::vector<std::filesystem::path>>>;

// A short list of paths the system shows together (a recent item).
using PathGroup = std::vector<std::filesystem::path>;

// A screen or window that could be captured. No platform here captures the
// screen, so nothing implements it yet.
class ScreenCaptureSource {
 public:
  virtual ~ScreenCaptureSource() = default;
};
using ScreenCaptureSources = xstd::Result<std::vector<std::shared_ptr<ScreenCaptureSource>>>;

// Why screen capture is unavailable.
inline constexpr std::string_view kNoScreenCapture = "zoro was compiled without the screen-capture feature";

class Platform {
 public:
  virtual ~Platform() = default;

  // ---- Executors and text ----
  virtual executor::BackgroundExecutor background_executor() const = 0;
  virtual executor::ForegroundExecutor foreground_executor() const = 0;
  // The system's text system, the same one for the life of the platform.
  virtual std::shared_ptr<PlatformTextSystem> text_system() const = 0;

  // ---- Run loop and the application ----
  // Runs the main loop; calls `on_finish_launching` once when the
  // application has launched. Returns when the loop ends.
  virtual void run(std::move_only_function<void()> on_finish_launching) = 0;
  // Starts termination on a later turn of the loop, which ends in the quit
  // handler.
  virtual void quit() = 0;
  // Starts the program at `binary_path` (this program when absent) once this
  // process has ended, then quits.
  virtual void restart(std::optional<std::filesystem::path> binary_path) = 0;
  virtual void activate(bool ignoring_other_apps) = 0;
  virtual void hide() = 0;
  virtual void hide_other_apps() = 0;
  virtual void unhide_other_apps() = 0;

  // ---- Displays and windows ----
  virtual std::vector<std::shared_ptr<PlatformDisplay>> displays() const = 0;
  virtual std::shared_ptr<PlatformDisplay> primary_display() const = 0;
  // The application's window that has the user's attention, if any.
  virtual std::optional<windowing::AnyWindowHandle> active_window() const = 0;
  // The application's windows, front to back.
  virtual std::vector<windowing::AnyWindowHandle> window_stack() const = 0;
  virtual bool is_screen_capture_supported() const { return false; }
  // Already holds the error kNoScreenCapture.
  virtual future::Task<ScreenCaptureSources> screen_capture_sources();
  virtual xstd::Result<std::unique_ptr<PlatformWindow>> open_window(windowing::AnyWindowHandle handle,
                                                                    PlatformWindowBuilder options) = 0;
  // The system's light or dark appearance for new windows.
  virtual windowing::WindowAppearance window_appearance() const = 0;

  // ---- Links, files and dialogs ----
  // Opens the link openable_url gives for `url`; logs and ignores any other.
  virtual void open_url(std::string_view url) = 0;
  // Links of this program's own schemes the system asks it to open.
  virtual void on_open_urls(std::move_only_function<void(std::vector<std::string>)> handler) = 0;
  // Makes this program the system's opener of `scheme` links.
  virtual future::Task<xstd::Result<void>> register_url_scheme(std::string scheme) = 0;
  virtual future::Task<PathPromptAnswer> prompt_for_paths(PathPromptOptions options) = 0;
  // A save dialog in `directory`; none when the user cancelled.
  virtual future::Task<xstd::Result<std::optional<std::filesystem::path>>> prompt_for_new_path(
      std::filesystem::path directory, std::optional<std::string> suggested_name) = 0;
  // Whether one open dialog may choose files and folders together.
  virtual bool can_select_mixed_files_and_dirs() const = 0;
  // Shows the item in the system's file manager.
  virtual void reveal_path(const std::filesystem::path& path) = 0;
  // Opens the item with its default application.
  virtual void open_with_system(const std::filesystem::path& path) = 0;

  // ---- Lifecycle handlers ----
  virtual void on_quit(std::move_only_function<void()> handler) = 0;
  // The user asked for the application again while it has no window.
  virtual void on_reopen(std::move_only_function<void()> handler) = 0;

  // ---- Menus ----
  // Key equivalents of the items come from `keymap`.
  virtual void set_menus(std::vector<menu::Menu> menus, const keymap::Keymap& keymap) = 0;
  virtual std::optional<std::vector<menu::OwnedMenu>> get_menus() const = 0;
  virtual void set_dock_menu(std::vector<menu::MenuItem> items, const keymap::Keymap& keymap) = 0;
  virtual void perform_dock_menu_action(std::size_t /*index*/) {}
  virtual void add_recent_document(const std::filesystem::path& path) = 0;
  // The system's list of recent items and tasks, where it keeps one.
  virtual std::vector<PathGroup> update_jump_list(std::vector<menu::MenuItem> /*menu*/,
                                                  std::vector<PathGroup> /*entries*/) {
    return {};
  }
  virtual void on_app_menu_action(std::move_only_function<void(const action::Action&)> handler) = 0;
  virtual void on_will_open_app_menu(std::move_only_function<void()> handler) = 0;
  virtual void on_validate_app_menu_command(std::move_only_function<bool(const action::Action&)> handler) = 0;

  // ---- The system ----
  // The display server's compositor, where the system names one.
  virtual std::string_view compositor_name() const { return ""; }
  // Where this program is installed.
  virtual xstd::Result<std::filesystem::path> app_path() const = 0;
  // A helper program installed beside this one.
  virtual xstd::Result<std::filesystem::path> path_for_auxiliary_executable(std::string_view name) const = 0;

  // ---- Pointer and scrollbars ----
  // Shows `style` as the pointer; the hidden shape hides it until the mouse moves.
  virtual void set_cursor_style(style::CursorStyle style) = 0;
  // Whether scrollbars show only while scrolling.
  virtual bool should_auto_hide_scrollbars() const = 0;

  // ---- Clipboard ----
  virtual void write_to_clipboard(clipboard::ClipboardItem item) = 0;
  virtual std::optional<clipboard::ClipboardItem> read_from_clipboard() = 0;
  // The primary selection: what was selected last, pasted with the middle
  // button; kept apart from the clipboard.
  virtual void write_to_primary(clipboard::ClipboardItem item) = 0;
  virtual std::optional<clipboard::ClipboardItem> read_from_primary() = 0;

  // ---- Credentials ----
  // One secret per URL, under the contract of credentials.h.
  virtual future::Task<xstd::Result<void>> write_credentials(std::string url, std::string username,
                                                             std::vector<std::uint8_t> password) = 0;
  virtual future::Task<xstd::Result<std::optional<Credentials>>> read_credentials(std::string url) = 0;
  virtual future::Task<xstd::Result<void>> delete_credentials(std::string url) = 0;

  // ---- Keyboard and pointer position ----
  // A fresh snapshot of the current layout.
  virtual std::unique_ptr<PlatformKeyboardLayout> keyboard_layout() const = 0;
  // The current layout's key equivalents; replaced when the layout changes.
  virtual std::shared_ptr<PlatformKeyboardMapper> keyboard_mapper() const = 0;
  virtual void on_keyboard_layout_change(std::move_only_function<void()> handler) = 0;
  // The pointer on the screen: logical pixels, top-left origin of the
  // primary display, y down.
  virtual geometry::Point<geometry::Pixels> mouse_position() const = 0;
};

}  // namespace zuda::platform
