#pragma once

// Window: one open window of the application: its native window, its root
// view, what it read during its last draw, its focus and its pending input.
// The window manager (AppManager) owns every Window; code reaches one only
// inside AppManager::update_window (or WeakApp::update_window) through its
// handle, so a closed window is reported instead of touched.
//
// Lifecycle: created by AppManager::new_window (root view built, first frame
// drawn, then stored); Window::remove marks it, and the next window flush
// takes it out, tells the window-closed observers and destroys it. Closing
// the native window marks it the same way.
//
// Drawing: draw() lays out, prepaints and paints the root view into the
// next frame, then the deferred draws (lower priorities first, equal ones in
// the order they were deferred), then one overlay: the prompt, else the
// application's drag, else the last tooltip asked for that still wants to
// show. It hit-tests the mouse against the new hitboxes, swaps the frame in
// as the rendered frame and clears the new next frame, so what is recorded
// between two draws (an element state asked for by an input handler) goes
// into the following draw. Then it reports a change of the focus path to
// the focus listeners, records every entity the draw read in the App
// (notifying one later marks the window dirty, WindowInvalidator) and, in
// the active window, sets the cursor. The invalidator's DrawPhase tells
// which stage is running: Prepaint (layout included), Paint, Focus (the
// swap and the focus listeners), None outside a draw.
//
// Frames: elements describe themselves to the next frame while it is built
// (dispatch nodes, key contexts, focus handles, listeners, tab stops); input,
// focus queries and tab navigation read the rendered frame.
//
// Input: dispatch_event is the entry of every platform event, dispatched
// against the rendered frame. It records the time, the pointer and the
// modifiers, turns file drags from other applications into mouse events
// (and the application's Drag), then takes the key path or the mouse path.
//
// Keyboard: a window marked dirty draws first. A key-down goes to the
// application's keystroke interceptors, then is resolved through the keymap
// along the focused node's dispatch path; releasing a lone modifier that
// was pressed and let go with no key between is the keystroke "shift",
// "control", "alt", "platform" or "function". The first keystrokes of a
// longer binding are held as PendingInput, under the focus they were typed
// in, for one second, and reported as handled; then they are replayed
// (through the bindings of their longest bound prefixes, else as plain
// key-down events whose character is typed into the input handler). A
// sequence never continues under another focus; focusing an element or
// opening the application menu drops it (AppManager's will-open handler). A
// completed binding's action is dispatched on the focused node, and the
// first that handles it ends the dispatch; a keystroke that no action
// handles goes to the key listeners on the path, capture (root first) then
// bubble, then (a modifier change) to the modifiers-changed listeners from
// the focused node up. Keystroke observers see each key-down that ends
// handled or unstopped, with the action it triggered.
//
// Pointer: mouse events go to the mouse listeners the rendered frame
// registered, capture in registration order, then bubble in reverse, until
// one stops propagation. When the hitboxes under the pointer change, the
// active window's cursor is chosen again (the same rule as after a draw).
//
// Actions: dispatch_action_on_node runs the application's own listeners for
// the action's type in the capture phase, then the node listeners along the
// path, capture from the root then bubble back up; the first bubble listener
// handles the action (propagation stops before it is called). An action no
// node handles goes to the application's listeners, which then handle it.
// Each key event and each action dispatched here is a dispatch of its own
// (App::begin_dispatch): listeners stop it with App::stop_propagation, and a
// dispatch a listener starts leaves the one that called it as it was. The
// actions of a keystroke's bindings are part of the key dispatch.
//
// Layout: elements ask the window for layout nodes while they request
// layout, the phase machine asks it to solve a root, and prepaint reads
// bounds, moved by the current element offset (layout/layout_engine.h has
// the engine's rules). The window supplies the rem size (the innermost
// with_rem_size, else its own) and its scale factor. While a root is solved
// the engine is out of the window, so the measure closures of measured
// leaves can take the window; asking it for layout meanwhile stops the
// program. The element offset and the rem size are scoped: each with_*
// pushes, runs its closure and pops, so both stacks are empty between draws.
//
// Painting: elements put pixels into the next frame's scene only through
// the paint operations (paint_quad, paint_shadows, paint_underline,
// paint_strikethrough, paint_glyph, paint_emoji). Each takes logical pixels
// in window coordinates, scales them by the scale factor, clips them by the
// current content mask and fades their colours by the element opacity
// (clamped to 0..1). Content masks, layers, the element opacity and the text
// style are scoped like the element offset: with_content_mask,
// paint_layer, with_element_opacity and with_text_style push, run their
// closure and pop. A hitbox keeps the mask it was inserted under.
//
// Element state: an element is known across frames by its UniqueElementId,
// the ids on the element-id stack down to its own (with_unique_element_id
// pushes one for code no element stands for). What it keeps from one frame
// to the next lives in the frames, keyed by that id and the state's type:
// with_element_state takes last frame's value out and keeps the new one in
// the next frame, and a state no request (or reused range) touched during a
// whole draw is dropped with the frame. State entities are element states
// too.
//
// Reuse: the lists a frame records are append-only; marks taken around an
// element (prepaint_index, paint_index) bound its records, and the next
// frame can replay them from the rendered frame instead of asking the
// element again (reuse_prepaint, reuse_paint). Replayed element-state keys
// carry the states of everything inside the range over. transact undoes the
// prepaint records of a closure that fails.
//
// Index:
//   - PendingInput, DispatchEventResult, QuadParams
//   - Window: creation / identity / drawing and invalidation / the frame
//     being built / layout / element offset and rem size / content masks,
//     hitboxes and layers / element opacity / text / paint operations /
//     stacks of the element walk / element identity and state / views
//     being rendered / output reuse and rollback / focus / input / mouse
//     listeners, cursors and window controls / tooltips / actions / prompts
//     / removal
//   - the templates of element identity and state

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "color/hsla.h"
#include "geometry/available_space.h"
#include "geometry/bounds.h"
#include "geometry/corners.h"
#include "geometry/edges.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "geometry/size.h"

