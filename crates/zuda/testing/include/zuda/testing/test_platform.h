#pragma once

// TestPlatform: a headless Platform for tests. Its main loop is the
// deterministic TestDispatcher it owns: nothing runs until the test drives it
// (dispatcher().run_until_parked(), advance_clock()). It keeps the clipboard
// and credentials in memory (or serves credentials from a backend it is
// given), answers path prompts from a script, reports the displays it was
// given, and opens TestWindows. Its text system is a FakeTextSystem unless a
// test gives it another (zuda-text's testing library gives the real one).
//
//   auto platform = std::make_shared<TestPlatform>();
//   AppRunner runner(platform, nullptr);
//   runner.run([](AppManager& manager) { ... });   // launch: the start-up runs
//   platform->dispatcher().run_until_parked();     // the loop: queued work runs
//   platform->simulate_app_menu_action(About{});   // an event from the system
//
// The simulate_* calls play the system: they call the registered handlers as
// the loop would, so call them from the test body, outside any update.
//
// It answers as the Linux platform does where a system differs (no dock, no
// jump list, no screen capture, dialogs that choose files or folders), and
// keeps the rules of a real platform: handlers sit in PlatformCallback slots
// and links go through openable_url. Its windows are TestWindows
// (test_window.h), which defer what a real window defers. The active window
// is what the test sets (none unless set).

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zuda/clipboard/pasteboard.h"
#include "zuda/platform/callback_slot.h"
#include "zuda/platform/platform.h"
#include "zuda/testing/fake_text_system.h"
#include "zuda/testing/test_dispatcher.h"
#include "zuda/testing/test_display.h"
#include "zuda/testing/test_window.h"

namespace zuda::testing {

class TestKeyboardLayout final : public platform::PlatformKeyboardLayout {
 public:
  explicit TestKeyboardLayout(std::string id) : id_(std::move(id)) {}
  std::string id() const override { return id_; }
  std::string name() const override { return id_; }

 private:
  std::string id_;
};

class TestPlatform final : public platform::Platform {
 public:
  // One display, 1920 by 1080 at the origin, id 1.
  TestPlatform() : TestPlatform(nullptr) {}
  // The same, with its executors over `executors` - a real main loop and
  // thread pool, for tests of work that crosses threads - instead of over its
  // own TestDispatcher, which then stays idle. None: its own.
  explicit TestPlatform(std::shared_ptr<executor::PlatformDispatcher> executors);
  ~TestPlatform() override;

  TestDispatcher& dispatcher() { return dispatcher_; }

  // ---- Playing the system ----
  void simulate_will_open_app_menu();
  bool simulate_validate_app_menu_command(const action::Action& action);
  void simulate_app_menu_action(const action::Action& action);
  // The layout changes to `layout_id`, and the key equivalents to `mapper`
  // when given; the layout handler runs.
  void simulate_keyboard_layout_change(std::string layout_id,
                                       std::shared_ptr<platform::PlatformKeyboardMapper> mapper = nullptr);
  // The system terminates the application: the quit handler runs.
  void simulate_quit();
  // The user asks for the application again; the reopen handler runs, if any.
  void simulate_reopen();
  // The system hands over links of the program's schemes; dropped without a handler.
  void simulate_open_urls(std::vector<std::string> urls);
  // The system's appearance changes: every window takes it and reports it.
  void simulate_appearance_change(windowing::WindowAppearance appearance);

  // The registrations of handlers, in order: "on_quit", "on_app_menu_action", …
  const std::vector<std::string>& handler_registrations() const { return handler_registrations_; }

