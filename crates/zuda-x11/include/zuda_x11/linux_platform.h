#pragma once

// LinuxPlatform: the Platform of an X11 desktop (zuda/platform/platform.h).
//
// Life cycle: open() makes the main loop (the LinuxDispatcher it owns, on
// the calling thread, which becomes the main thread), opens the X display
// (DISPLAY) and the graphics device on it, and watches the connection; a
// platform exists only with its display open, so every operation works from
// the start. run() calls the launch callback once and serves the loop until
// quit() (the quit handler runs on a later turn, then the loop ends) or
// until the X server goes away (logged as an error). A program's entry calls
// open_or_exit(): without a display it logs "cannot open X display: " with
// the reason and ends the process with status 1.
//
// Windows are X11 windows drawn by the OpenGL renderer; they follow the
// desktop's light or dark appearance (appearance.h). File dialogs are the
// desktop portal's, else zenity's (file_dialogs.h). Links open with the
// desktop's opener (xdg-open) started without a shell, once the shared link
// check allows them; files open, or are shown in their folder, only when
// they lie inside the application's data folder. Credentials live in the
// Secret Service. The clipboard is the X CLIPBOARD selection, and the
// primary selection X's PRIMARY, both shared with every other X program; files dragged in from other programs arrive through
// the XDND protocol. restart() starts a relauncher that waits, through a pidfd,
// until this process has ended, then runs the program again.
//
// Keys are named by the X server's keyboard map (XKB) and typed through the
// display's input method (XIM), which composes dead keys and scripts; the
// keyboard layout and its key-equivalent mapper follow the server's layout
// and are reported when it changes.
//
// What X11 has no place for is answered as the interface's defaults or not
// at all: no menu bar or dock menu (the menus are kept as a model, AppMenus,
// for a menu the window draws), no recent documents, no hiding
// of other applications, no URL-scheme registration, and handlers for
// reopening and opened URLs that are kept but never called.
//
// Threads: the main thread only.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zuda/platform/app_menus.h"
#include "zuda/platform/callback_slot.h"
#include "zuda/platform/linux/linux_dispatcher.h"
#include "zuda/platform/platform.h"

namespace zuda_x11 {

class ColorSchemeMailbox;
class DesktopPortal;
class FileDialogs;
class X11Session;
class X11Window;

class LinuxPlatform final : public zuda::platform::Platform {
 public:
  struct Options {
    // The application's own data folder: the only place open_with_system
    // and reveal_path reach.
    std::filesystem::path data_folder;
  };

  // Errors: "cannot open X display: " and the reason; no usable graphics
  // device ("unable to access a compatible graphics device", with the reason).
  // Stops the program when the main loop cannot be made.
  static xstd::Result<std::unique_ptr<LinuxPlatform>> open(Options options);
  // open(), or the error logged and the process ended with status 1.
  static std::unique_ptr<LinuxPlatform> open_or_exit(Options options);
  ~LinuxPlatform() override;
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  zuda::executor::BackgroundExecutor background_executor() const override;
  zuda::executor::ForegroundExecutor foreground_executor() const override;
  std::shared_ptr<zuda::platform::PlatformTextSystem> text_system() const override { return text_system_; }

  void run(std::move_only_function<void()> on_finish_launching) override;
  void quit() override;
  void restart(std::optional<std::filesystem::path> binary_path) override;
  void activate(bool ignoring_other_apps) override;
  void hide() override;
  void hide_other_apps() override {}
  void unhide_other_apps() override {}

  std::vector<std::shared_ptr<zuda::platform::PlatformDisplay>> displays() const override;
  std::shared_ptr<zuda::platform::PlatformDisplay> primary_display() const override;
  std::optional<zuda::windowing::AnyWindowHandle> active_window() const override;
  std::vector<zuda::windowing::AnyWindowHandle> window_stack() const override;
  xstd::Result<std::unique_ptr<zuda::platform::PlatformWindow>> open_window(
      zuda::windowing::AnyWindowHandle handle, zuda::platform::PlatformWindowBuilder options) override;
  zuda::windowing::WindowAppearance window_appearance() const override;

  void open_url(std::string_view url) override;
  void on_open_urls(std::move_only_function<void(std::vector<std::string>)> handler) override {
    open_urls_.set(std::move(handler));
  }
  zuda::future::Task<xstd::Result<void>> register_url_scheme(std::string scheme) override;
  zuda::future::Task<zuda::platform::PathPromptAnswer> prompt_for_paths(
      zuda::platform::PathPromptOptions options) override;
  zuda::future::Task<xstd::Result<std::optional<std::filesystem::path>>> prompt_for_new_path(
      std::filesystem::path directory, std::optional<std::string> suggested_name) override;
  bool can_select_mixed_files_and_dirs() const override { return false; }
  void reveal_path(const std::filesystem::path& path) override;
  void open_with_system(const std::filesystem::path& path) override;