#include "xstd/badge.h"
#include "xstd/error.h"
#include "xstd/type_id.h"
#include "geometry/length.h"
#include "zuda/action/action.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/asset/asset.h"
#include "zuda/dispatch/dispatch_tree.h"
#include "zuda/dispatch/keystroke_event.h"
#include "zuda/dispatch/listener.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element_id.h"
#include "zuda/element/unique_element_id.h"
#include "zuda/element/window_stacks.h"
#include "zuda/element/any_view.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/entity/entity_id.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/focus/focus_id.h"
#include "zuda/focus/window_focus_event.h"
#include "zuda/font/font_id.h"
#include "zuda/Forward.h"
#include "zuda/future/oneshot.h"
#include "zuda/future/task.h"
#include "zuda/gplyph/glyph_id.h"
#include "zuda/image/any_image_cache.h"
#include "zuda/image/render_image.h"
#include "zuda/hitbox/hitbox.h"
#include "zuda/keyboard/key_event.h"
#include "zuda/keyboard/keystroke.h"
#include "zuda/keymap/key_context.h"
#include "zuda/layout/layout_engine.h"
#include "zuda/layout/layout_id.h"
#include "zuda/platform/platform_atlas.h"
#include "zuda/platform/platform_window.h"
#include "zuda/windowing/prompt_button.h"
#include "zuda/prompt/prompt_handle.h"
#include "zuda/scene/fill.h"
#include "zuda/scene/transformation.h"
#include "zuda/style/box_shadow.h"
#include "zuda/subscription/subscriber_set.h"
#include "zuda/subscription/subscription.h"
#include "zuda/style/style.h"
#include "zuda/style/text_decoration.h"
#include "zuda/style/text_style.h"
#include "zuda/text_system/window_text_system.h"
#include "zuda/util/any_ref.h"
#include "zuda/util/borrow_cell.h"
#include "zuda/util/small_vec.h"
#include "zuda/window/element_state_key.h"
#include "zuda/window/frame.h"
#include "zuda/window/image_tiles.h"
#include "zuda/window/weak_window.h"
#include "zuda/windowing/window_appearance.h"
#include "zuda/windowing/window_bounds.h"
#include "zuda/windowing/window_id.h"
#include "zuda/app/window_invalidator.h"

namespace zuda::prompt {
class PromptBuilder;  // prompt_builder.h
}

namespace zuda::window {

class WindowBuilder;

// The keystrokes typed so far of a binding that needs more of them, the
// focus they were typed under, and the timer that replays them when nothing
// follows. Dropping it cancels the timer.
struct PendingInput {
  dispatch::PendingKeystrokes keystrokes;
  std::optional<focus::FocusId> focus;
  std::optional<future::Task<void>> timer;
};

// How long after input an active window presents its last frame again at
// every frame request.
inline constexpr std::chrono::seconds kPresentAfterInput{1};

// How long the first keystrokes of a longer binding wait for the rest.
inline constexpr std::chrono::seconds kPendingInputTimeout{1};

// What dispatch_event tells the native side.
using DispatchEventResult = platform::DispatchEventResult;

// What paint_quad draws: a box with a fill, rounded corners and a border.
struct QuadParams {
  geometry::Bounds<geometry::Pixels> bounds{};
  geometry::Corners<geometry::Pixels> corner_radii{};
  scene::Fill background{};
  geometry::Edges<geometry::Pixels> border_widths{};
  color::Hsla border_color{};
  style::BorderStyle border_style = style::BorderStyle::Solid;
};

class Window {
 public:
  using NextFrameCallback = std::move_only_function<void(Window&, app::App&)>;

  // Opens the native window and registers its callbacks; the root view is
  // built and the first frame drawn by AppManager::new_window.
  static xstd::Result<std::unique_ptr<Window>> create(windowing::AnyWindowHandle handle, const WindowBuilder& builder,
                                                      app::App& app);

  // For create only.
  Window(xstd::Badge<Window>, windowing::AnyWindowHandle handle, std::unique_ptr<platform::PlatformWindow> platform_window,
         std::shared_ptr<dispatch::DispatchTree::KeymapCell> keymap);

  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // ---- Identity ----
  windowing::AnyWindowHandle handle() const { return handle_; }
  // The display showing the window, if any.
  std::optional<display::DisplayId> display_id() const { return display_id_; }
  windowing::WindowId window_id() const { return handle_.id; }
  platform::PlatformWindow& platform_window() { return *platform_window_; }
  const platform::PlatformWindow& platform_window() const { return *platform_window_; }

  const std::optional<element::AnyView>& root_view() const { return root_view_; }
  void set_root_view(element::AnyView view) { root_view_ = std::move(view); }
  // The way back to this window for work that outlives the current update.
  WeakWindow downgrade(const app::App& app) const;

  // ---- Drawing and invalidation ----
  // Draws a new frame of the root view (above: Drawing) and clears the
  // element arena. The frame waits to be presented (needs_present) until the
  // next frame request. Stops the program without a root view.
  void draw(app::App& app);
  // Whether the draw under way rebuilds `view` (it, or a view it draws, was notified).
  bool is_view_dirty(entity::EntityId view) const { return dirty_views_.contains(view); }
  // The rendered frame's hitboxes under the pointer, as the last draw found them.
  const hitbox::MouseHitTest& mouse_hit_test() const { return mouse_hit_test_; }
  // The tooltip the last draw showed, if any.
  const std::optional<tooltip::TooltipBounds>& shown_tooltip_bounds() const { return shown_tooltip_bounds_; }
  // The last drawn frame has not been handed to the platform window yet.
  bool needs_present() const { return frame_state_->needs_present; }
  // Whether the window is the active one, as the platform last reported.
  bool active() const { return frame_state_->active; }
  // Runs `callback(Window&, App&)` once, at the start of the next frame
  // request; asks for no frame by itself.
  void on_next_frame(NextFrameCallback callback);
  // Takes the platform window's size and display, refreshes, then calls
  // the bounds observers.
  void bounds_changed(app::App& app);
  // Takes the platform's current appearance and calls the appearance
  // observers; it does not refresh.
  void appearance_changed(app::App& app);
  windowing::WindowAppearance appearance() const { return appearance_; }
  // Marks the window for a full redraw, unless it is drawing.
  void refresh();
  // The same, whatever the window is doing (a refresh of every window).
  void mark_for_refresh();
  // The next draw rebuilds every view.
  bool refreshing() const { return refreshing_; }
  // A cached view that renders again switches it on for what it draws, so
  // the cached views inside render again too, and puts it back after.
  void set_refreshing(bool refreshing) { refreshing_ = refreshing; }
  const app::WindowInvalidator& invalidator() const { return invalidator_; }
  app::WindowInvalidator& invalidator() { return invalidator_; }
  // Notifies the view being rendered at the next frame request, so an
  // animating view draws again. Stops the program outside a view's render.
  void request_animation_frame();