  // ---- Set-up and inspection ----
  void set_displays(std::vector<std::shared_ptr<TestDisplay>> displays) { displays_ = std::move(displays); }
  void set_active_window(std::optional<windowing::AnyWindowHandle> handle) { active_window_ = handle; }
  // The next open_window fails with `error`.
  void fail_next_window(xstd::Error error) { next_window_error_ = std::move(error); }
  // The native tab group reported for each window opened from now on.
  void set_tab_groups(
      std::function<std::optional<std::vector<windowing::SystemWindowTab>>(windowing::AnyWindowHandle)> tab_groups,
      bool tab_bar_visible) {
    tab_groups_ = std::move(tab_groups);
    tab_bar_visible_ = tab_bar_visible;
  }
  // What gives each window opened from now on its renderer; without one a
  // window gets a HeadlessRenderer. The factory receives the window's
  // drawable size; its failure fails the opening.
  using RendererFactory = std::function<xstd::Result<std::unique_ptr<platform::Renderer>>(
      geometry::Size<geometry::DevicePixels> drawable_size)>;
  void set_renderer_factory(RendererFactory factory) { renderer_factory_ = std::move(factory); }
  // Every visible window, open now or opened later, gets a frame ticker at
  // `refresh_rate` (60 Hz when none) on the platform's clock: the test's
  // virtual one, or the real dispatcher it was given.
  void run_frame_tickers(std::optional<float> refresh_rate = std::nullopt);
  // The open windows, in the order they were opened.
  std::vector<TestWindow*> windows() const { return windows_->opened; }
  // Each window dropped, a loop turn after it was.
  const std::vector<windowing::AnyWindowHandle>& closed_windows() const { return windows_->closed; }
  TestWindow* window(windowing::AnyWindowHandle handle) const;

  // The answer of the next path prompt; without one a prompt is cancelled.
  void answer_next_path_prompt(platform::PathPromptAnswer answer) { path_answers_.push_back(std::move(answer)); }
  const std::vector<platform::PathPromptOptions>& path_prompts() const { return path_prompts_; }

  // Where the application reports itself installed, "/opt/lomira" unless
  // set, or the error it reports instead.
  void set_app_path(xstd::Result<std::filesystem::path> path) { app_path_ = std::move(path); }

  // The clipboard's bytes by type, and another program replacing them.
  const clipboard::PasteboardContents& pasteboard() const { return pasteboard_; }
  void simulate_pasteboard_write(clipboard::PasteboardContents contents) { pasteboard_ = std::move(contents); }
  // The primary selection, and another program selecting something.
  const std::optional<clipboard::ClipboardItem>& primary() const { return primary_; }
  void simulate_primary_write(clipboard::ClipboardItem item) { primary_ = std::move(item); }

  const std::vector<std::string>& opened_urls() const { return opened_urls_; }  // as openable_url gives them
  // The links open_url refused, in order.
  const std::vector<std::string>& refused_urls() const { return refused_urls_; }
  const std::vector<std::string>& registered_url_schemes() const { return registered_url_schemes_; }
  // The answer of the next save prompt; without one a prompt is cancelled.
  void answer_next_new_path_prompt(xstd::Result<std::optional<std::filesystem::path>> answer) {
    new_path_answers_.push_back(std::move(answer));
  }
  struct NewPathPrompt {
    std::filesystem::path directory;
    std::optional<std::string> suggested_name;
  };
  const std::vector<NewPathPrompt>& new_path_prompts() const { return new_path_prompts_; }
  const std::vector<std::filesystem::path>& revealed_paths() const { return revealed_paths_; }
  const std::vector<std::filesystem::path>& opened_paths() const { return opened_paths_; }
  const std::vector<std::filesystem::path>& recent_documents() const { return recent_documents_; }
  int hides() const { return hides_; }
  int other_apps_hidden() const { return other_apps_hidden_; }
  int other_apps_shown() const { return other_apps_shown_; }
  void set_auto_hide_scrollbars(bool auto_hide) { auto_hide_scrollbars_ = auto_hide; }
  // The appearance new windows open with (no window hears of it).
  void set_window_appearance(windowing::WindowAppearance appearance) { appearance_ = appearance; }
  const std::vector<bool>& activations() const { return activations_; }
  // Each restart with the path it was given.
  const std::vector<std::optional<std::filesystem::path>>& restarts() const { return restarts_; }
  int quit_requests() const { return quit_requests_; }
  // Every cursor shown, in order.
  const std::vector<style::CursorStyle>& cursor_styles() const { return cursor_styles_; }
  bool launched() const { return launched_; }
  void set_mouse_position(geometry::Point<geometry::Pixels> position) { mouse_position_ = position; }
  // Serves the credential operations from `backend` (the Secret Service,
  // say) instead of the in-memory map.
  void set_credential_backend(std::unique_ptr<platform::CredentialBackend> backend) {
    credential_backend_ = std::move(backend);
  }

  // The text system the application made from now on gets (the App takes
  // it when it is made).
  void set_text_system(std::shared_ptr<platform::PlatformTextSystem> text_system) {
    text_system_ = std::move(text_system);
  }

