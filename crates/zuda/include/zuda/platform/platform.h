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
// setter.
//
// Each system has one subclass (the Linux one over X11); tests use the
// headless TestPlatform of zuda-testing.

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
#include "zuda/platform/platform_display.h"
#include "zuda/platform/platform_text_system.h"
#include "zuda/platform/platform_window.h"
#include "zuda/style/cursor_style.h"
#include "zuda/window/window_id.h"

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

class Platform {
 public:
  virtual ~Platform() = default;

  // ---- Executors ----
  virtual executor::BackgroundExecutor background_executor() const = 0;
  virtual executor::ForegroundExecutor foreground_executor() const = 0;

  // ---- Run loop and lifecycle ----
  // Runs the main loop; calls `on_finish_launching` once when the
  // application has launched. Returns when the loop ends.
  virtual void run(std::move_only_function<void()> on_finish_launching) = 0;
  // Starts termination, which ends in the quit handler.
  virtual void quit() = 0;
  // Starts the program at `binary_path` (this program when absent) once this
  // process has ended, then quits.
  virtual void restart(std::optional<std::filesystem::path> binary_path) = 0;
  virtual void activate(bool ignoring_other_apps) = 0;

  // ---- Displays and windows ----
  virtual std::vector<std::shared_ptr<PlatformDisplay>> displays() const = 0;
  virtual std::shared_ptr<PlatformDisplay> primary_display() const = 0;
  // The application's window that has the user's attention, if any.
  virtual std::optional<window::AnyWindowHandle> active_window() const = 0;
  virtual xstd::Result<std::unique_ptr<PlatformWindow>> open_window(window::AnyWindowHandle handle,
                                                                    PlatformWindowBuilder options) = 0;

  // ---- Links, files and dialogs ----
  virtual void open_url(std::string_view url) = 0;
  virtual future::Task<PathPromptAnswer> prompt_for_paths(PathPromptOptions options) = 0;
  // Where this program is installed.
  virtual xstd::Result<std::filesystem::path> app_path() const = 0;

  // ---- Menus ----
  // Key equivalents of the items come from `keymap`.
  virtual void set_menus(std::vector<menu::Menu> menus, const keymap::Keymap& keymap) = 0;
  virtual std::optional<std::vector<menu::OwnedMenu>> get_menus() const = 0;

  // ---- Handlers ----
  virtual void on_quit(std::move_only_function<void()> handler) = 0;
  virtual void on_app_menu_action(std::move_only_function<void(const action::Action&)> handler) = 0;
  virtual void on_will_open_app_menu(std::move_only_function<void()> handler) = 0;
  virtual void on_validate_app_menu_command(std::move_only_function<bool(const action::Action&)> handler) = 0;
  virtual void on_keyboard_layout_change(std::move_only_function<void()> handler) = 0;

  // ---- Input ----
  // A fresh snapshot of the current layout.
  virtual std::unique_ptr<PlatformKeyboardLayout> keyboard_layout() const = 0;
  // The pointer position on screen, in logical pixels.
  virtual geometry::Point<geometry::Pixels> mouse_position() const = 0;
  // Shows `style` as the pointer; the hidden shape hides it until the mouse moves.
  virtual void set_cursor_style(style::CursorStyle style) = 0;

  // ---- Text ----
  // The system's text system, the same one for the life of the platform.
  virtual std::shared_ptr<PlatformTextSystem> text_system() const = 0;

  // ---- Clipboard ----
  virtual void write_to_clipboard(clipboard::ClipboardItem item) = 0;
  virtual std::optional<clipboard::ClipboardItem> read_from_clipboard() = 0;

  // ---- Credentials ----
  // One secret per URL, under the contract of credentials.h.
  virtual future::Task<xstd::Result<void>> write_credentials(std::string url, std::string username,
                                                             std::vector<std::uint8_t> password) = 0;
  virtual future::Task<xstd::Result<std::optional<Credentials>>> read_credentials(std::string url) = 0;
  virtual future::Task<xstd::Result<void>> delete_credentials(std::string url) = 0;
};

}  // namespace zuda::platform
