#pragma once

// A headless native window: it keeps what it was opened with and records
// what the application asks of it (every presented scene among it); tests
// play the native side through the simulate_* calls, which run the callbacks
// the window registered (call them from the test body, outside any
// application update, as a real event loop would). It draws with the
// renderer its platform gave it: one that draws nothing (headless_renderer.h)
// unless the test asked for real pixels.
//
// It keeps the rules of a real platform window, so code tested on it behaves
// as on X11:
// - callbacks sit in WindowCallback slots (the one that ran is put back; a
//   nested call of the same callback runs nothing); close runs once;
// - resize, prompt, activate, zoom, toggle_fullscreen, update_ime_position,
//   show_character_palette, titlebar_double_click and set_origin reach the
//   "native side" on a later loop turn (dispatcher().run_until_parked()),
//   where they are recorded in native_requests() and take effect: a resize
//   or a move reports itself through its callback, activation takes the
//   focus from the platform's other windows;
// - a change of active status is reported a loop turn after it happened;
// - once the window is dropped nothing of it runs, and the platform records
//   it closed a loop turn later (TestPlatform::closed_windows).

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zuda/executor/foreground_executor.h"
#include "zuda/platform/callback_slot.h"
#include "zuda/platform/deferred_steps.h"
#include "zuda/platform/frame_ticker.h"
#include "zuda/platform/platform_window.h"
#include "zuda/platform/renderer.h"
#include "zuda/scene/scene.h"
#include "zuda/windowing/window_id.h"

namespace zuda::testing {

class TestWindow;

// What the test platform knows of its windows, shared with each of them.
struct TestWindowList {
  explicit TestWindowList(executor::ForegroundExecutor executor) : later(std::move(executor)) {}

  // In the order they were opened.
  std::vector<TestWindow*> opened;
  // Front to back: the latest opened or activated first.
  std::vector<TestWindow*> stack;
  // Each window dropped, a loop turn after it was.
  std::vector<windowing::AnyWindowHandle> closed;
  // Steps of windows that outlive them (the closing).
  platform::DeferredSteps later;
};

class TestWindow final : public platform::PlatformWindow {
 public:
  // The scale factor a window opens with.
  static constexpr float kScaleFactor = 1.0f;

  // `windows` is the platform's list; the window joins it here and leaves it
  // when it is destroyed. The renderer is told the window's content size at
  // once.
  TestWindow(windowing::AnyWindowHandle handle, platform::PlatformWindowBuilder params,
             executor::ForegroundExecutor executor, std::optional<std::vector<windowing::SystemWindowTab>> tabs,
             bool tab_bar_visible, std::shared_ptr<platform::PlatformDisplay> display,
             std::weak_ptr<TestWindowList> windows, std::unique_ptr<platform::Renderer> renderer);
  ~TestWindow() override;

  windowing::AnyWindowHandle handle() const { return handle_; }
  const platform::PlatformWindowBuilder& params() const { return params_; }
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
  // The requests that reached the native side, in order: the deferred ones
  // when their step ran ("resize(800, 600)", "set_origin(10, 20)",
  // "activate", "zoom", "toggle_fullscreen", "update_ime_position",
  // "show_character_palette", "titlebar_double_click", "prompt"), the others
  // when made ("minimize", "hide", "map_window", "start_window_move",
  // "show_window_menu(5, 6)", "start_window_resize(TopLeft)").
  const std::vector<std::string>& native_requests() const { return native_requests_; }
  int activations() const { return activations_; }
  int character_palettes_shown() const { return character_palettes_; }
  int titlebar_double_clicks() const { return titlebar_double_clicks_; }
  std::optional<windowing::WindowDecorations> requested_decorations() const { return requested_decorations_; }
  std::optional<windowing::WindowBackgroundAppearance> background_appearance() const { return background_; }
  bool edited() const { return edited_; }
  const std::string& app_id() const { return app_id_; }
  std::optional<geometry::Pixels> client_inset() const { return client_inset_; }
  // A prompt the window was asked to show itself.
  struct AskedPrompt {
    windowing::PromptLevel level;
    std::string message;
    std::optional<std::string> detail;
    std::vector<windowing::PromptButton> answers;
  };
  // Every prompt asked of it, in order, whether it showed it or not.
  const std::vector<AskedPrompt>& asked_prompts() const { return asked_prompts_; }
  // The callbacks registered, in order of registration: "on_close", "on_request_frame", …
  const std::vector<std::string>& callback_registrations() const { return callback_registrations_; }