  // ---- Observers of the window's own events ----
  // `observer(Window&, App&)` returns whether it stays. Each is called from
  // the next change on (it is active at once) until its subscription is
  // dropped: bounds (size, position or display), appearance, activation
  // (after the new state is recorded).
  using WindowObserver = std::move_only_function<bool(Window&, app::App&)>;
  subscription::Subscription on_bounds_change(WindowObserver observer);
  subscription::Subscription on_window_appearance_change(WindowObserver observer);
  subscription::Subscription on_window_activation(WindowObserver observer);

  // ---- Frames ----
  // The last completed draw: what input and focus questions are answered from.
  const Frame& rendered_frame() const { return rendered_frame_; }
  // The frame being drawn.
  Frame& next_frame() { return next_frame_; }
  const Frame& next_frame() const { return next_frame_; }

  // ---- The frame being built (elements, while they prepaint and paint) ----
  // Each acts on the active node of the next frame's dispatch tree and stops
  // the program when there is none.
  void set_key_context(keymap::KeyContext context);
  // Binds `handle` to the active node; the next frame keeps the focus when
  // it is the focused handle.
  void set_focus_handle(const focus::FocusHandle& handle);
  void on_action(xstd::TypeId action_type, dispatch::ActionListener listener);
  // Listens on the next frame's root node instead, the one key input goes to
  // while nothing is focused; callable from a view's render on.
  void on_root_action(xstd::TypeId action_type, dispatch::ActionListener listener);
  void on_key_event(dispatch::KeyListener listener);
  void on_modifiers_changed(dispatch::ModifiersChangedListener listener);

  // ---- Layout ----
  float scale_factor() const { return platform_window_->scale_factor(); }
  // A node for `style` over `children`, in order (a leaf for none).
  layout::LayoutId request_layout(const style::Style& style, std::span<const layout::LayoutId> children,
                                  app::App& app);
  layout::LayoutId request_layout(const style::Style& style, std::optional<layout::LayoutId> child, app::App& app);
  // A leaf whose content size `measure` answers, in logical pixels.
  layout::LayoutId request_measured_layout(const style::Style& style, layout::MeasureFunction measure);
  // Solves the layout under `root` for the available space.
  void compute_layout(layout::LayoutId root, geometry::Size<geometry::AvailableSpace> available_space, app::App& app);
  // The node's bounds in window coordinates: moved by the current element offset.
  geometry::Bounds<geometry::Pixels> layout_bounds(layout::LayoutId id);
  // Asks the scroll containers of the next prepaint to reveal `bounds`; a
  // later request replaces it. The draw drops it when it starts.
  void request_autoscroll(geometry::Bounds<geometry::Pixels> bounds) { requested_autoscroll_ = bounds; }
  const std::optional<geometry::Bounds<geometry::Pixels>>& requested_autoscroll() const { return requested_autoscroll_; }
  // For the scroll container that reveals it.
  std::optional<geometry::Bounds<geometry::Pixels>> take_autoscroll() { return std::exchange(requested_autoscroll_, {}); }

  // ---- Element offset and rem size ----
  // Where layout bounds are moved to: the innermost offset pushed, else (0, 0).
  geometry::Point<geometry::Pixels> element_offset() const {
    return element_offset_stack_.empty() ? geometry::Point<geometry::Pixels>{} : element_offset_stack_.back();
  }
  // Runs `f()` with the element offset moved by `offset`; a zero offset pushes nothing.
  template <typename F>
  decltype(auto) with_element_offset(geometry::Point<geometry::Pixels> offset, F&& f) {
    if (offset.x.value == 0.0f && offset.y.value == 0.0f) return std::invoke(std::forward<F>(f));
    const geometry::Point<geometry::Pixels> current = element_offset();
    return with_absolute_element_offset({current.x + offset.x, current.y + offset.y}, std::forward<F>(f));
  }
  // Runs `f()` with the element offset set to `offset`, whatever it was.
  template <typename F>
  decltype(auto) with_absolute_element_offset(geometry::Point<geometry::Pixels> offset, F&& f) {
    push_absolute_element_offset(offset);
    const ScopeExit pop{[this] { pop_element_offset(); }};
    return std::invoke(std::forward<F>(f));
  }
  // For scopes that cannot be one closure (an element's prepaint_at); every
  // push is matched by a pop.
  void push_absolute_element_offset(geometry::Point<geometry::Pixels> offset) {
    element_offset_stack_.push_back(offset);
  }
  void pop_element_offset() {
    if (!element_offset_stack_.empty()) element_offset_stack_.pop_back();
  }

  // What 1 rem is here: the innermost with_rem_size, else the window's own.
  geometry::Pixels rem_size() const {
    return rem_size_override_stack_.empty() ? rem_size_ : rem_size_override_stack_.back();
  }
  geometry::Pixels root_rem_size() const { return rem_size_; }
  void set_rem_size(geometry::Pixels rem_size) { rem_size_ = rem_size; }
  // Runs `f()` with 1 rem = `rem_size` when given, else as it is.
  template <typename F>
  decltype(auto) with_rem_size(std::optional<geometry::Pixels> rem_size, F&& f) {
    if (!rem_size) return std::invoke(std::forward<F>(f));
    rem_size_override_stack_.push_back(*rem_size);
    const ScopeExit pop{[this] { rem_size_override_stack_.pop_back(); }};
    return std::invoke(std::forward<F>(f));
  }

