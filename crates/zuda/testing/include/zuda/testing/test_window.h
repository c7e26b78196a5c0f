#pragma once

// A headless native window: it keeps what it was opened with and records
// what the application asks of it (every presented scene among it); tests
// play the native side through the simulate_* calls, which run the callbacks
// the window registered (call them from the test body, outside any
// application update, as a real event loop would). It draws with the
// renderer its platform gave it: one that draws nothing (headless_renderer.h)
// unless the test asked for real pixels.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zuda/executor/foreground_executor.h"
#include "zuda/platform/deferred_steps.h"
#include "zuda/platform/frame_ticker.h"
#include "zuda/platform/platform_window.h"
#include "zuda/platform/renderer.h"
#include "zuda/scene/scene.h"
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
             executor::ForegroundExecutor executor, std::optional<std::vector<window::SystemWindowTab>> tabs,
             bool tab_bar_visible,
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

  // ---- What the application asked of it ----
  // The scenes handed to draw, in order: one per present (the last
  // `scenes_kept` of them when limited).
  const std::vector<scene::Scene>& presented_scenes() const { return presented_scenes_; }
  int presents() const { return presents_; }
  // From now on keeps only the last `scenes_kept` presented scenes (a
  // benchmark presents thousands).
  void limit_presented_scenes(std::size_t scenes_kept) { scenes_kept_ = scenes_kept; }
  std::optional<window::WindowDecorations> requested_decorations() const { return decorations_; }
  std::optional<window::WindowBackgroundAppearance> background_appearance() const { return background_; }
  int character_palettes_shown() const { return character_palettes_; }
  int titlebar_double_clicks() const { return titlebar_double_clicks_; }
  // A prompt the window was asked to show itself.
  struct AskedPrompt {
    prompt::PromptLevel level;
    std::string message;
    std::optional<std::string> detail;
    std::vector<prompt::PromptButton> answers;
  };
  // Every prompt asked of it, in order, whether it showed it or not.
  const std::vector<AskedPrompt>& asked_prompts() const { return asked_prompts_; }

  // ---- The native side ----
  // The window moved to a display of another density.
  void set_scale_factor(float scale_factor) { scale_factor_ = scale_factor; }
  void set_mouse_position(geometry::Point<geometry::Pixels> position) { mouse_position_ = position; }
  void set_modifiers(keyboard::Modifiers modifiers) { modifiers_ = modifiers; }
  void set_capslock(bool capslock) { capslock_ = capslock; }
  // Whether the window shows prompts itself, as a system with its own alert
  // dialogs does (it does not unless told).
  void set_shows_prompts(bool shows) { shows_prompts_ = shows; }
  // The user answers the last prompt the window showed; false when there is
  // none open or its asker is gone.
  bool answer_prompt(std::size_t index);
  void simulate_close();
  void simulate_request_frame(bool force = false);
  // The content takes `size` at `scale_factor`; the resize callback runs.
  void simulate_resize(geometry::Size<geometry::Pixels> size, float scale_factor);
  void simulate_moved(geometry::Point<geometry::Pixels> origin);
  void simulate_appearance_change(window::WindowAppearance appearance);
  void simulate_active_status_change(bool active);
  // The input callback's answer; both flags false without a callback.
  platform::DispatchEventResult simulate_input(platform::PlatformInput input);
  std::optional<window::WindowControlArea> simulate_hit_test_window_control();
  void simulate_move_tab_to_new_window();
  void simulate_merge_all_windows();
  void simulate_select_next_tab();
  void simulate_select_previous_tab();
  void simulate_toggle_tab_bar(bool visible);
  // The window is unmapped (hidden) or mapped again; its frame ticker, if it
  // has one, stops or starts with it.
  void simulate_visibility(bool visible);
  bool visible() const { return visible_; }

  // ---- Frame pacing ----
  // From now on a ticker at `period` over `dispatcher` asks the window for a
  // frame, as a display would, while the window is visible.
  void run_frame_ticker(std::shared_ptr<platform::PlatformDispatcher> dispatcher, std::chrono::nanoseconds period);
  bool frame_ticker_running() const { return ticker_ && ticker_->running(); }

  // PlatformWindow
  geometry::Bounds<geometry::Pixels> bounds() const override { return params_.bounds; }
  bool is_maximized() const override { return maximized_; }
  window::WindowBounds window_bounds() const override;
  void resize(geometry::Size<geometry::Pixels> size) override;
  bool is_hovered() const override { return hovered_; }
  void minimize() override { ++minimizations_; }
  void on_hover_status_change(std::move_only_function<void(bool)> callback) override {
    keep("on_hover_status_change", hover_status_change_, std::move(callback));
  }
  void on_should_close(std::move_only_function<bool()> callback) override {
    keep("on_should_close", should_close_, std::move(callback));
  }
  std::optional<platform::GpuSpecs> gpu_specs() const override { return std::nullopt; }
  void update_ime_position() override { ++ime_position_updates_; }
  void set_edited(bool edited) override { edited_ = edited; }
  std::string get_title() const override;
  void set_app_id(std::string_view app_id) override { app_id_ = app_id; }
  bool is_fullscreen() const override { return fullscreen_; }
  geometry::Size<geometry::Pixels> content_size() const override { return params_.bounds.size; }
  float scale_factor() const override { return scale_factor_; }
  window::WindowAppearance appearance() const override { return appearance_; }
  std::shared_ptr<platform::PlatformDisplay> display() const override { return display_; }
  bool is_active() const override { return active_; }
  geometry::Point<geometry::Pixels> mouse_position() const override { return mouse_position_; }
  keyboard::Modifiers modifiers() const override { return modifiers_; }
  bool capslock() const override { return capslock_; }
  geometry::Point<geometry::Pixels> origin() const override { return params_.bounds.origin; }
  // Activation is recorded; the native side reports it (simulate_active_status_change).
  void activate() override { ++activations_; }
  void set_title(std::string_view title) override;
  void set_origin(geometry::Point<geometry::Pixels> origin) override { params_.bounds.origin = origin; }
  void set_background_appearance(window::WindowBackgroundAppearance appearance) override { background_ = appearance; }
  void request_decorations(window::WindowDecorations decorations) override { decorations_ = decorations; }
  void zoom() override { maximized_ = !maximized_; }
  void toggle_fullscreen() override { fullscreen_ = !fullscreen_; }
  void show_character_palette() override { ++character_palettes_; }
  void titlebar_double_click() override { ++titlebar_double_clicks_; }
  std::optional<future::OneshotReceiver<std::size_t>> prompt(prompt::PromptLevel level, std::string_view message,
                                                             std::optional<std::string_view> detail,
                                                             std::span<const prompt::PromptButton> answers) override;
  void draw(const scene::Scene& scene) override;
  std::shared_ptr<platform::PlatformAtlas> sprite_atlas() override { return renderer_->sprite_atlas(); }
  xstd::Result<void> screenshot(const scene::Scene& scene, platform::ByteWriter writer) override {
    return renderer_->screenshot(scene, std::move(writer));
  }
  std::optional<input::PlatformInputHandler> take_input_handler() override {
    return std::exchange(input_handler_, std::nullopt);
  }
  void set_input_handler(input::PlatformInputHandler handler) override { input_handler_ = std::move(handler); }
  // The handler the window holds now (set_input_handler), if any.
  const input::PlatformInputHandler* input_handler() const { return input_handler_ ? &*input_handler_ : nullptr; }
  void on_close(std::move_only_function<void()> callback) override { keep("on_close", close_, std::move(callback)); }
  void on_request_frame(std::move_only_function<void(bool)> callback) override {
    keep("on_request_frame", request_frame_, std::move(callback));
  }
  void on_resize(std::move_only_function<void(geometry::Size<geometry::Pixels>, float)> callback) override {
    keep("on_resize", resize_, std::move(callback));
  }
  void on_moved(std::move_only_function<void()> callback) override { keep("on_moved", moved_, std::move(callback)); }
  void on_appearance_changed(std::move_only_function<void()> callback) override {
    keep("on_appearance_changed", appearance_changed_, std::move(callback));
  }
  void on_active_status_change(std::move_only_function<void(bool)> callback) override {
    keep("on_active_status_change", active_status_change_, std::move(callback));
  }
  void on_input(std::move_only_function<platform::DispatchEventResult(platform::PlatformInput)> callback) override {
    keep("on_input", input_, std::move(callback));
  }
  void on_hit_test_window_control(
      std::move_only_function<std::optional<window::WindowControlArea>()> callback) override {
    keep("on_hit_test_window_control", hit_test_window_control_, std::move(callback));
  }
  std::optional<std::vector<window::SystemWindowTab>> tabbed_windows() const override { return tabs_; }
  bool tab_bar_visible() const override { return tab_bar_visible_; }
  void on_move_tab_to_new_window(std::move_only_function<void()> callback) override {
    keep("on_move_tab_to_new_window", move_tab_to_new_window_, std::move(callback));
  }
  void on_merge_all_windows(std::move_only_function<void()> callback) override {
    keep("on_merge_all_windows", merge_all_windows_, std::move(callback));
  }
  void on_select_next_tab(std::move_only_function<void()> callback) override {
    keep("on_select_next_tab", select_next_tab_, std::move(callback));
  }
  void on_select_previous_tab(std::move_only_function<void()> callback) override {
    keep("on_select_previous_tab", select_previous_tab_, std::move(callback));
  }
  void on_toggle_tab_bar(std::move_only_function<void()> callback) override {
    keep("on_toggle_tab_bar", toggle_tab_bar_, std::move(callback));
  }

  // The callbacks registered, in order of registration: "on_close", "on_request_frame", …
  const std::vector<std::string>& callback_registrations() const { return callback_registrations_; }

 private:
  // Stores a callback, recording its registration.
  template <typename Callback>
  void keep(const char* name, Callback& slot, Callback callback) {
    callback_registrations_.emplace_back(name);
    slot = std::move(callback);
  }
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
  bool active_ = false;
  bool maximized_ = false;
  bool fullscreen_ = false;
  geometry::Point<geometry::Pixels> mouse_position_{};
  keyboard::Modifiers modifiers_{};
  bool capslock_ = false;
  std::optional<window::WindowDecorations> decorations_;
  std::optional<window::WindowBackgroundAppearance> background_;
  int activations_ = 0;
  int character_palettes_ = 0;
  int titlebar_double_clicks_ = 0;
  std::vector<scene::Scene> presented_scenes_;
  int presents_ = 0;
  std::optional<std::size_t> scenes_kept_;
  std::optional<input::PlatformInputHandler> input_handler_;
  bool shows_prompts_ = false;
  std::vector<AskedPrompt> asked_prompts_;
  std::optional<future::OneshotSender<std::size_t>> open_prompt_;
  bool hovered_ = false;
  int minimizations_ = 0;
  int ime_position_updates_ = 0;
  bool edited_ = false;
  std::string app_id_;
  std::move_only_function<void(bool)> hover_status_change_;
  std::move_only_function<bool()> should_close_;
  std::move_only_function<void()> close_;
  std::move_only_function<void(bool)> request_frame_;
  std::move_only_function<void(geometry::Size<geometry::Pixels>, float)> resize_;
  std::move_only_function<void()> moved_;
  std::move_only_function<void()> appearance_changed_;
  std::move_only_function<void(bool)> active_status_change_;
  std::move_only_function<platform::DispatchEventResult(platform::PlatformInput)> input_;
  std::move_only_function<std::optional<window::WindowControlArea>()> hit_test_window_control_;
  std::move_only_function<void()> move_tab_to_new_window_;
  std::move_only_function<void()> merge_all_windows_;
  std::move_only_function<void()> select_next_tab_;
  std::move_only_function<void()> select_previous_tab_;
  std::move_only_function<void()> toggle_tab_bar_;
  std::vector<std::string> callback_registrations_;
  bool visible_;
  // Steps deferred to a later loop turn; none runs once the window is gone.
  platform::DeferredSteps deferred_;
  // Last: destroyed first, so no tick outlives the callbacks.
  std::unique_ptr<platform::FrameTicker> ticker_;
};

}  // namespace zuda::testing
