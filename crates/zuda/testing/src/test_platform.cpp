/*
 * Plays the operating system for an app under test. Calls from the app are recorded, and prompts
 * are answered at once from queues the test filled beforehand. In the other direction, the app
 * registers handlers in slots and the simulate methods invoke them as system events would. Windows
 * are test windows that share one list with the platform, which is how lookups, the window stack
 * and frame tickers reach them.
 */
#include "zuda/testing/test_platform.h"

#include <type_traits>
#include <utility>

#include "xlog/fatal.h"
#include "zuda/testing/headless_renderer.h"
#include "zuda/menu/menu.h"
#include "zuda/keymap/keymap.h"
#include "zuda/platform/openable_url.h"

namespace zuda::testing {
namespace {

// Runs the handler in `slot`; a test that plays an event nobody handles is wrong.
template <typename Slot, typename... Args>
auto call_handler(Slot& slot, std::string_view name, Args&&... args) {
  auto outcome = slot.call(std::forward<Args>(args)...);
  if (!outcome) xlog::fatal(std::string("the application registered no ") + std::string(name) + " handler");
  // A plain bool only says whether a handler ran, so there is nothing to return. Any other outcome
  // wraps the handler's own result, which is unwrapped here.
  if constexpr (!std::is_same_v<decltype(outcome), bool>) return *std::move(outcome);
}

}  // namespace

// Starts with a single 1920 by 1080 display with id 1. The executors may be null, in which case
// the platform's own dispatcher drives the frame tickers.
TestPlatform::TestPlatform(std::shared_ptr<executor::PlatformDispatcher> executors)
    : executors_(std::move(executors)),
      displays_{std::make_shared<TestDisplay>(
          display::DisplayId{1}, geometry::Bounds<geometry::Pixels>{{}, {geometry::px(1920.0f), geometry::px(1080.0f)}})},
      windows_(std::make_shared<TestWindowList>(foreground_executor())) {}

TestPlatform::~TestPlatform() = default;

void TestPlatform::simulate_will_open_app_menu() { call_handler(will_open_menu_handler_, "will-open-menu"); }

bool TestPlatform::simulate_validate_app_menu_command(const action::Action& action) {
  return call_handler(validate_handler_, "validate-menu-command", action);
}

void TestPlatform::simulate_app_menu_action(const action::Action& action) {
  call_handler(menu_action_handler_, "menu-action", action);
}

// The new id and mapper are stored before the handler runs, so a handler that queries the platform
// sees the new layout. A null mapper keeps the current one.
void TestPlatform::simulate_keyboard_layout_change(std::string layout_id,
                                                   std::shared_ptr<platform::PlatformKeyboardMapper> mapper) {
  keyboard_layout_id_ = std::move(layout_id);
  if (mapper) keyboard_mapper_ = std::move(mapper);
  call_handler(keyboard_layout_handler_, "keyboard-layout");
}

void TestPlatform::simulate_quit() { call_handler(quit_handler_, "quit"); }

// Unlike quit, a missing handler is not fatal here; the call's outcome is ignored, as it is for
// opening URLs.
void TestPlatform::simulate_reopen() { reopen_handler_.call(); }

void TestPlatform::simulate_open_urls(std::vector<std::string> urls) { open_urls_handler_.call(std::move(urls)); }

// Updates the platform's own value first, so code reacting in a window can already read the new
// appearance from the platform.
void TestPlatform::simulate_appearance_change(windowing::WindowAppearance appearance) {
  appearance_ = appearance;
  for (TestWindow* window : windows()) window->simulate_appearance_change(appearance);
}

// Returns null when no open window has this handle, so callers that dereference must know it is
// open.
TestWindow* TestPlatform::window(windowing::AnyWindowHandle handle) const {
  for (TestWindow* window : windows_->opened) {
    if (window->handle() == handle) return window;
  }
  return nullptr;
}

// Returns as soon as the launch callback has finished; there is no event loop, and the test drives
// everything after that. The flag is set first so that the callback already sees a launched
// platform.
void TestPlatform::run(std::move_only_function<void()> on_finish_launching) {
  launched_ = true;
  // A one-shot: it goes (with what it holds) once it has run.
  std::exchange(on_finish_launching, nullptr)();
}

std::vector<std::shared_ptr<platform::PlatformDisplay>> TestPlatform::displays() const {
  return {displays_.begin(), displays_.end()};
}

std::shared_ptr<platform::PlatformDisplay> TestPlatform::primary_display() const {
  if (displays_.empty()) return nullptr;
  return displays_.front();
}

xstd::Result<std::unique_ptr<platform::PlatformWindow>> TestPlatform::open_window(windowing::AnyWindowHandle handle,
                                                                                   platform::PlatformWindowBuilder params) {
  // An injected error is used up by one call: that opening fails before anything is created, and
  // the next one proceeds normally.
  if (next_window_error_) return std::unexpected(*std::exchange(next_window_error_, std::nullopt));
  // The primary display is the fallback, both when no display is requested and when the requested
  // id matches none.
  std::shared_ptr<platform::PlatformDisplay> display = primary_display();
  if (params.display_id) {
    for (const auto& candidate : displays_) {
      if (candidate->id() == *params.display_id) display = candidate;
    }
  }
  auto tabs = tab_groups_ ? tab_groups_(handle) : std::nullopt;
  std::unique_ptr<platform::Renderer> renderer = std::make_unique<HeadlessRenderer>();
  // A factory replaces the headless renderer and is given the size in device pixels. It has to run
  // before params is moved into the window, and if it fails the error is returned with no window
  // made.
  if (renderer_factory_) {
    renderer = XTRY(renderer_factory_(params.bounds.size.to_device_pixels(TestWindow::kScaleFactor)));
  }
  auto window = std::make_unique<TestWindow>(handle, std::move(params), foreground_executor(), std::move(tabs),
                                             tab_bar_visible_, std::move(display), windows_, std::move(renderer));
  // Set once run_frame_tickers has been called, so windows opened later tick at the same period as
  // those already open.
  if (frame_period_) window->run_frame_ticker(ticker_dispatcher(), *frame_period_);
  return window;
}

// Remembers the period for future windows and starts a ticker on each window open now.
void TestPlatform::run_frame_tickers(std::optional<float> refresh_rate) {
  frame_period_ = platform::FrameTicker::period_for(refresh_rate);
  for (TestWindow* window : windows_->opened) window->run_frame_ticker(ticker_dispatcher(), *frame_period_);
}

// A dispatcher passed to the constructor takes precedence over the platform's own.
std::shared_ptr<executor::PlatformDispatcher> TestPlatform::ticker_dispatcher() const {
  return executors_ ? executors_ : dispatcher_.dispatcher();
}

// The request is recorded even when no answer is queued. Answers are used in the order they were
// added, one per prompt; an empty queue yields nullopt.
future::Task<platform::PathPromptAnswer> TestPlatform::prompt_for_paths(platform::PathPromptOptions options) {
  path_prompts_.push_back(std::move(options));
  if (path_answers_.empty()) return future::Task<platform::PathPromptAnswer>::ready(std::nullopt);
  auto task = future::Task<platform::PathPromptAnswer>::ready(std::move(path_answers_.front()));
  path_answers_.pop_front();
  return task;
}

std::vector<windowing::AnyWindowHandle> TestPlatform::window_stack() const {
  std::vector<windowing::AnyWindowHandle> stack;
  for (const TestWindow* window : windows_->stack) stack.push_back(window->handle());
  return stack;
}

// Opens nothing. An accepted URL is recorded in the form openable_url returns, a refused one
// exactly as it was passed.
void TestPlatform::open_url(std::string_view url) {
  if (auto link = platform::openable_url(url)) {
    opened_urls_.push_back(*std::move(link));
  } else {
    refused_urls_.emplace_back(url);
  }
}

// As in the other registration methods, the name is logged on each call, so a test can check which
// handlers were registered and in what order.
void TestPlatform::on_open_urls(std::move_only_function<void(std::vector<std::string>)> handler) {
  handler_registrations_.emplace_back("on_open_urls");
  open_urls_handler_.set(std::move(handler));
}

// Records the scheme and reports success at once.
future::Task<xstd::Result<void>> TestPlatform::register_url_scheme(std::string scheme) {
  registered_url_schemes_.push_back(std::move(scheme));
  return future::Task<xstd::Result<void>>::ready(xstd::Result<void>{});
}

// With no queued answer the task holds a successful result without a path, which is distinct from
// an error. A test that wants a failure has to queue one.
future::Task<xstd::Result<std::optional<std::filesystem::path>>> TestPlatform::prompt_for_new_path(
    std::filesystem::path directory, std::optional<std::string> suggested_name) {
  using Answer = xstd::Result<std::optional<std::filesystem::path>>;
  new_path_prompts_.push_back({std::move(directory), std::move(suggested_name)});
  if (new_path_answers_.empty()) return future::Task<Answer>::ready(std::nullopt);
  auto task = future::Task<Answer>::ready(std::move(new_path_answers_.front()));
  new_path_answers_.pop_front();
  return task;
}

void TestPlatform::on_reopen(std::move_only_function<void()> handler) {
  handler_registrations_.emplace_back("on_reopen");
  reopen_handler_.set(std::move(handler));
}

// Replaces the whole earlier menu set with owned copies, which the platform can keep after the
// call. The keymap is ignored.
void TestPlatform::set_menus(std::vector<menu::Menu> menus, const keymap::Keymap&) {
  std::vector<menu::OwnedMenu> owned;
  for (menu::Menu& menu : menus) owned.push_back(std::move(menu).owned());
  menus_ = std::move(owned);
}

void TestPlatform::on_quit(std::move_only_function<void()> handler) {
  handler_registrations_.emplace_back("on_quit");
  quit_handler_.set(std::move(handler));
}

void TestPlatform::on_app_menu_action(std::move_only_function<void(const action::Action&)> handler) {
  handler_registrations_.emplace_back("on_app_menu_action");
  menu_action_handler_.set(std::move(handler));
}

void TestPlatform::on_will_open_app_menu(std::move_only_function<void()> handler) {
  handler_registrations_.emplace_back("on_will_open_app_menu");
  will_open_menu_handler_.set(std::move(handler));
}

// The handler's verdict comes back to the test through simulate_validate_app_menu_command.
void TestPlatform::on_validate_app_menu_command(std::move_only_function<bool(const action::Action&)> handler) {
  handler_registrations_.emplace_back("on_validate_app_menu_command");
  validate_handler_.set(std::move(handler));
}

// The handler gets no arguments, so it has to ask the platform for the new layout.
void TestPlatform::on_keyboard_layout_change(std::move_only_function<void()> handler) {
  handler_registrations_.emplace_back("on_keyboard_layout_change");
  keyboard_layout_handler_.set(std::move(handler));
}

}  // namespace zuda::testing