  // ---- Content masks, hitboxes and layers ----
  // The size of the window's content area.
  geometry::Size<geometry::Pixels> viewport_size() const { return viewport_size_; }
  // `fraction` of the viewport's width (height), in pixels.
  geometry::Length vw(float fraction) const { return viewport_size_.width * fraction; }
  geometry::Length vh(float fraction) const { return viewport_size_.height * fraction; }
  // What may be drawn into here: the innermost mask pushed, else the whole viewport.
  hitbox::ContentMask content_mask() const {
    if (!content_mask_stack_.empty()) return content_mask_stack_.back();
    return hitbox::ContentMask{{{}, viewport_size_}};
  }
  // Runs `f()` clipped by `mask` as well (nothing changes without one).
  template <typename F>
  decltype(auto) with_content_mask(std::optional<hitbox::ContentMask> mask, F&& f) {
    if (!mask) return std::invoke(std::forward<F>(f));
    content_mask_stack_.push_back(mask->intersect(content_mask()));
    const ScopeExit pop{[this] { content_mask_stack_.pop_back(); }};
    return std::invoke(std::forward<F>(f));
  }
  // Registers a hitbox in the next frame under the current content mask and
  // returns it; its id is the next value of the window's counter.
  hitbox::Hitbox insert_hitbox(const geometry::Bounds<geometry::Pixels>& bounds, hitbox::HitboxBehavior behavior);
  // Runs `f()` inside a scene layer over `bounds` clipped by the content
  // mask: everything painted inside shares one draw order. Nothing visible
  // of the bounds, no layer; `f` runs all the same.
  template <typename F>
  decltype(auto) paint_layer(const geometry::Bounds<geometry::Pixels>& bounds, F&& f) {
    const bool opened = push_layer(bounds);
    const ScopeExit close{[this, opened] {
      if (opened) next_frame_.scene.end_layer();
    }};
    return std::invoke(std::forward<F>(f));
  }

  // ---- Element opacity ----
  // The factor painted colours are faded by: the product of the opacities
  // of the elements being painted, 1 outside them.
  float element_opacity() const { return element_opacity_; }
  // Runs `f()` with the element opacity multiplied by `opacity`, when given.
  template <typename F>
  decltype(auto) with_element_opacity(std::optional<float> opacity, F&& f) {
    if (!opacity) return std::invoke(std::forward<F>(f));
    const float outer = std::exchange(element_opacity_, element_opacity_ * *opacity);
    const ScopeExit restore{[this, outer] { element_opacity_ = outer; }};
    return std::invoke(std::forward<F>(f));
  }

  // ---- Image caches (zuda/image/any_image_cache.h) ----
  // The custom image cache in force: the innermost pushed, else none.
  const image::AnyImageCache* image_cache() const {
    return image_cache_stack_.empty() ? nullptr : &image_cache_stack_.back();
  }
  // Runs `f()` with `cache` as the current image cache, when given.
  template <typename F>
  decltype(auto) with_image_cache(std::optional<image::AnyImageCache> cache, F&& f) {
    if (!cache) return std::invoke(std::forward<F>(f));
    image_cache_stack_.push_back(std::move(*cache));
    const ScopeExit pop{[this] { image_cache_stack_.pop_back(); }};
    return std::invoke(std::forward<F>(f));
  }

  // ---- Text ----
  // The default text style refined by every refinement pushed, outermost first.
  style::TextStyle text_style() const;
  // Runs `f()` with `refinement` pushed on the text-style stack, when given.
  template <typename F>
  decltype(auto) with_text_style(std::optional<style::TextStyleRefinement> refinement, F&& f) {
    if (!refinement) return std::invoke(std::forward<F>(f));
    text_style_stack_.push_back(std::move(*refinement));
    const ScopeExit pop{[this] { text_style_stack_.pop_back(); }};
    return std::invoke(std::forward<F>(f));
  }
  std::span<const style::TextStyleRefinement> text_style_stack() const { return text_style_stack_; }
  // The line height of the text style in force, in whole pixels at the current rem size.
  geometry::Pixels line_height() const;
  // This window's text services (a new shared reference).
  std::shared_ptr<text_system::WindowTextSystem> text_system() const { return text_system_; }
  const std::shared_ptr<platform::PlatformAtlas>& sprite_atlas() const { return sprite_atlas_; }

  // ---- Paint operations (window coordinates, logical pixels) ----
  void paint_quad(const QuadParams& quad);
  // One shadow each, the last of the list first.
  void paint_shadows(const geometry::Bounds<geometry::Pixels>& bounds,
                     const geometry::Corners<geometry::Pixels>& corner_radii, std::span<const style::BoxShadow> shadows);
  // A wavy underline takes three times its thickness in height.
  void paint_underline(geometry::Point<geometry::Pixels> origin, geometry::Pixels width,
                       const style::UnderlineStyle& style);
  void paint_strikethrough(geometry::Point<geometry::Pixels> origin, geometry::Pixels width,
                           const style::StrikethroughStyle& style);
  // A glyph whose origin is on the baseline, placed to a quarter of a device
  // pixel; rasterised into the atlas the first time. A glyph with an empty
  // raster (a space) paints nothing. Fails with the text system's or the atlas's error.
  xstd::Result<void> paint_glyph(geometry::Point<geometry::Pixels> origin, font::FontId font_id,
                                 gplyph::GlyphId glyph_id, geometry::Pixels font_size, color::Hsla color);
  // A colour glyph on whole device pixels, faded by the unclamped element opacity.
  xstd::Result<void> paint_emoji(geometry::Point<geometry::Pixels> origin, font::FontId font_id,
                                 gplyph::GlyphId glyph_id, geometry::Pixels font_size);
  // Postpones `element` until the whole tree is drawn, then lays it out and
  // paints it at `absolute_offset` (lower priorities first). Needs an active
  // dispatch node and a view being rendered; stops the program otherwise.
  // An SVG icon from the asset manager, rasterised at twice the device size
  // and drawn centred in `bounds` as a mask in `color`. Fails, painting
  // nothing, when no asset has that path, and with the renderer's or the
  // atlas's error.
  xstd::Result<void> paint_svg(const geometry::Bounds<geometry::Pixels>& bounds, xstd::SharedString path,
                               scene::Transformation transformation, color::Hsla color, app::App& app);
  // One frame of a decoded image over `bounds` (origin floored, size ceiled
  // in device pixels). A frame index past the image's frames stops the program.
  xstd::Result<void> paint_image(const geometry::Bounds<geometry::Pixels>& bounds,
                                 const geometry::Corners<geometry::Pixels>& corner_radii,
                                 const image::RenderImage& image, std::size_t frame_index, bool grayscale);

