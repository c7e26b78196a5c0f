#include "zuda/testing/test_window.h"

#include <algorithm>
#include <utility>

namespace zuda::testing {

TestWindow::TestWindow(window::AnyWindowHandle handle, platform::PlatformWindowBuilder params,
                       executor::ForegroundExecutor executor,
                       std::optional<std::vector<window::SystemWindowTab>> tabs, bool tab_bar_visible,
                       std::shared_ptr<platform::PlatformDisplay> display,
                       std::weak_ptr<std::vector<TestWindow*>> registry,
                       std::unique_ptr<platform::Renderer> renderer)
    : handle_(handle),
      params_(std::move(params)),
      tabs_(std::move(tabs)),
      tab_bar_visible_(tab_bar_visible),
      display_(std::move(display)),
      registry_(std::move(registry)),
      renderer_(std::move(renderer)),
      // A window shown with the keyboard opens active.
      active_(params_.is_focused && params_.is_visible),
      visible_(params_.is_visible),
      deferred_(std::move(executor)) {
  if (auto windows = registry_.lock()) windows->push_back(this);
  renderer_->update_drawable_size(drawable_size());
}

geometry::Size<geometry::DevicePixels> TestWindow::drawable_size() const {
  return params_.bounds.size.to_device_pixels(scale_factor_);
}

TestWindow::~TestWindow() {
  if (auto windows = registry_.lock()) std::erase(*windows, this);
}

void TestWindow::set_title(std::string_view title) {
  if (!params_.title_bar) params_.title_bar.emplace();
  params_.title_bar->title = xstd::SharedString(title);
}

window::WindowBounds TestWindow::window_bounds() const {
  if (fullscreen_) return window::WindowBounds::fullscreen(params_.bounds);
  if (maximized_) return window::WindowBounds::maximized(params_.bounds);
  return window::WindowBounds::windowed(params_.bounds);
}

void TestWindow::resize(geometry::Size<geometry::Pixels> size) {
  deferred_.defer([this, size] { simulate_resize(size, scale_factor_); });
}

std::string TestWindow::get_title() const {
  if (!params_.title_bar || !params_.title_bar->title) return {};
  return std::string(params_.title_bar->title->view());
}

void TestWindow::draw(const scene::Scene& scene) {
  renderer_->draw(scene);
  ++presents_;
  if (scenes_kept_ && *scenes_kept_ == 0) return;
  if (scenes_kept_ && presented_scenes_.size() == *scenes_kept_) presented_scenes_.erase(presented_scenes_.begin());
  presented_scenes_.push_back(scene);
}

std::optional<future::OneshotReceiver<std::size_t>> TestWindow::prompt(prompt::PromptLevel level,
                                                                      std::string_view message,
                                                                      std::optional<std::string_view> detail,
                                                                      std::span<const prompt::PromptButton> answers) {
  asked_prompts_.push_back({level, std::string(message), detail ? std::optional<std::string>(*detail) : std::nullopt,
                            std::vector(answers.begin(), answers.end())});
  if (!shows_prompts_) return std::nullopt;
  auto [sender, receiver] = future::oneshot<std::size_t>();
  open_prompt_.emplace(std::move(sender));
  return std::move(receiver);
}

bool TestWindow::answer_prompt(std::size_t index) {
  if (!open_prompt_) return false;
  future::OneshotSender<std::size_t> sender = *std::exchange(open_prompt_, std::nullopt);
  return std::move(sender).send(index);
}

void TestWindow::simulate_close() {
  // Closing happens once; the callback goes with it.
  if (auto close = std::exchange(close_, nullptr)) close();
}

void TestWindow::simulate_request_frame(bool force) {
  if (request_frame_) request_frame_(force);
}

void TestWindow::simulate_resize(geometry::Size<geometry::Pixels> size, float scale_factor) {
  params_.bounds.size = size;
  scale_factor_ = scale_factor;
  renderer_->update_drawable_size(drawable_size());
  if (resize_) resize_(size, scale_factor);
}

void TestWindow::simulate_moved(geometry::Point<geometry::Pixels> origin) {
  params_.bounds.origin = origin;
  call(moved_);
}

void TestWindow::simulate_appearance_change(window::WindowAppearance appearance) {
  appearance_ = appearance;
  call(appearance_changed_);
}

void TestWindow::simulate_active_status_change(bool active) {
  active_ = active;
  if (active_status_change_) active_status_change_(active);
}

platform::DispatchEventResult TestWindow::simulate_input(platform::PlatformInput input) {
  if (!input_) return {.propagate = false, .default_prevented = false};
  return input_(std::move(input));
}

std::optional<window::WindowControlArea> TestWindow::simulate_hit_test_window_control() {
  return hit_test_window_control_ ? hit_test_window_control_() : std::nullopt;
}

void TestWindow::simulate_move_tab_to_new_window() { call(move_tab_to_new_window_); }
void TestWindow::simulate_merge_all_windows() { call(merge_all_windows_); }
void TestWindow::simulate_select_next_tab() { call(select_next_tab_); }
void TestWindow::simulate_select_previous_tab() { call(select_previous_tab_); }

void TestWindow::simulate_visibility(bool visible) {
  visible_ = visible;
  if (!ticker_) return;
  if (visible) {
    ticker_->start();
  } else {
    ticker_->stop();
  }
}

void TestWindow::run_frame_ticker(std::shared_ptr<platform::PlatformDispatcher> dispatcher,
                                  std::chrono::nanoseconds period) {
  // The display link's step never forces a frame.
  ticker_ = std::make_unique<platform::FrameTicker>(std::move(dispatcher), period,
                                                    [this] { simulate_request_frame(false); });
  if (visible_) ticker_->start();
}

void TestWindow::simulate_toggle_tab_bar(bool visible) {
  tab_bar_visible_ = visible;
  call(toggle_tab_bar_);
}

}  // namespace zuda::testing