  // ---- Platform ----
  executor::BackgroundExecutor background_executor() const override {
    return executors_ ? executor::BackgroundExecutor(executors_) : dispatcher_.background_executor();
  }
  executor::ForegroundExecutor foreground_executor() const override {
    return executors_ ? executor::ForegroundExecutor(executors_) : dispatcher_.foreground_executor();
  }
  std::shared_ptr<platform::PlatformTextSystem> text_system() const override { return text_system_; }

  // Calls `on_finish_launching` and returns: the test drives the loop.
  void run(std::move_only_function<void()> on_finish_launching) override;
  // Counts the request; the system's answer is simulate_quit.
  void quit() override { ++quit_requests_; }
  void restart(std::optional<std::filesystem::path> binary_path) override { restarts_.push_back(binary_path); }
  void activate(bool ignoring_other_apps) override { activations_.push_back(ignoring_other_apps); }
  void hide() override { ++hides_; }
  void hide_other_apps() override { ++other_apps_hidden_; }
  void unhide_other_apps() override { ++other_apps_shown_; }

  std::vector<std::shared_ptr<platform::PlatformDisplay>> displays() const override;
  std::shared_ptr<platform::PlatformDisplay> primary_display() const override;
  std::optional<windowing::AnyWindowHandle> active_window() const override { return active_window_; }
  // The open windows, front to back: the latest opened or activated first.
  std::vector<windowing::AnyWindowHandle> window_stack() const override;
  xstd::Result<std::unique_ptr<platform::PlatformWindow>> open_window(windowing::AnyWindowHandle handle,
                                                                      platform::PlatformWindowBuilder params) override;
  windowing::WindowAppearance window_appearance() const override { return appearance_; }

  // Records the link openable_url gives, else the refusal.
  void open_url(std::string_view url) override;
  void on_open_urls(std::move_only_function<void(std::vector<std::string>)> handler) override;
  // Records the scheme and succeeds.
  future::Task<xstd::Result<void>> register_url_scheme(std::string scheme) override;
  future::Task<platform::PathPromptAnswer> prompt_for_paths(platform::PathPromptOptions options) override;
  future::Task<xstd::Result<std::optional<std::filesystem::path>>> prompt_for_new_path(
      std::filesystem::path directory, std::optional<std::string> suggested_name) override;
  // As on Linux, whose dialogs choose files or folders.
  bool can_select_mixed_files_and_dirs() const override { return false; }
  void reveal_path(const std::filesystem::path& path) override { revealed_paths_.push_back(path); }
  void open_with_system(const std::filesystem::path& path) override { opened_paths_.push_back(path); }

  void on_quit(std::move_only_function<void()> handler) override;
  void on_reopen(std::move_only_function<void()> handler) override;

  void set_menus(std::vector<menu::Menu> menus, const keymap::Keymap& keymap) override;
  std::optional<std::vector<menu::OwnedMenu>> get_menus() const override { return menus_; }
  // As on Linux: no dock, nothing kept.
  void set_dock_menu(std::vector<menu::MenuItem>, const keymap::Keymap&) override {}
  void add_recent_document(const std::filesystem::path& path) override { recent_documents_.push_back(path); }
  void on_app_menu_action(std::move_only_function<void(const action::Action&)> handler) override;
  void on_will_open_app_menu(std::move_only_function<void()> handler) override;
  void on_validate_app_menu_command(std::move_only_function<bool(const action::Action&)> handler) override;

  xstd::Result<std::filesystem::path> app_path() const override { return app_path_; }
  // The program of that name beside the application.
  xstd::Result<std::filesystem::path> path_for_auxiliary_executable(std::string_view name) const override {
    if (!app_path_) return app_path_;
    return *app_path_ / name;
  }

  void set_cursor_style(style::CursorStyle style) override { cursor_styles_.push_back(style); }
  bool should_auto_hide_scrollbars() const override { return auto_hide_scrollbars_; }

  // The clipboard holds the item's byte form (clipboard/pasteboard.h), as
  // a system clipboard does.
  void write_to_clipboard(clipboard::ClipboardItem item) override {
    pasteboard_ = clipboard::write_pasteboard(item);
  }
  std::optional<clipboard::ClipboardItem> read_from_clipboard() override {
    return clipboard::read_pasteboard(pasteboard_);
  }
  void write_to_primary(clipboard::ClipboardItem item) override { primary_ = std::move(item); }
  std::optional<clipboard::ClipboardItem> read_from_primary() override {
    return primary_;
  }