  // The output of asset A for `source` when its load has finished, else none
  // (zuda/window/use_asset.h defines it). The call that starts the load has
  // the view being drawn notified when it ends, so it draws again.
  template <asset::AssetType A>
  std::optional<typename A::Output> use_asset(const typename A::Source& source, app::App& app);

  void defer_draw(element::AnyElement element, geometry::Point<geometry::Pixels> absolute_offset,
                  std::size_t priority);

  // ---- Stacks of the element walk ----
  element::ElementIdStack& element_id_stack() { return element_id_stack_; }
  element::RenderedViewStack& rendered_view_stack() { return rendered_view_stack_; }

  // ---- Element identity and state ----
  // Runs `f(const UniqueElementId&, Window&)` with `id` pushed on the
  // element-id stack: the unique id is the whole stack, `id` last. For code
  // that needs an identity no element carries; `f` must leave the stack as
  // it found it.
  template <typename F>
  decltype(auto) with_unique_element_id(element::ElementId id, F&& f);

  // Runs `f(std::optional<S> previous, Window&) -> std::pair<R, S>` and keeps
  // the S it returns for the element `id`; returns the R. `previous` is what
  // the last request for (`id`, S) kept, in this frame or the rendered one,
  // else none. While `f` runs the state is in neither frame: a nested
  // request for the same key starts from none, and the outer one's state
  // replaces what it kept.
  template <typename S, typename F>
  auto with_element_state(const element::UniqueElementId& id, F&& f);

  // with_element_state for an element that may have no id:
  // `f(std::optional<std::optional<S>>, Window&) -> std::pair<R, std::optional<S>>`.
  // Without an id `f` sees the outer none and nothing is kept; with one it
  // must return a state.
  template <typename S, typename F>
  auto with_optional_element_state(const element::UniqueElementId* id, F&& f);

  // An entity kept as the element state of `id` under the current view:
  // made by `build(Context<T>&) -> T` the first time, the same entity in
  // every later frame that asks for it, a new one after a frame that did
  // not. Notifying it notifies the view that was rendering when it was
  // made. Stops the program when no view is rendering.
  template <typename T, typename Build>
  entity::Entity<T> on_new_unique_element_state_entity(element::ElementId id, app::App& app, Build&& build);
  // The same, made from `initial`.
  template <typename T>
  entity::Entity<T> new_unique_element_state_entity(element::ElementId id, T initial, app::App& app);

  // ---- Views being rendered ----
  // Runs `f(Window&)` with `view` as the current view.
  template <typename F>
  decltype(auto) with_rendered_view(entity::EntityId view, F&& f) {
    return rendered_view_stack_.with_view(view, [&]() -> decltype(auto) { return std::invoke(std::forward<F>(f), *this); });
  }
  // The innermost view being rendered; stops the program when there is none.
  entity::EntityId current_view() const;
  // The root view as an entity of V, when it is one.
  template <typename V>
  std::optional<entity::Entity<V>> root() const {
    if (!root_view_) return std::nullopt;
    return root_view_->entity().downcast<V>();
  }
  // The root view as the application's window root R; any other root stops
  // the program.
  template <typename R>
  entity::Entity<R> window_root_entity() const {
    std::optional<entity::Entity<R>> root = this->root<R>();
    if (!root) root_not_window_root();
    return *std::move(root);
  }

  // ---- Output reuse and rollback (frame.h: marks) ----
  // Where the next frame's prepaint (paint) lists stand now.
  PrepaintMark prepaint_index() const;
  PaintMark paint_index() const;
  // Replays what the rendered frame recorded in `range` into the next frame.
  // Hitboxes keep their ids, keys and cursor requests are copied, tooltip
  // requests, input handlers and mouse listeners move (leaving empty entries
  // behind), dispatch nodes are copied under the active node (with the focus
  // when it is among them), deferred draws come back without their element,
  // tab stops and scene operations are replayed (with fresh draw orders).
  // A range that is not within the rendered frame stops the program.
  void reuse_prepaint(const PrepaintRange& range);
  void reuse_paint(const PaintRange& range);
  // Runs `f(Window&)`, which returns a result (std::expected or alike);
  // when it is an error, the hitboxes, tooltip requests, deferred draws,
  // dispatch nodes, element-state keys and line layouts `f` recorded are
  // removed again. Scene operations, listeners, element states and the
  // focus stay. Returns f's result.
  template <typename F>
  auto transact(F&& f) {
    const PrepaintMark mark = prepaint_index();
    auto result = std::invoke(std::forward<F>(f), *this);
    if (!result) truncate_prepaint(mark);
    return result;
  }

  // ---- Focus ----
  // Focuses `handle` when focusing is enabled and it is not focused already;
  // the half-typed key sequence is dropped and the window redraws.
  void focus(const focus::FocusHandle& handle);
  // Clears the focus when focusing is enabled, and redraws. Pending input stays.
  void blur();
  std::optional<focus::FocusId> focused() const { return focused_; }
  // The focused id while a handle of it is still alive, else nothing.
  std::optional<focus::FocusId> live_focus(const app::App& app) const;
  bool is_focused(focus::FocusId id) const { return focused_ == id; }
  bool focus_enabled() const { return focus_enabled_; }
  void set_focus_enabled(bool enabled) { focus_enabled_ = enabled; }
  // Tab and Shift-Tab: the tab stop after (before) the focused one in the
  // rendered frame, wrapping around; nothing when there is none.
  void focus_next();
  void focus_prev();
  // The key contexts along the focused node's dispatch path, root first.
  std::vector<keymap::KeyContext> context_stack() const;
  // Called after each draw whose focus path, or the window's activity,
  // changed (an inactive window reports an empty path); a listener stays
  // while it returns true and its subscription lives. Active at once.
  using FocusListener = std::move_only_function<bool(const focus::WindowFocusEvent&, Window&, app::App&)>;
  subscription::Subscription on_focus(FocusListener listener);
  // The same, after a draw in which the focus left every element; called
  // before the focus listeners.
  using FocusLostListener = std::move_only_function<bool(Window&, app::App&)>;
  subscription::Subscription on_focus_lost(FocusLostListener listener);