  // ---- The native side's state (no callback runs) ----
  void set_bounds(geometry::Bounds<geometry::Pixels> bounds);
  // The window moved to a display of another density.
  void set_scale_factor(float scale_factor) { scale_factor_ = scale_factor; }
  void set_appearance(windowing::WindowAppearance appearance) { appearance_ = appearance; }
  void set_active(bool active) { active_ = active; }
  void set_hovered(bool hovered) { hovered_ = hovered; }
  void set_maximized(bool maximized) { maximized_ = maximized; }
  void set_fullscreen(bool fullscreen) { fullscreen_ = fullscreen; }
  void set_decorations(windowing::Decorations decorations) { decorations_ = decorations; }
  void set_platform_style(windowing::PlatformStyle style) { platform_style_ = style; }
  void set_mouse_position(geometry::Point<geometry::Pixels> position) { mouse_position_ = position; }
  void set_modifiers(keyboard::Modifiers modifiers) { modifiers_ = modifiers; }
  void set_capslock(bool capslock) { capslock_ = capslock; }
  // Whether the window shows prompts itself, as a system with its own alert
  // dialogs does (it does not unless told): the script of prompt().
  void set_shows_prompts(bool shows) { shows_prompts_ = shows; }
  // The user answers the prompt the window shows; false when none is shown
  // (yet) or its asker is gone.
  bool answer_prompt(std::size_t index);

  // ---- Events of the native side ----
  void simulate_close();
  void simulate_request_frame(bool force = false);
  // The content takes `size` at `scale_factor`; the resize callback runs.
  void simulate_resize(geometry::Size<geometry::Pixels> size, float scale_factor);
  void simulate_moved(geometry::Point<geometry::Pixels> origin);
  void simulate_appearance_change(windowing::WindowAppearance appearance);
  // The window gained or lost the focus now; its callback hears of it on
  // the next loop turn.
  void simulate_active_status_change(bool active);
  void simulate_hover_status_change(bool hovered);
  // The input callback's answer; both flags false without a callback.
  platform::DispatchEventResult simulate_input(platform::PlatformInput input);
  // The user asks to close: the should-close callback's answer, true without one.
  bool simulate_should_close();
  std::optional<windowing::WindowControlArea> simulate_hit_test_window_control();
  void simulate_move_tab_to_new_window();
  void simulate_merge_all_windows();
  void simulate_select_next_tab();
  void simulate_select_previous_tab();
  void simulate_toggle_tab_bar(bool visible);
  // The window is unmapped (hidden) or mapped again; its frame ticker, if it
  // has one, stops or starts with it.
  void simulate_visibility(bool visible);
  bool visible() const { return visible_; }
  // The input method calls the installed input handler: `op` runs on it
  // with the handler taken out meanwhile (with_input_handler); none when no
  // handler is installed.
  template <typename Op>
  auto simulate_input_method(Op&& op) {
    return platform::with_input_handler(input_handler_, std::forward<Op>(op));
  }
  // The handler the window holds now (set_input_handler), if any.
  const input::PlatformInputHandler* input_handler() const { return input_handler_ ? &*input_handler_ : nullptr; }

  // ---- Frame pacing ----
  // From now on a ticker at `period` over `dispatcher` asks the window for a
  // frame, as a display would, while the window is visible.
  void run_frame_ticker(std::shared_ptr<executor::PlatformDispatcher> dispatcher, std::chrono::nanoseconds period);
  bool frame_ticker_running() const { return ticker_ && ticker_->running(); }

