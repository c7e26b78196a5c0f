#include "zuda/testing/test_window.h"

#include <algorithm>
#include <utility>

namespace zuda::testing {

TestWindow::TestWindow(window::AnyWindowHandle handle, platform::PlatformWindowBuilder params,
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
      renderer_(std::move(renderer)) {
  if (auto windows = registry_.lock()) windows->push_back(this);
  renderer_->update_drawable_size(drawable_size());
}

geometry::Size<geometry::DevicePixels> TestWindow::drawable_size() const {
  return params_.bounds.size.to_device_pixels(scale_factor_);
}

TestWindow::~TestWindow() {
  if (auto windows = registry_.lock()) std::erase(*windows, this);
}

void TestWindow::simulate_close() {
  // Closing happens once; the callback goes with it.
  if (auto close = std::exchange(close_, nullptr)) close();
}

void TestWindow::simulate_move_tab_to_new_window() { call(move_tab_to_new_window_); }
void TestWindow::simulate_merge_all_windows() { call(merge_all_windows_); }
void TestWindow::simulate_select_next_tab() { call(select_next_tab_); }
void TestWindow::simulate_select_previous_tab() { call(select_previous_tab_); }

}  // namespace zuda::testing
