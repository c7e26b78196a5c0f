/*
 * Simulates a platform window in memory, so tests can drive it and inspect what was asked of it.
 * Calls such as resize or activate go through defer, which queues the work for a later turn and
 * logs the request when that work runs. The simulate_ methods play the platform's part: they
 * change the stored state and then call the handler registered for that event. Windows share a
 * TestWindowList through a weak pointer, which holds opening order, stacking order and closed
 * handles and lets one window deactivate the others. The renderer must hear of a new drawable size
 * whenever the bounds or scale factor change.
 */
#include "zuda/testing/test_window.h"

#include <algorithm>
#include <utility>

#include <fmt/core.h>

namespace zuda::testing {
namespace {

// Gives the text used in the start_window_resize log entry. The switch has no default, so
// compilers can warn about an unlisted enumerator; "?" is what a value outside the list yields.
std::string_view edge_name(windowing::ResizeEdge edge) {
  switch (edge) {
    case windowing::ResizeEdge::Top: return "Top";
    case windowing::ResizeEdge::TopRight: return "TopRight";
    case windowing::ResizeEdge::Right: return "Right";
    case windowing::ResizeEdge::BottomRight: return "BottomRight";
    case windowing::ResizeEdge::Bottom: return "Bottom";
    case windowing::ResizeEdge::BottomLeft: return "BottomLeft";
    case windowing::ResizeEdge::Left: return "Left";
    case windowing::ResizeEdge::TopLeft: return "TopLeft";
  }
  return "?";
}

}  // namespace

// The initialisers of active_ and visible_ read params_, not the moved-from params, so params_
// must be declared before both in the class. The renderer is dereferenced in the body and must not
// be null.
TestWindow::TestWindow(windowing::AnyWindowHandle handle, platform::PlatformWindowBuilder params,
                       executor::ForegroundExecutor executor,
                       std::optional<std::vector<windowing::SystemWindowTab>> tabs, bool tab_bar_visible,
                       std::shared_ptr<platform::PlatformDisplay> display, std::weak_ptr<TestWindowList> windows,
                       std::unique_ptr<platform::Renderer> renderer)
    : handle_(handle),
      params_(std::move(params)),
      tabs_(std::move(tabs)),
      tab_bar_visible_(tab_bar_visible),
      display_(std::move(display)),
      windows_(std::move(windows)),
      renderer_(std::move(renderer)),
      // A window shown with the keyboard opens active.
      active_(params_.is_focused && params_.is_visible),
      visible_(params_.is_visible),
      deferred_(std::move(executor)) {
  // The front of stack is the topmost window, while opened keeps creation order. A new window goes
  // on top even when it opens inactive, and no other window loses its active status here. If the
  // list is already gone, the window works unlisted.
  if (auto list = windows_.lock()) {
    list->opened.push_back(this);
    list->stack.insert(list->stack.begin(), this);
  }
  renderer_->update_drawable_size(drawable_size());
}

// The list holds raw pointers, so both entries must go before the object does; take_focus in
// another window would otherwise follow a dangling one. The closing note is queued on the list's
// own queue with just the handle, because this window's queue and address end with it.
TestWindow::~TestWindow() {
  auto list = windows_.lock();
  if (!list) return;
  std::erase(list->opened, this);
  std::erase(list->stack, this);
  // The native window goes on a later turn, as a real one does.
  list->later.defer([list = list.get(), handle = handle_] { list->closed.push_back(handle); });
}

geometry::Size<geometry::DevicePixels> TestWindow::drawable_size() const {
  return params_.bounds.size.to_device_pixels(scale_factor_);
}

// Changes the bounds silently: unlike simulate_resize and simulate_moved, it calls no handler.
void TestWindow::set_bounds(geometry::Bounds<geometry::Pixels> bounds) {
  params_.bounds = bounds;
  renderer_->update_drawable_size(drawable_size());
}

// The request enters native_requests_ when its turn runs, just before its effect, not when the
// caller asks. Requests logged directly, such as show_window_menu, can therefore appear ahead of a
// resize called earlier in the same turn. The step is a move_only_function because prompt passes a
// closure that owns a sender.
void TestWindow::defer(std::string request, std::move_only_function<void()> step) {
  deferred_.defer([this, request = std::move(request), step = std::move(step)]() mutable {
    native_requests_.push_back(std::move(request));
    step();
  });
}

// Fullscreen wins when both flags are set. Neither zoom nor toggle_fullscreen touches
// params_.bounds, so the same rectangle is reported in each state.
windowing::WindowBounds TestWindow::window_bounds() const {
  if (fullscreen_) return windowing::WindowBounds::fullscreen(params_.bounds);
  if (maximized_) return windowing::WindowBounds::maximized(params_.bounds);
  return windowing::WindowBounds::windowed(params_.bounds);
}

// The text is formatted now, but scale_factor_ is read when the step runs, so a scale change in
// between is respected.
void TestWindow::resize(geometry::Size<geometry::Pixels> size) {
  defer(fmt::format("resize({}, {})", size.width.value, size.height.value),
        [this, size] { simulate_resize(size, scale_factor_); });
}

void TestWindow::set_origin(geometry::Point<geometry::Pixels> origin) {
  defer(fmt::format("set_origin({}, {})", origin.x.value, origin.y.value), [this, origin] { simulate_moved(origin); });
}

void TestWindow::activate() {
  defer("activate", [this] {
    ++activations_;
    take_focus();
  });
}

// Moves this window to the top, deactivates the others and then activates itself. Walking opened
// is sound because simulate_active_status_change defers its handler, so no handler can open or
// close a window during the loop. A window that is already active is raised without a second
// notification.
void TestWindow::take_focus() {
  const auto list = windows_.lock();
  if (list) {
    std::erase(list->stack, this);
    list->stack.insert(list->stack.begin(), this);
    for (TestWindow* other : list->opened) {
      if (other != this && other->active_) other->simulate_active_status_change(false);
    }
  }
  if (!active_) simulate_active_status_change(true);
}

void TestWindow::zoom() {
  defer("zoom", [this] { maximized_ = !maximized_; });
}

void TestWindow::toggle_fullscreen() {
  defer("toggle_fullscreen", [this] { fullscreen_ = !fullscreen_; });
}

// The empty step leaves the log entry as the one effect.
void TestWindow::update_ime_position() {
  defer("update_ime_position", [] {});
}

void TestWindow::show_character_palette() {
  defer("show_character_palette", [this] { ++character_palettes_; });
}

void TestWindow::titlebar_double_click() {
  defer("titlebar_double_click", [this] { ++titlebar_double_clicks_; });
}

// Creates the title bar if the window was built without one. get_title returns an empty string
// both for no title bar and for a bar with no title.
void TestWindow::set_title(std::string_view title) {
  if (!params_.title_bar) params_.title_bar.emplace();
  params_.title_bar->title = xstd::SharedString(title);
}

std::string TestWindow::get_title() const {
  if (!params_.title_bar || !params_.title_bar->title) return {};
  return params_.title_bar->title->to_string();
}

// Client decorations keep the tiling currently in force; a request for anything else gives server
// decorations.
void TestWindow::request_decorations(windowing::WindowDecorations decorations) {
  requested_decorations_ = decorations;
  decorations_ = decorations == windowing::WindowDecorations::Client ? windowing::Decorations::client(decorations_.tiling)
                                                                  : windowing::Decorations::server();
}

void TestWindow::show_window_menu(geometry::Point<geometry::Pixels> position) {
  native_requests_.push_back(fmt::format("show_window_menu({}, {})", position.x.value, position.y.value));
}

void TestWindow::start_window_resize(windowing::ResizeEdge edge) {
  native_requests_.push_back(fmt::format("start_window_resize({})", edge_name(edge)));
}

// scenes_kept_ unset keeps each scene, 0 keeps none, and n keeps the latest n: with 2, the third
// draw drops the first scene. The check for 0 must come first, since an empty vector would match
// that size and erase would run on begin() of nothing. presents_ counts the draw in all three
// cases.
void TestWindow::draw(const scene::Scene& scene) {
  renderer_->draw(scene);
  ++presents_;
  if (scenes_kept_ && *scenes_kept_ == 0) return;
  if (scenes_kept_ && presented_scenes_.size() == *scenes_kept_) presented_scenes_.erase(presented_scenes_.begin());
  presented_scenes_.push_back(scene);
}

// The question is recorded at once, with text and answers copied so they outlive the caller's
// views. With shows_prompts_ off, nullopt is returned and nothing is queued. Otherwise the prompt
// becomes answerable when its turn runs, and one shown while another is open replaces it, dropping
// the earlier sender.
std::optional<future::OneshotReceiver<std::size_t>> TestWindow::prompt(windowing::PromptLevel level,
                                                                      std::string_view message,
                                                                      std::optional<std::string_view> detail,
                                                                      std::span<const windowing::PromptButton> answers) {
  asked_prompts_.push_back({level, std::string(message), detail ? std::optional<std::string>(*detail) : std::nullopt,
                            std::vector(answers.begin(), answers.end())});
  if (!shows_prompts_) return std::nullopt;
  auto [sender, receiver] = future::oneshot<std::size_t>();
  // Shown on a later turn; a window gone by then cancels it (the sender goes).
  defer("prompt", [this, sender = std::move(sender)]() mutable { open_prompt_.emplace(std::move(sender)); });
  // receiver is a structured binding, which a return statement does not move implicitly, so the
  // move is spelled out.
  return std::move(receiver);
}

// Clears open_prompt_ before sending, so a second answer to the same prompt finds nothing and
// returns false. False also comes back before the prompt's turn has run.
bool TestWindow::answer_prompt(std::size_t index) {
  if (!open_prompt_) return false;
  future::OneshotSender<std::size_t> sender = *std::exchange(open_prompt_, std::nullopt);
  return std::move(sender).send(index);
}

void TestWindow::simulate_close() {
  // Closing happens once; the callback goes with it.
  if (auto close = close_.take()) close();
}

void TestWindow::simulate_request_frame(bool force) { request_frame_.call(force); }

// Bounds, scale and renderer are updated before the handler runs, so a handler that queries the
// window sees the new size.
void TestWindow::simulate_resize(geometry::Size<geometry::Pixels> size, float scale_factor) {
  params_.bounds.size = size;
  scale_factor_ = scale_factor;
  renderer_->update_drawable_size(drawable_size());
  resize_.call(size, scale_factor);
}

void TestWindow::simulate_moved(geometry::Point<geometry::Pixels> origin) {
  params_.bounds.origin = origin;
  moved_.call();
}

void TestWindow::simulate_appearance_change(windowing::WindowAppearance appearance) {
  appearance_ = appearance;
  appearance_changed_.call();
}

// active_ changes immediately while the handler waits for a later turn. The value is captured, so
// two quick changes report their own values even though active_ has moved on. Hover changes, by
// contrast, call their handler straight away.
void TestWindow::simulate_active_status_change(bool active) {
  active_ = active;
  deferred_.defer([this, active] { active_status_change_.call(active); });
}

void TestWindow::simulate_hover_status_change(bool hovered) {
  hovered_ = hovered;
  hover_status_change_.call(hovered);
}

// With no handler registered, the input counts as neither propagated nor default-prevented.
platform::DispatchEventResult TestWindow::simulate_input(platform::PlatformInput input) {
  return input_.call(std::move(input)).value_or(platform::DispatchEventResult{.propagate = false,
                                                                              .default_prevented = false});
}

// A window without a handler agrees to close.
bool TestWindow::simulate_should_close() { return should_close_.call().value_or(true); }

// Flattens two levels of optional: no handler and a handler that finds no control area both give
// nullopt.
std::optional<windowing::WindowControlArea> TestWindow::simulate_hit_test_window_control() {
  return hit_test_window_control_.call().value_or(std::nullopt);
}

void TestWindow::simulate_move_tab_to_new_window() { move_tab_to_new_window_.call(); }
void TestWindow::simulate_merge_all_windows() { merge_all_windows_.call(); }
void TestWindow::simulate_select_next_tab() { select_next_tab_.call(); }
void TestWindow::simulate_select_previous_tab() { select_previous_tab_.call(); }

void TestWindow::simulate_toggle_tab_bar(bool visible) {
  tab_bar_visible_ = visible;
  toggle_tab_bar_.call();
}

// Stores the flag even without a ticker, because run_frame_ticker reads it later to decide whether
// to start.
void TestWindow::simulate_visibility(bool visible) {
  visible_ = visible;
  if (!ticker_) return;
  if (visible) {
    ticker_->start();
  } else {
    ticker_->stop();
  }
}

xstd::Result<void> TestWindow::map_window() {
  native_requests_.emplace_back("map_window");
  simulate_visibility(true);
  return {};
}

// Gives up active status but stays in the stack and passes focus to no other window.
void TestWindow::hide() {
  native_requests_.emplace_back("hide");
  simulate_visibility(false);
  if (active_) simulate_active_status_change(false);
}

void TestWindow::run_frame_ticker(std::shared_ptr<executor::PlatformDispatcher> dispatcher,
                                  std::chrono::nanoseconds period) {
  // The display's tick never forces a frame.
  ticker_ = std::make_unique<platform::FrameTicker>(std::move(dispatcher), period,
                                                    [this] { simulate_request_frame(false); });
  // For a hidden window the ticker is created but stays idle until simulate_visibility(true), for
  // instance through map_window.
  if (visible_) ticker_->start();
}

}  // namespace zuda::testing