  // ---- Pointer and keyboard state ----
  // As the platform window reported them at creation, then as input moves them.
  geometry::Point<geometry::Pixels> mouse_position() const { return mouse_position_; }
  keyboard::Modifiers modifiers() const { return modifiers_; }
  bool capslock() const { return capslock_; }
  // The last input was a key down, a key up or a change of the modifiers
  // (focus rings show for keyboard users).
  bool last_input_keyboard() const { return last_input_keyboard_; }

  // ---- Input (above: Input, Keyboard, Pointer) ----
  DispatchEventResult dispatch_event(platform::PlatformInput event, app::App& app);
  // Handles each replay on the focused node: its bindings' actions, else a
  // plain key-down event whose character, when nothing stopped it, is typed
  // into the platform window's input handler.
  void replay_pending_input(dispatch::Replays replays, app::App& app);
  std::optional<PendingInput>& pending_input() { return pending_input_; }
  // Marks the event being dispatched as handled by default.
  void prevent_default() { default_prevented_ = true; }
  bool default_prevented() const { return default_prevented_; }
  // `observer(const KeystrokeEvent&, Window&, App&)` sees every key-down
  // this window dispatched that a binding's action handled or nothing
  // stopped, with that action. Active at once, until its subscription goes.
  using KeystrokeObserver = std::move_only_function<void(const dispatch::KeystrokeEvent&, Window&, app::App&)>;
  subscription::Subscription observe_keystrokes(KeystrokeObserver observer);
  // `observer(Window&, App&)` runs after each key-down and each timed-out
  // sequence, when the pending input may have changed; it stays while it
  // returns true and its subscription lives. Active at once.
  using PendingInputObserver = std::move_only_function<bool(Window&, app::App&)>;
  subscription::Subscription observe_pending_input(PendingInputObserver observer);
  // While painting: registers the text input handler of the element that
  // holds `handle`, when `handle` is focused here (else it is dropped). The
  // last one registered in a frame receives the input method's calls.
  void handle_input(const focus::FocusHandle& handle, std::unique_ptr<input::InputHandler> handler,
                    const app::App& app);

  // ---- Mouse listeners, cursors and window controls (the frame being built) ----
  // `listener(const E&, DispatchPhase, Window&, App&)` receives every E of
  // the next frame's mouse events, once per phase: capture in registration
  // order, bubble in reverse. It decides by the phase itself.
  template <typename E, typename F>
  void on_mouse_event(F listener) {
    on_any_mouse_event(dispatch::typed_listener<E>(std::move(listener)));
  }
  // The untyped form: every mouse event, as an AnyRef.
  void on_any_mouse_event(dispatch::MouseListener listener);
  // Shows `style` while `hitbox` is hovered (the last hovered request wins).
  void set_cursor_style(style::CursorStyle style, const hitbox::Hitbox& hitbox);
  // Shows `style` anywhere in the window, over every hitbox request (the
  // last window-wide request wins).
  void set_window_cursor_style(style::CursorStyle style);
  // Records that `hitbox` is the title bar's drag area or one of its buttons.
  void insert_window_control_hitbox(windowing::WindowControlArea area, const hitbox::Hitbox& hitbox);
  // The window control under the pointer: the first recorded whose hitbox
  // the last hit test found (hovered or not); none without one.
  std::optional<windowing::WindowControlArea> hit_test_window_control() const;
  // Asks the window system to move the window with the pointer (a press in
  // the title bar), or to show the window's menu; nothing where it has none.
  void start_window_move() { platform_window_->start_window_move(); }
  void show_window_menu(geometry::Point<geometry::Pixels> position) { platform_window_->show_window_menu(position); }

  // ---- Tooltips ----
  // Files a request for `tooltip` in the next frame under a new id (each
  // request gets its own); the draw shows the last one still visible.
  tooltip::TooltipId request_tooltip(tooltip::AnyTooltip tooltip);

  // ---- Actions ----
  // Dispatches the action along the rendered frame's path to `node` now, as
  // a dispatch of its own.
  void dispatch_action_on_node(dispatch::NodeIndex node, const action::Action& action, app::App& app);
  // Dispatches the action to the focused node when the effect flush reaches it.
  void dispatch_action(action::BoxedAction action, app::App& app);
  // Whether a listener on the focused node's path handles the action.
  bool action_available(const action::Action& action) const;

  // ---- Prompts (zuda/prompt/prompt_handle.h) ----
  // Asks `message` (and `detail`) with one answer per label; the receiver
  // yields the chosen answer's index, or Cancelled when the prompt goes away
  // unanswered. With the application's default prompt builder the platform
  // shows its own prompt when it has one; otherwise the builder's view is
  // shown over the window, in place of an open one (which is dropped
  // unanswered). Prompting while a prompt is being built stops the program.
  future::OneshotReceiver<std::size_t> prompt(windowing::PromptLevel level, std::string_view message,
                                              std::optional<std::string_view> detail,
                                              std::span<const std::string_view> answers, app::App& app);
  // The prompt view shown over the window, if any.
  const prompt::RenderablePromptHandle* pending_prompt() const { return prompt_ ? &*prompt_ : nullptr; }
  // Takes the prompt down when it shows `view` (an answered prompt).
  void dismiss_prompt(entity::EntityId view);

  // ---- The native window ----
  // Where the window is: full screen before maximized, with the native
  // window's current frame.
  windowing::WindowBounds window_bounds() const;
  bool is_fullscreen() const { return platform_window_->is_fullscreen(); }
  // How far the window's own frame reaches outside its content, once the
  // window border set it (none before); floating content keeps that far
  // from the window's edges. Setting it tells the platform window of a change.
  std::optional<geometry::Pixels> client_inset() const { return client_inset_; }
  void set_client_inset(geometry::Pixels inset);
  bool is_maximized() const { return platform_window_->is_maximized(); }
  void activate_window() { platform_window_->activate(); }

  // ---- Removal ----
  // The window stays open and usable until the next window flush.
  void remove() { removed_ = true; }
  bool removed() const { return removed_; }

 private:
  // Runs its closure when the scope ends, also by an exception.
  template <typename F>
  struct ScopeExit {
    F f;
    ~ScopeExit() { f(); }
  };