  void on_quit(std::move_only_function<void()> handler) override { quit_.set(std::move(handler)); }
  void on_reopen(std::move_only_function<void()> handler) override { reopen_.set(std::move(handler)); }

  void set_menus(std::vector<zuda::menu::Menu> menus, const zuda::keymap::Keymap& keymap) override {
    menus_.set_menus(std::move(menus), keymap);
  }
  std::optional<std::vector<zuda::menu::OwnedMenu>> get_menus() const override { return menus_.menus(); }
  void set_dock_menu(std::vector<zuda::menu::MenuItem>, const zuda::keymap::Keymap&) override {}
  void add_recent_document(const std::filesystem::path&) override {}
  void on_app_menu_action(std::move_only_function<void(const zuda::action::Action&)> handler) override {
    menus_.on_action(std::move(handler));
  }
  void on_will_open_app_menu(std::move_only_function<void()> handler) override {
    menus_.on_will_open(std::move(handler));
  }
  void on_validate_app_menu_command(std::move_only_function<bool(const zuda::action::Action&)> handler) override {
    menus_.on_validate(std::move(handler));
  }

  xstd::Result<std::filesystem::path> app_path() const override;
  xstd::Result<std::filesystem::path> path_for_auxiliary_executable(std::string_view name) const override;

  void set_cursor_style(zuda::style::CursorStyle style) override;
  // Overlay scrollbars; no desktop setting is read.
  bool should_auto_hide_scrollbars() const override { return true; }

  void write_to_clipboard(zuda::clipboard::ClipboardItem item) override;
  std::optional<zuda::clipboard::ClipboardItem> read_from_clipboard() override;
  void write_to_primary(zuda::clipboard::ClipboardItem item) override;
  std::optional<zuda::clipboard::ClipboardItem> read_from_primary() override;

  zuda::future::Task<xstd::Result<void>> write_credentials(std::string url, std::string username,
                                                           std::vector<std::uint8_t> password) override;
  zuda::future::Task<xstd::Result<std::optional<zuda::platform::Credentials>>> read_credentials(
      std::string url) override;
  zuda::future::Task<xstd::Result<void>> delete_credentials(std::string url) override;

  std::unique_ptr<zuda::platform::PlatformKeyboardLayout> keyboard_layout() const override;
  std::shared_ptr<zuda::platform::PlatformKeyboardMapper> keyboard_mapper() const override;
  void on_keyboard_layout_change(std::move_only_function<void()> handler) override {
    keyboard_layout_change_.set(std::move(handler));
  }
  geometry::Point<geometry::Pixels> mouse_position() const override;

  // The main loop run() serves; a caller that keeps the thread between turns
  // serves it with run_once().
  zuda::platform::LinuxDispatcher& main_loop() { return loop_; }

 private:
  struct Private {};

 public:
  LinuxPlatform(Private, Options options);

 private:
  xstd::Result<void> connect();
  void serve_connection();
  // Our window with the input focus, if any.
  const X11Window* focused_window() const;
  // How a dialog names the window it belongs to: "x11:" and its id in hex.
  std::string dialog_parent() const;
  friend struct LinuxPlatformSteps;

  Options options_;
  zuda::platform::LinuxDispatcher loop_;
  std::shared_ptr<zuda::platform::PlatformTextSystem> text_system_;
  std::shared_ptr<zuda::platform::PlatformKeyboardMapper> keyboard_mapper_;
  std::unique_ptr<zuda::platform::CredentialBackend> credentials_;
  std::shared_ptr<X11Session> session_;
  std::shared_ptr<DesktopPortal> portal_;
  std::unique_ptr<FileDialogs> file_dialogs_;
  std::shared_ptr<ColorSchemeMailbox> color_schemes_;
  std::optional<zuda::future::Task<void>> appearance_follower_;
  std::optional<zuda::platform::LinuxDispatcher::WatchId> connection_watch_;
  zuda::platform::AppMenus menus_;

  zuda::platform::PlatformCallback<void()> quit_;
  zuda::platform::PlatformCallback<void()> reopen_;
  zuda::platform::PlatformCallback<void(std::vector<std::string>)> open_urls_;
  zuda::platform::PlatformCallback<void()> keyboard_layout_change_;
};

}  // namespace zuda_x11