  future::Task<xstd::Result<void>> write_credentials(std::string url, std::string username,
                                                     std::vector<std::uint8_t> password) override;
  future::Task<xstd::Result<std::optional<platform::Credentials>>> read_credentials(std::string url) override;
  future::Task<xstd::Result<void>> delete_credentials(std::string url) override;

  std::unique_ptr<platform::PlatformKeyboardLayout> keyboard_layout() const override {
    return std::make_unique<TestKeyboardLayout>(keyboard_layout_id_);
  }
  std::shared_ptr<platform::PlatformKeyboardMapper> keyboard_mapper() const override { return keyboard_mapper_; }
  void on_keyboard_layout_change(std::move_only_function<void()> handler) override;
  geometry::Point<geometry::Pixels> mouse_position() const override { return mouse_position_; }

 private:
  // Where the windows' frame tickers run: the executors' dispatcher.
  std::shared_ptr<executor::PlatformDispatcher> ticker_dispatcher() const;

  TestDispatcher dispatcher_;
  std::shared_ptr<executor::PlatformDispatcher> executors_;  // none: dispatcher_ serves
  std::vector<std::string> handler_registrations_;
  platform::PlatformCallback<void()> quit_handler_;
  platform::PlatformCallback<void()> reopen_handler_;
  platform::PlatformCallback<void(std::vector<std::string>)> open_urls_handler_;
  platform::PlatformCallback<void(const action::Action&)> menu_action_handler_;
  platform::PlatformCallback<void()> will_open_menu_handler_;
  platform::PlatformCallback<bool(const action::Action&)> validate_handler_;
  platform::PlatformCallback<void()> keyboard_layout_handler_;

  std::vector<std::shared_ptr<TestDisplay>> displays_;
  std::optional<windowing::AnyWindowHandle> active_window_;
  std::optional<xstd::Error> next_window_error_;
  std::function<std::optional<std::vector<windowing::SystemWindowTab>>(windowing::AnyWindowHandle)> tab_groups_;
  bool tab_bar_visible_ = false;
  RendererFactory renderer_factory_;  // none: HeadlessRenderer
  std::optional<std::chrono::nanoseconds> frame_period_;  // none: windows get no ticker
  std::shared_ptr<TestWindowList> windows_;

  std::deque<platform::PathPromptAnswer> path_answers_;
  std::vector<platform::PathPromptOptions> path_prompts_;
  std::vector<std::string> opened_urls_;
  std::vector<std::string> refused_urls_;
  std::vector<std::string> registered_url_schemes_;
  std::deque<xstd::Result<std::optional<std::filesystem::path>>> new_path_answers_;
  std::vector<NewPathPrompt> new_path_prompts_;
  std::vector<std::filesystem::path> revealed_paths_;
  std::vector<std::filesystem::path> opened_paths_;
  std::vector<std::filesystem::path> recent_documents_;
  int hides_ = 0;
  int other_apps_hidden_ = 0;
  int other_apps_shown_ = 0;
  bool auto_hide_scrollbars_ = false;
  windowing::WindowAppearance appearance_ = windowing::WindowAppearance::Light;
  std::shared_ptr<platform::PlatformKeyboardMapper> keyboard_mapper_ =
      std::make_shared<platform::DummyKeyboardMapper>();
  xstd::Result<std::filesystem::path> app_path_ = std::filesystem::path("/opt/lomira");
  std::vector<bool> activations_;
  std::vector<std::optional<std::filesystem::path>> restarts_;
  int quit_requests_ = 0;
  bool launched_ = false;
  geometry::Point<geometry::Pixels> mouse_position_{};
  std::vector<style::CursorStyle> cursor_styles_;
  std::string keyboard_layout_id_ = "us";
  std::optional<std::vector<menu::OwnedMenu>> menus_;
  clipboard::PasteboardContents pasteboard_;
  std::optional<clipboard::ClipboardItem> primary_;
  std::map<std::string, platform::Credentials> credentials_;
  std::unique_ptr<platform::CredentialBackend> credential_backend_;  // none: credentials_ serves
  std::shared_ptr<platform::PlatformTextSystem> text_system_ = std::make_shared<FakeTextSystem>();
};

}  // namespace zuda::testing