  // What the frame-request callback reads without entering the
  // application, shared between the window and that callback.
  struct FrameState {
    util::BorrowCell<std::vector<NextFrameCallback>> next_frame_callbacks;
    bool needs_present = false;
    bool active = false;
    // The dispatcher's clock, so tests run on virtual time.
    std::chrono::steady_clock::time_point last_input_at{};
  };

  void register_platform_callbacks(app::App& app);
  // The body of the activation callback.
  void active_status_changed(bool active, app::App& app);
  [[noreturn]] static void root_not_window_root();
  // Shows the builder's view for the prompt and keeps it.
  future::OneshotReceiver<std::size_t> build_custom_prompt(prompt::PromptBuilder& builder, windowing::PromptLevel level,
                                                           std::string_view message,
                                                           std::optional<std::string_view> detail,
                                                           std::span<const windowing::PromptButton> answers,
                                                           app::App& app);

  // The steps of draw (window_draw.cpp).
  using DeferredDrawOrder = util::SmallVec<std::size_t, 8>;
  void invalidate_notified_views();
  DeferredDrawOrder deferred_draw_order() const;
  void prepaint_deferred_draws(const DeferredDrawOrder& order, app::App& app);
  void paint_deferred_draws(const DeferredDrawOrder& order, app::App& app);
  std::optional<element::AnyElement> prepaint_overlay(app::App& app);
  std::optional<element::AnyElement> prepaint_tooltip(app::App& app);
  void report_focus_change(const dispatch::FocusPath& previous_path, bool previous_active, app::App& app);
  void set_cursor(app::App& app);

  // The untyped core of the element-state requests: records `key` as used by
  // the next frame and takes its box out of the next frame, else the
  // rendered one (an empty box when neither has it).
  ElementStateBox take_element_state(const ElementStateKey& key);
  // Keeps `box` in the next frame, in place of what it held under `key`.
  void keep_element_state(ElementStateKey key, ElementStateBox box);
  [[noreturn]] static void element_state_type_mismatch(std::string_view requested_type);
  [[noreturn]] static void reentrant_element_state();
  [[noreturn]] static void missing_element_state();
  static void log_state_entity_request(const element::UniqueElementId& id);
  static void log_state_entity_found(bool found);
  // Registers, for good, an observer of `state` that notifies `view`.
  static void notify_view_on_notify(const entity::AnyEntity& state, entity::EntityId view, app::App& app);
  // Cuts the next frame's prepaint lists back to `mark`.
  void truncate_prepaint(const PrepaintMark& mark);
  // The frame-request callback: runs the next-frame callbacks, then draws
  // and presents (dirty), presents the last frame again (not yet presented,
  // forced, or active within a second of input) or does nothing.
  static void request_frame(const app::WeakApp& weak, windowing::AnyWindowHandle handle, FrameState& state,
                            const app::WindowInvalidator& invalidator, bool force);
  // The engine, which is out of the window while a root is solved.
  layout::LayoutEngine& layout_engine();

  // The rendered frame's node of `focus`, else the root.
  dispatch::NodeIndex node_for_focus(std::optional<focus::FocusId> focus) const;
  dispatch::NodeIndex focused_node() const { return node_for_focus(focused_); }

  // Input (window_input.cpp). The event of the key path is a key down, a
  // key up or a change of the modifiers.
  // Records what the event says of the pointer and modifiers, and turns a
  // file drag into the mouse event it stands for.
  platform::PlatformInput convert_input(platform::PlatformInput event, app::App& app);
  void dispatch_key_event(const platform::PlatformInput& event, app::App& app);
  // The keystroke a change of the modifiers stands for: a lone modifier let go.
  std::optional<keyboard::Keystroke> lone_modifier_keystroke(const keyboard::Modifiers& modifiers);
  // The key listeners, then the modifiers-changed listeners, then the observers.
  void finish_dispatch_key_event(const platform::PlatformInput& event, const dispatch::DispatchPath& path,
                                 std::vector<keymap::KeyContext> context_stack, app::App& app);
  // The key listeners of the path: capture from the root, then bubble back.
  void dispatch_key_down_up_event(util::AnyRef event, const dispatch::DispatchPath& path, app::App& app);
  void dispatch_modifiers_changed(const keyboard::ModifiersChangedEvent& event, const dispatch::DispatchPath& path,
                                  app::App& app);
  // Key-downs only.
  void dispatch_keystroke_observers(const platform::PlatformInput& event, const action::Action* action,
                                    std::vector<keymap::KeyContext> context_stack, app::App& app);
  void notify_pending_input_observers(app::App& app);
  // Types `text` into the platform window's input handler, if it has one.
  void type_into_input_handler(std::string_view text, app::App& app);
  // dispatch_action_on_node within the dispatch in progress (a binding's
  // action is part of its key dispatch).
  void dispatch_action_in_current(dispatch::NodeIndex node, const action::Action& action, app::App& app);
  // The mouse listeners of the rendered frame, then the end of a drag.
  void dispatch_mouse_event(const platform::PlatformInput& event, app::App& app);
  // The pending timeout: waits, then replays what is still pending under
  // the same focus.
  future::Task<void> spawn_pending_input_timer(app::App& app);
  static future::Future<void> replay_after_timeout(app::WeakApp app, windowing::AnyWindowHandle window);
  void replay_timed_out_input(app::App& app);

