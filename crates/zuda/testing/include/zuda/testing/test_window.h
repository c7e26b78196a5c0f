#pragma once

// A headless native window: it keeps what it was opened with and records
// what the application asks of it; tests play the native side through the
// simulate_* calls, which run the callbacks the window registered (call them
// from the test body, outside any application update, as a real event loop
// would). It draws with the renderer its platform gave it: one that draws
// nothing (headless_renderer.h) unless the test asked for real pixels.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "zuda/platform/platform_window.h"
#include "zuda/platform/renderer.h"
#include "zuda/window/window_id.h"

namespace zuda::testing {

class TestWindow final : public platform::PlatformWindow {
 public:
  // The scale factor a window opens with.
  static constexpr float kScaleFactor = 1.0f;

  // `registry` is the platform's list of open windows; the window leaves it
  // when it is destroyed.
  // The renderer is told the window's content size (at scale 1) at once.
  TestWindow(window::AnyWindowHandle handle, platform::PlatformWindowBuilder params,
             std::optional<std::vector<window::SystemWindowTab>> tabs, bool tab_bar_visible,
             std::shared_ptr<platform::PlatformDisplay> display, std::weak_ptr<std::vector<TestWindow*>> registry,
             std::unique_ptr<platform::Renderer> renderer);
  ~TestWindow() override;

  window::AnyWindowHandle handle() const { return handle_; }
  const platform::PlatformWindowBuilder& params() const { return params_; }
  int activations() const { return activations_; }
  void set_appearance(window::WindowAppearance appearance) { appearance_ = appearance; }
  platform::Renderer& renderer() { return *renderer_; }
  // The content size in device pixels, what the renderer draws into.
  geometry::Size<geometry::DevicePixels> drawable_size() const;

  // The native side.
  // The window moved to a display of another density.
  void set_scale_factor(float scale_factor) { scale_factor_ = scale_factor; }
  void simulate_close();
  void simulate_move_tab_to_new_window();
  void simulate_merge_all_windows();
  void simulate_select_next_tab();
  void simulate_select_previous_tab();

  // PlatformWindow
  geometry::Bounds<geometry::Pixels> bounds() const override { return params_.bounds; }
  window::WindowBounds window_bounds() const override { return window::WindowBounds::windowed(params_.bounds); }
  geometry::Size<geometry::Pixels> content_size() const override { return params_.bounds.size; }
  float scale_factor() const override { return scale_factor_; }
  window::WindowAppearance appearance() const override { return appearance_; }
  std::shared_ptr<platform::PlatformDisplay> display() const override { return display_; }
  bool is_active() const override { return activations_ > 0; }
  void activate() override { ++activations_; }
  void set_title(std::string_view title) override {
    if (!params_.title_bar) params_.title_bar.emplace();
    params_.title_bar->title = xstd::SharedString(title);
  }
  void draw(const scene::Scene& scene) override { renderer_->draw(scene); }
  std::shared_ptr<platform::PlatformAtlas> sprite_atlas() override { return renderer_->sprite_atlas(); }
  xstd::Result<void> screenshot(const scene::Scene& scene, platform::ByteWriter writer) override {
    return renderer_->screenshot(scene, std::move(writer));
  }
  void on_close(std::move_only_function<void()> callback) override { close_ = std::move(callback); }
  std::optional<std::vector<window::SystemWindowTab>> tabbed_windows() const override { return tabs_; }
  bool tab_bar_visible() const override { return tab_bar_visible_; }
  void on_move_tab_to_new_window(std::move_only_function<void()> callback) override {
    move_tab_to_new_window_ = std::move(callback);
  }
  void on_merge_all_windows(std::move_only_function<void()> callback) override {
    merge_all_windows_ = std::move(callback);
  }
  void on_select_next_tab(std::move_only_function<void()> callback) override {
    select_next_tab_ = std::move(callback);
  }
  void on_select_previous_tab(std::move_only_function<void()> callback) override {
    select_previous_tab_ = std::move(callback);
  }

 private:
  static void call(std::move_only_function<void()>& callback) {
    if (callback) callback();
  }

  window::AnyWindowHandle handle_;
  platform::PlatformWindowBuilder params_;
  std::optional<std::vector<window::SystemWindowTab>> tabs_;
  bool tab_bar_visible_;
  std::shared_ptr<platform::PlatformDisplay> display_;
  std::weak_ptr<std::vector<TestWindow*>> registry_;
  std::unique_ptr<platform::Renderer> renderer_;
  window::WindowAppearance appearance_ = window::WindowAppearance::Light;
  float scale_factor_ = kScaleFactor;
  int activations_ = 0;
  std::move_only_function<void()> close_;
  std::move_only_function<void()> move_tab_to_new_window_;
  std::move_only_function<void()> merge_all_windows_;
  std::move_only_function<void()> select_next_tab_;
  std::move_only_function<void()> select_previous_tab_;
};

}  // namespace zuda::testing