  // ---- PlatformWindow ----
  geometry::Bounds<geometry::Pixels> bounds() const override { return params_.bounds; }
  bool is_maximized() const override { return maximized_; }
  windowing::WindowBounds window_bounds() const override;
  geometry::Size<geometry::Pixels> content_size() const override { return params_.bounds.size; }
  void resize(geometry::Size<geometry::Pixels> size) override;
  float scale_factor() const override { return scale_factor_; }
  windowing::WindowAppearance appearance() const override { return appearance_; }
  std::shared_ptr<platform::PlatformDisplay> display() const override { return display_; }
  geometry::Point<geometry::Pixels> mouse_position() const override { return mouse_position_; }
  keyboard::Modifiers modifiers() const override { return modifiers_; }
  bool capslock() const override { return capslock_; }
  void set_input_handler(input::PlatformInputHandler handler) override { input_handler_ = std::move(handler); }
  std::optional<input::PlatformInputHandler> take_input_handler() override {
    return std::exchange(input_handler_, std::nullopt);
  }
  std::optional<future::OneshotReceiver<std::size_t>> prompt(windowing::PromptLevel level, std::string_view message,
                                                             std::optional<std::string_view> detail,
                                                             std::span<const windowing::PromptButton> answers) override;
  void activate() override;
  bool is_active() const override { return active_; }
  bool is_hovered() const override { return hovered_; }
  void set_title(std::string_view title) override;
  void set_background_appearance(windowing::WindowBackgroundAppearance appearance) override { background_ = appearance; }
  void minimize() override { native_requests_.emplace_back("minimize"); }
  void zoom() override;
  void toggle_fullscreen() override;
  bool is_fullscreen() const override { return fullscreen_; }
  void on_request_frame(std::move_only_function<void(bool)> callback) override {
    keep("on_request_frame", request_frame_, std::move(callback));
  }
  void on_input(std::move_only_function<platform::DispatchEventResult(platform::PlatformInput)> callback) override {
    keep("on_input", input_, std::move(callback));
  }
  void on_active_status_change(std::move_only_function<void(bool)> callback) override {
    keep("on_active_status_change", active_status_change_, std::move(callback));
  }
  void on_hover_status_change(std::move_only_function<void(bool)> callback) override {
    keep("on_hover_status_change", hover_status_change_, std::move(callback));
  }
  void on_resize(std::move_only_function<void(geometry::Size<geometry::Pixels>, float)> callback) override {
    keep("on_resize", resize_, std::move(callback));
  }
  void on_moved(std::move_only_function<void()> callback) override { keep("on_moved", moved_, std::move(callback)); }
  void on_should_close(std::move_only_function<bool()> callback) override {
    keep("on_should_close", should_close_, std::move(callback));
  }
  void on_hit_test_window_control(
      std::move_only_function<std::optional<windowing::WindowControlArea>()> callback) override {
    keep("on_hit_test_window_control", hit_test_window_control_, std::move(callback));
  }
  void on_close(std::move_only_function<void()> callback) override { keep("on_close", close_, std::move(callback)); }
  void on_appearance_changed(std::move_only_function<void()> callback) override {
    keep("on_appearance_changed", appearance_changed_, std::move(callback));
  }
  void draw(const scene::Scene& scene) override;
  std::shared_ptr<platform::PlatformAtlas> sprite_atlas() override { return renderer_->sprite_atlas(); }
  std::optional<platform::GpuSpecs> gpu_specs() const override { return std::nullopt; }
  void update_ime_position() override;
  void set_edited(bool edited) override { edited_ = edited; }
  void show_character_palette() override;
  void titlebar_double_click() override;
  std::string get_title() const override;
  std::optional<std::vector<windowing::SystemWindowTab>> tabbed_windows() const override { return tabs_; }
  bool tab_bar_visible() const override { return tab_bar_visible_; }
  void on_move_tab_to_new_window(std::move_only_function<void()> callback) override {
    keep("on_move_tab_to_new_window", move_tab_to_new_window_, std::move(callback));
  }
  void on_merge_all_windows(std::move_only_function<void()> callback) override {
    keep("on_merge_all_windows", merge_all_windows_, std::move(callback));
  }
  void on_select_previous_tab(std::move_only_function<void()> callback) override {
    keep("on_select_previous_tab", select_previous_tab_, std::move(callback));
  }
  void on_select_next_tab(std::move_only_function<void()> callback) override {
    keep("on_select_next_tab", select_next_tab_, std::move(callback));
  }
  void on_toggle_tab_bar(std::move_only_function<void()> callback) override {
    keep("on_toggle_tab_bar", toggle_tab_bar_, std::move(callback));
  }
  // Records the request; the decorations follow it (client ones keep the tiling set).
  void request_decorations(windowing::WindowDecorations decorations) override;
  void show_window_menu(geometry::Point<geometry::Pixels> position) override;
  void start_window_move() override { native_requests_.emplace_back("start_window_move"); }
  void start_window_resize(windowing::ResizeEdge edge) override;
  windowing::Decorations window_decorations() const override { return decorations_; }
  windowing::PlatformStyle platform_style() const override { return platform_style_; }
  void set_app_id(std::string_view app_id) override { app_id_ = app_id; }
  // Both at once, as simulate_visibility; hiding gives up the activation.
  xstd::Result<void> map_window() override;
  void hide() override;
  void set_client_inset(geometry::Pixels inset) override { client_inset_ = inset; }
  geometry::Point<geometry::Pixels> origin() const override { return params_.bounds.origin; }
  void set_origin(geometry::Point<geometry::Pixels> origin) override;
  xstd::Result<void> screenshot(const scene::Scene& scene, platform::ByteWriter writer) override {
    return renderer_->screenshot(scene, std::move(writer));
  }