  windowing::AnyWindowHandle handle_;
  std::unique_ptr<platform::PlatformWindow> platform_window_;
  std::shared_ptr<FrameState> frame_state_ = std::make_shared<FrameState>();
  std::optional<display::DisplayId> display_id_;
  std::optional<element::AnyView> root_view_;
  app::WindowInvalidator invalidator_;
  windowing::WindowAppearance appearance_ = windowing::WindowAppearance::Light;
  Frame rendered_frame_;
  Frame next_frame_;
  bool refreshing_ = false;
  std::optional<geometry::Pixels> client_inset_;
  bool removed_ = false;
  bool focus_enabled_ = true;
  bool default_prevented_ = false;
  std::optional<focus::FocusId> focused_;
  std::optional<PendingInput> pending_input_;
  // The modifiers of the last change, and whether a key went down since a
  // first modifier was pressed.
  struct LoneModifierState {
    keyboard::Modifiers modifiers;
    bool saw_keystroke = false;
  };
  LoneModifierState lone_modifier_;
  bool last_input_keyboard_ = false;
  subscription::SubscriberSet<app::NoKey, KeystrokeObserver> keystroke_observers_;
  subscription::SubscriberSet<app::NoKey, PendingInputObserver> pending_input_observers_;
  std::uint64_t next_tooltip_id_ = 0;
  // Counts the draws, so dispatch knows whether a listener redrew the window.
  std::uint64_t draws_ = 0;
  std::optional<prompt::RenderablePromptHandle> prompt_;
  entity::EntityIdSet dirty_views_;
  hitbox::MouseHitTest mouse_hit_test_;
  std::optional<tooltip::TooltipBounds> shown_tooltip_bounds_;
  subscription::SubscriberSet<app::NoKey, FocusListener> focus_listeners_;
  subscription::SubscriberSet<app::NoKey, FocusLostListener> focus_lost_listeners_;

  using WindowObservers = subscription::SubscriberSet<app::NoKey, WindowObserver>;
  WindowObservers activation_observers_;
  WindowObservers appearance_observers_;
  WindowObservers bounds_observers_;
  geometry::Point<geometry::Pixels> mouse_position_{};
  keyboard::Modifiers modifiers_{};
  bool capslock_ = false;

  // Opens a scene layer over the visible part of `bounds`; false when none is visible.
  bool push_layer(const geometry::Bounds<geometry::Pixels>& bounds);
  // The atlas tile of a glyph or an emoji, rasterised on a miss.
  xstd::Result<scene::AtlasTile> glyph_tile(const gplyph::RenderGlyphParams& params);

  std::optional<layout::LayoutEngine> layout_engine_{std::in_place};
  geometry::Pixels rem_size_{16.0f};
  util::SmallVec<geometry::Pixels, 8> rem_size_override_stack_;
  std::vector<geometry::Point<geometry::Pixels>> element_offset_stack_;
  std::optional<geometry::Bounds<geometry::Pixels>> requested_autoscroll_;

  geometry::Size<geometry::Pixels> viewport_size_{};
  std::vector<hitbox::ContentMask> content_mask_stack_;
  hitbox::HitboxId next_hitbox_id_ = 0;
  float element_opacity_ = 1.0f;
  std::vector<style::TextStyleRefinement> text_style_stack_;
  std::vector<image::AnyImageCache> image_cache_stack_;
  element::ElementIdStack element_id_stack_;
  element::RenderedViewStack rendered_view_stack_;
  std::shared_ptr<text_system::WindowTextSystem> text_system_;
  std::shared_ptr<platform::PlatformAtlas> sprite_atlas_;
  // The image frames paint_image placed in the atlas; given back after a draw once their image is gone.
  ImageTiles image_tiles_;
};

//-----------------------------------------------------------------------------
// Element identity and state
//-----------------------------------------------------------------------------

template <typename F>
decltype(auto) Window::with_unique_element_id(element::ElementId id, F&& f) {
  return element_id_stack_.with_id(std::move(id), [&]() -> decltype(auto) {
    const element::UniqueElementId unique_id = element_id_stack_.unique_element_id();
    return std::invoke(std::forward<F>(f), unique_id, *this);
  });
}

template <typename S, typename F>
auto Window::with_element_state(const element::UniqueElementId& id, F&& f) {
  // The box holds an optional S, so the state can leave it and come back
  // without a new allocation.
  using Cell = std::optional<S>;
  ElementStateKey key{id, xstd::TypeId::of<S>()};
  ElementStateBox box = take_element_state(key);
  Cell previous;
  if (box) {
    Cell* cell = box.template downcast<Cell>();
    if (cell == nullptr) element_state_type_mismatch(xstd::type_name<S>());
    if (!cell->has_value()) reentrant_element_state();
    previous = std::exchange(*cell, std::nullopt);
  }
  auto returned = std::invoke(std::forward<F>(f), std::move(previous), *this);
  if (box) {
    box.template downcast<Cell>()->emplace(std::move(returned.second));
  } else {
    box = ElementStateBox::make<Cell>(std::in_place, std::move(returned.second));
  }
  keep_element_state(std::move(key), std::move(box));
  return std::move(returned.first);
}

template <typename S, typename F>
auto Window::with_optional_element_state(const element::UniqueElementId* id, F&& f) {
  using Returned = std::invoke_result_t<F&&, std::optional<std::optional<S>>, Window&>;
  using R = typename Returned::first_type;
  if (id == nullptr) {
    Returned returned = std::invoke(std::forward<F>(f), std::optional<std::optional<S>>(), *this);
    return R(std::move(returned.first));  // the state goes with `returned`
  }
  return with_element_state<S>(*id, [&](std::optional<S> previous, Window& window) {
    Returned returned = std::invoke(std::forward<F>(f), std::optional<std::optional<S>>(std::in_place, std::move(previous)),
                                    window);
    if (!returned.second) missing_element_state();
    return std::pair<R, S>(std::move(returned.first), std::move(*returned.second));
  });
}

template <typename T, typename Build>
entity::Entity<T> Window::on_new_unique_element_state_entity(element::ElementId id, app::App& app, Build&& build) {
  const entity::EntityId view = current_view();
  return with_unique_element_id(std::move(id), [&](const element::UniqueElementId& unique_id, Window& window) {
    log_state_entity_request(unique_id);
    return window.with_element_state<entity::Entity<T>>(
        unique_id, [&](std::optional<entity::Entity<T>> stored, Window&) {
          log_state_entity_found(stored.has_value());
          if (!stored) {
            stored = app.new_entity<T>(std::forward<Build>(build));
            notify_view_on_notify(*stored, view, app);
          }
          entity::Entity<T> handle = *stored;
          return std::pair<entity::Entity<T>, entity::Entity<T>>(std::move(handle), std::move(*stored));
        });
  });
}

template <typename T>
entity::Entity<T> Window::new_unique_element_state_entity(element::ElementId id, T initial, app::App& app) {
  return on_new_unique_element_state_entity<T>(std::move(id), app,
                                               [&initial](entity::Context<T>&) { return std::move(initial); });
}

}  // namespace zuda::window