 private:
  // Stores a callback, recording its registration.
  template <typename Slot, typename Callback>
  void keep(const char* name, Slot& slot, Callback callback) {
    callback_registrations_.emplace_back(name);
    slot.set(std::move(callback));
  }
  // Runs `step` on a later loop turn, recording `request` when it does.
  void defer(std::string request, std::move_only_function<void()> step);
  // The activation's native effect: this window in front with the focus.
  void take_focus();

  windowing::AnyWindowHandle handle_;
  platform::PlatformWindowBuilder params_;
  std::optional<std::vector<windowing::SystemWindowTab>> tabs_;
  bool tab_bar_visible_;
  std::shared_ptr<platform::PlatformDisplay> display_;
  std::weak_ptr<TestWindowList> windows_;
  std::unique_ptr<platform::Renderer> renderer_;
  windowing::WindowAppearance appearance_ = windowing::WindowAppearance::Light;
  float scale_factor_ = kScaleFactor;
  bool active_ = false;
  bool hovered_ = false;
  bool maximized_ = false;
  bool fullscreen_ = false;
  windowing::Decorations decorations_ = windowing::Decorations::server();
  windowing::PlatformStyle platform_style_ = windowing::PlatformStyle::SystemButtons;
  geometry::Point<geometry::Pixels> mouse_position_{};
  keyboard::Modifiers modifiers_{};
  bool capslock_ = false;
  std::optional<windowing::WindowDecorations> requested_decorations_;
  std::optional<windowing::WindowBackgroundAppearance> background_;
  bool edited_ = false;
  std::string app_id_;
  std::optional<geometry::Pixels> client_inset_;
  std::vector<std::string> native_requests_;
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
  platform::WindowCallback<void(bool)> request_frame_;
  platform::WindowCallback<platform::DispatchEventResult(platform::PlatformInput)> input_;
  platform::WindowCallback<void(bool)> active_status_change_;
  platform::WindowCallback<void(bool)> hover_status_change_;
  platform::WindowCallback<void(geometry::Size<geometry::Pixels>, float)> resize_;
  platform::WindowCallback<void()> moved_;
  platform::WindowCallback<bool()> should_close_;
  platform::WindowCallback<std::optional<windowing::WindowControlArea>()> hit_test_window_control_;
  platform::WindowCallback<void()> close_;
  platform::WindowCallback<void()> appearance_changed_;
  platform::WindowCallback<void()> move_tab_to_new_window_;
  platform::WindowCallback<void()> merge_all_windows_;
  platform::WindowCallback<void()> select_next_tab_;
  platform::WindowCallback<void()> select_previous_tab_;
  platform::WindowCallback<void()> toggle_tab_bar_;
  std::vector<std::string> callback_registrations_;
  bool visible_;
  // Steps for later loop turns; none runs once the window is gone.
  platform::DeferredSteps deferred_;
  // Last: destroyed first, so no tick outlives the callbacks.
  std::unique_ptr<platform::FrameTicker> ticker_;
};

}  // namespace zuda::testing
