#pragma once

// Window: one open window of the application. The window manager
// (AppManager) owns every Window; code reaches one only inside
// AppManager::update_window (or WeakApp::update_window) through its handle,
// so a closed window is reported instead of touched.
//
// A window is composed of four parts, each a member in a header of its own
// that says what it holds; the window offers their operations as its own,
// forwarding to the part:
//   - NativeWindow (native_window.h): the platform window and the state the
//     frame requests decide by.
//   - PaintContext (paint_context.h): layout, the paint operations and the
//     scoped stacks of the element walk (offset, rem size, content mask,
//     opacity, text style, image cache, element id, view being rendered).
//   - ElementStateStore (element_state_store.h): what elements keep from one
//     frame to the next, state entities included.
//   - InputDispatcher (input_dispatcher.h): the platform's input, the key and
//     mouse paths, pending key sequences and action dispatch.
// No part knows the window or another part: each keeps its state private
// and is handed what it needs. The window holds what they share: the two
// frames, the root view, the focus, the invalidator; it routes the platform
// window's callbacks (window_callbacks.cpp), calls the observers of its own
// events and runs the draw that ties the parts together. Code that only
// paints takes the paint context (paint_context()), not the window.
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
// focus queries and tab navigation read the rendered frame; marks (frame.h)
// let the next frame replay an element's records from the rendered one.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "geometry/move.h"
#include "xstd/badge.h"
#include "xstd/error.h"
#include "xstd/type_id.h"
#include "xstd/unique_function.h"
#include "zuda/Forward.h"
#include "zuda/app/window_invalidator.h"
#include "zuda/asset/asset.h"
#include "zuda/dispatch/dispatch_tree.h"
#include "zuda/dispatch/listener.h"
#include "zuda/element/any_view.h"
#include "zuda/entity/entity.h"
#include "zuda/entity/entity_manager.h"
#include "zuda/focus/focus_handle.h"
#include "zuda/focus/window_focus_event.h"
#include "zuda/future/oneshot.h"
#include "zuda/keymap/key_context.h"
#include "zuda/prompt/prompt_handle.h"
#include "zuda/subscription/subscriber_set.h"
#include "zuda/tooltip/tooltip.h"
#include "zuda/util/borrow_cell.h"
#include "zuda/util/small_vec.h"
#include "zuda/window/element_state_store.h"
#include "zuda/window/frame.h"
#include "zuda/window/input_dispatcher.h"
#include "zuda/window/native_window.h"
#include "zuda/window/paint_context.h"
#include "zuda/window/weak_window.h"
#include "zuda/windowing/prompt_button.h"

namespace zuda::element {
struct CachedLeaf;   // element/cached_leaf.h, inside the framework
struct RedrawnLeaf;  // element/cached_leaf.h, inside the framework
}  // namespace zuda::element

namespace zuda::prompt {
class PromptBuilder;  // prompt_builder.h
}

namespace zuda::window {

class Window {
 public:
  using NextFrameCallback = xstd::UniqueFunction<void(Window&, app::App&)>;
  // `observer(Window&, App&)` returns whether it stays. Each is called from
  // the next change on (it is active at once) until its subscription is
  // dropped: bounds (size, position or display), appearance, activation
  // (after the new state is recorded).
  using WindowObserver = xstd::UniqueFunction<bool(Window&, app::App&)>;
  using KeystrokeObserver = InputDispatcher::KeystrokeObserver;
  using PendingInputObserver = InputDispatcher::PendingInputObserver;

  // Opens the native window and registers its callbacks; the root view is
  // built and the first frame drawn by AppManager::new_window.
  static xstd::Result<std::unique_ptr<Window>> create(windowing::AnyWindowHandle handle, const WindowBuilder& builder,
                                                      app::App& app);

  // For create only.
  Window(xstd::Badge<Window>, windowing::AnyWindowHandle handle, std::unique_ptr<platform::PlatformWindow> platform_window,
         std::shared_ptr<dispatch::DispatchTree::KeymapCell> keymap,
         std::shared_ptr<text_system::WindowTextSystem> text_system);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // ---- The parts ----
  // What code that only lays out and paints takes (a style's box, a line, a caret).
  PaintContext& paint_context() { return paint_; }
  const PaintContext& paint_context() const { return paint_; }

  // ---- The root view ----
  const std::optional<element::AnyView>& root_view() const { return root_view_; }
  void set_root_view(element::AnyView view) { root_view_ = std::move(view); }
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
  // The way back to this window for work that outlives the current update.
  WeakWindow downgrade(const app::App& app) const;

  // ---- Drawing and invalidation ----
  // Draws a new frame of the root view (above: Drawing) and clears the
  // element arena. The frame waits to be presented (needs_present) until the
  // next frame request. Stops the program without a root view.
  void draw(app::App& app);
  // Whether the draw under way rebuilds `view` (it, or a view it draws, was notified).
  bool is_view_dirty(entity::EntityId view) const { return dirty_views_.contains(view); }
  // Whether `view` itself was notified since the last draw (or an entity
  // it drew from, when it is cached), rather than only a view it draws.
  bool is_view_notified(entity::EntityId view) const { return notified_views_.contains(view); }
  // The tooltip the last draw showed, if any.
  const std::optional<tooltip::TooltipBounds>& shown_tooltip_bounds() const { return shown_tooltip_bounds_; }
  // Takes the platform window's size and display, refreshes, then calls
  // the bounds observers.
  void bounds_changed(app::App& app);
  // Marks the window for a full redraw, unless it is drawing.
  void refresh();
  // The same, whatever the window is doing (a refresh of every window).
  void mark_for_refresh();
  // The next draw rebuilds every view.
  bool refreshing() const { return refreshing_; }
  // Whether the draw under way started refreshing (the window was refreshed
  // as a whole), whatever cached views switch on for what they draw.
  bool refreshing_whole() const { return refreshing_whole_; }
  // A cached view that renders again switches it on for what it draws, so
  // the cached views inside render again too, and puts it back after.
  void set_refreshing(bool refreshing) { refreshing_ = refreshing; }
  const app::WindowInvalidator& invalidator() const { return invalidator_; }
  app::WindowInvalidator& invalidator() { return invalidator_; }
  // Notifies the view being rendered at the next frame request, so an
  // animating view draws again. Stops the program outside a view's render.
  void request_animation_frame();
  // Notifies the view being rendered once `delay` has passed, for an
  // animation whose look stays the same until then: no frame draws it
  // again meanwhile. Nothing is notified once `asker` is gone (an animation
  // no longer drawn). Stops the program outside a view's render.
  void request_animation_frame_after(std::chrono::nanoseconds delay, std::weak_ptr<const void> asker, app::App& app);
  // The output of asset A for `source` when its load has finished, else none
  // (zuda/window/use_asset.h defines it). The call that starts the load has
  // the view being drawn notified when it ends, so it draws again.
  template <asset::AssetType A>
  std::optional<typename A::Output> use_asset(const typename A::Source& source, app::App& app);

  // ---- Frames ----
  // The last completed draw: what input and focus questions are answered from.
  const Frame& rendered_frame() const { return rendered_frame_; }
  // The frame being drawn.
  Frame& next_frame() { return next_frame_; }
  const Frame& next_frame() const { return next_frame_; }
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
  // While painting: registers the text input handler of the element that
  // holds `handle`, when `handle` is focused here (else it is dropped). The
  // last one registered in a frame receives the input method's calls.
  void handle_input(const focus::FocusHandle& handle, std::unique_ptr<input::InputHandler> handler,
                    const app::App& app);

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
  // The same for output that only moved: hitboxes and scene operations are
  // moved and their masks taken under the new clip (geometry/move.h); mouse
  // listeners and input handlers keep what they captured and are told the
  // move (Frame::mouse_listener_moves, PlatformInputHandler::moved_by).
  void reuse_prepaint(const PrepaintRange& range, const geometry::Move<geometry::Pixels>& move);
  void reuse_paint(const PaintRange& range, const geometry::Move<geometry::Pixels>& move);
  // Whether the rendered frame's output in these ranges shows the same when
  // replayed moved: it holds no record whose position the window cannot
  // move (deferred draws, tooltip requests and window-control hitboxes),
  // and every hitbox and scene operation stays whole under
  // `move`. Ranges outside the rendered frame stop the program.
  bool keeps_whole(const PrepaintRange& prepainted, const PaintRange& painted,
                   const geometry::Move<geometry::Pixels>& move) const;
  // Records that cached `view` drew from `reads` in the frame being built
  // (its own reads, not those of the cached views inside it): a
  // notification of any of them makes it draw again, as if it had been
  // notified itself, unless a cached view inside it read the entity too,
  // which then draws again in its place. reuse_prepaint replays these
  // records too.
  void record_view_reads(entity::EntityId view, const entity::EntityIdSet& reads);
  // The stamp of the frame being built, as it stands now, and the one the
  // rendered frame had when it was finished (frame.h: FrameStamp).
  FrameStamp frame_stamp() const { return {draws_, undone_prepaints_}; }
  FrameStamp rendered_frame_stamp() const { return rendered_frame_stamp_; }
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
  // The rendered frame's node of the focus, else the root.
  dispatch::NodeIndex focused_node() const { return node_for_focus(focused_); }
  // Tab and Shift-Tab: the tab stop after (before) the focused one in the
  // rendered frame, wrapping around; nothing when there is none.
  void focus_next();
  void focus_prev();
  // The same among the stops inside the element of `scope` (a floating
  // panel): the focus never leaves it, and stays when it holds no stop.
  void focus_next_within(focus::FocusId scope);
  void focus_prev_within(focus::FocusId scope);
  // The key contexts along the focused node's dispatch path, root first.
  std::vector<keymap::KeyContext> context_stack() const;
  // Called after each draw whose focus path, or the window's activity,
  // changed (an inactive window reports an empty path); a listener stays
  // while it returns true and its subscription lives. Active at once.
  using FocusListener = xstd::UniqueFunction<bool(const focus::WindowFocusEvent&, Window&, app::App&)>;
  subscription::Subscription on_focus(FocusListener listener);
  // The same, after a draw in which the focus left every element; called
  // before the focus listeners.
  using FocusLostListener = xstd::UniqueFunction<bool(Window&, app::App&)>;
  subscription::Subscription on_focus_lost(FocusLostListener listener);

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

  // ---- Removal ----
  // The window stays open and usable until the next window flush.
  void remove() { removed_ = true; }
  bool removed() const { return removed_; }

  // ---- The native window (NativeWindow) ----
  windowing::AnyWindowHandle handle() const { return native_.handle(); }
  windowing::WindowId window_id() const { return native_.window_id(); }
  // The display showing the window, if any.
  std::optional<display::DisplayId> display_id() const { return native_.display_id(); }
  platform::PlatformWindow& platform_window() { return native_.platform_window(); }
  const platform::PlatformWindow& platform_window() const { return native_.platform_window(); }
  // The last drawn frame has not been handed to the platform window yet.
  bool needs_present() const { return native_.needs_present(); }
  // Whether the window is the active one, as the platform last reported.
  bool active() const { return native_.active(); }
  // Runs `callback(Window&, App&)` once, at the start of the next frame
  // request; asks for no frame by itself.
  void on_next_frame(NextFrameCallback callback);
  subscription::Subscription on_bounds_change(WindowObserver observer);
  subscription::Subscription on_window_appearance_change(WindowObserver observer);
  subscription::Subscription on_window_activation(WindowObserver observer);
  // Takes the platform's current appearance and calls the appearance
  // observers; it does not refresh.
  void appearance_changed(app::App& app);
  windowing::WindowAppearance appearance() const { return native_.appearance(); }
  windowing::WindowBounds window_bounds() const { return native_.window_bounds(); }
  bool is_fullscreen() const { return native_.is_fullscreen(); }
  std::optional<geometry::Pixels> client_inset() const { return native_.client_inset(); }
  void set_client_inset(geometry::Pixels inset) { native_.set_client_inset(inset); }
  bool is_maximized() const { return native_.is_maximized(); }
  windowing::PlatformStyle platform_style() const { return native_.platform_style(); }
  geometry::Point<geometry::Pixels> origin() const { return native_.origin(); }
  void set_origin(geometry::Point<geometry::Pixels> origin) { native_.set_origin(origin); }
  void titlebar_double_click() { native_.titlebar_double_click(); }
  void activate_window() { native_.activate_window(); }
  void hide_window() { native_.hide_window(); }
  void start_window_move() { native_.start_window_move(); }
  void show_window_menu(geometry::Point<geometry::Pixels> position) { native_.show_window_menu(position); }

  // ---- Layout and paint (PaintContext) ----
  float scale_factor() const { return paint_.scale_factor(); }
  layout::LayoutId request_layout(const style::Style& style, std::span<const layout::LayoutId> children, app::App& app) {
    return paint_.request_layout(style, children, app);
  }
  layout::LayoutId request_layout(const style::Style& style, std::optional<layout::LayoutId> child, app::App& app) {
    return paint_.request_layout(style, child, app);
  }
  layout::LayoutId request_measured_layout(const style::Style& style, layout::MeasureFunction measure) {
    return paint_.request_measured_layout(style, std::move(measure));
  }
  // Solves the layout under `root` for the available space; the measure
  // closures of measured leaves receive this window.
  void compute_layout(layout::LayoutId root, geometry::Size<geometry::AvailableSpace> available_space, app::App& app);
  geometry::Bounds<geometry::Pixels> layout_bounds(layout::LayoutId id) { return paint_.layout_bounds(id); }
  void request_autoscroll(geometry::Bounds<geometry::Pixels> bounds) { paint_.request_autoscroll(bounds); }
  const std::optional<geometry::Bounds<geometry::Pixels>>& requested_autoscroll() const {
    return paint_.requested_autoscroll();
  }
  std::optional<geometry::Bounds<geometry::Pixels>> take_autoscroll() { return paint_.take_autoscroll(); }
  geometry::Point<geometry::Pixels> element_offset() const { return paint_.element_offset(); }
  template <typename F>
  decltype(auto) with_element_offset(geometry::Point<geometry::Pixels> offset, F&& f) {
    return paint_.with_element_offset(offset, std::forward<F>(f));
  }
  template <typename F>
  decltype(auto) with_absolute_element_offset(geometry::Point<geometry::Pixels> offset, F&& f) {
    return paint_.with_absolute_element_offset(offset, std::forward<F>(f));
  }
  void push_absolute_element_offset(geometry::Point<geometry::Pixels> offset) {
    paint_.push_absolute_element_offset(offset);
  }
  void pop_element_offset() { paint_.pop_element_offset(); }
  geometry::Pixels rem_size() const { return paint_.rem_size(); }
  geometry::Pixels root_rem_size() const { return paint_.root_rem_size(); }
  void set_rem_size(geometry::Pixels rem_size) { paint_.set_rem_size(rem_size); }
  template <typename F>
  decltype(auto) with_rem_size(std::optional<geometry::Pixels> rem_size, F&& f) {
    return paint_.with_rem_size(rem_size, std::forward<F>(f));
  }
  geometry::Size<geometry::Pixels> viewport_size() const { return paint_.viewport_size(); }
  geometry::Length vw(float fraction) const { return paint_.vw(fraction); }
  geometry::Length vh(float fraction) const { return paint_.vh(fraction); }
  hitbox::ContentMask content_mask() const { return paint_.content_mask(); }
  template <typename F>
  decltype(auto) with_content_mask(std::optional<hitbox::ContentMask> mask, F&& f) {
    return paint_.with_content_mask(std::move(mask), std::forward<F>(f));
  }
  hitbox::Hitbox insert_hitbox(const geometry::Bounds<geometry::Pixels>& bounds, hitbox::HitboxBehavior behavior,
                               const element::UniqueElementId* inserted_by = nullptr) {
    return paint_.insert_hitbox(bounds, behavior, inserted_by);
  }
  template <typename F>
  decltype(auto) without_hit_testing(F&& f) {
    return paint_.without_hit_testing(std::forward<F>(f));
  }
  template <typename F>
  decltype(auto) paint_layer(const geometry::Bounds<geometry::Pixels>& bounds, F&& f) {
    return paint_.paint_layer(bounds, std::forward<F>(f));
  }
  void mark_scrolled(std::uint64_t id, const geometry::Bounds<geometry::Pixels>& clip,
                     geometry::Point<geometry::Pixels> offset) {
    paint_.mark_scrolled(id, clip, offset);
  }
  float element_opacity() const { return paint_.element_opacity(); }
  template <typename F>
  decltype(auto) with_element_opacity(std::optional<float> opacity, F&& f) {
    return paint_.with_element_opacity(opacity, std::forward<F>(f));
  }
  const image::AnyImageCache* image_cache() const { return paint_.image_cache(); }
  template <typename F>
  decltype(auto) with_image_cache(const image::AnyImageCache* cache, F&& f) {
    return paint_.with_image_cache(cache, std::forward<F>(f));
  }
  style::TextStyle text_style() const { return paint_.text_style(); }
  template <typename F>
  decltype(auto) with_text_style(std::optional<style::TextStyleRefinement> refinement, F&& f) {
    return paint_.with_text_style(std::move(refinement), std::forward<F>(f));
  }
  std::span<const style::TextStyleRefinement> text_style_stack() const { return paint_.text_style_stack(); }
  geometry::Pixels line_height() const { return paint_.line_height(); }
  std::shared_ptr<text_system::WindowTextSystem> text_system() const { return paint_.text_system(); }
  const std::shared_ptr<platform::PlatformAtlas>& sprite_atlas() const { return paint_.sprite_atlas(); }
  void paint_quad(const QuadParams& quad) { paint_.paint_quad(quad); }
  void paint_shadows(const geometry::Bounds<geometry::Pixels>& bounds,
                     const geometry::Corners<geometry::Pixels>& corner_radii, std::span<const style::BoxShadow> shadows) {
    paint_.paint_shadows(bounds, corner_radii, shadows);
  }
  void paint_underline(geometry::Point<geometry::Pixels> origin, geometry::Pixels width,
                       const style::UnderlineStyle& style) {
    paint_.paint_underline(origin, width, style);
  }
  void paint_strikethrough(geometry::Point<geometry::Pixels> origin, geometry::Pixels width,
                           const style::StrikethroughStyle& style) {
    paint_.paint_strikethrough(origin, width, style);
  }
  xstd::Result<void> paint_glyph(geometry::Point<geometry::Pixels> origin, font::FontId font_id,
                                 gplyph::GlyphId glyph_id, geometry::Pixels font_size, color::Hsla color) {
    return paint_.paint_glyph(origin, font_id, glyph_id, font_size, color);
  }
  xstd::Result<void> paint_emoji(geometry::Point<geometry::Pixels> origin, font::FontId font_id,
                                 gplyph::GlyphId glyph_id, geometry::Pixels font_size) {
    return paint_.paint_emoji(origin, font_id, glyph_id, font_size);
  }
  xstd::Result<void> paint_svg(const geometry::Bounds<geometry::Pixels>& bounds, xstd::SharedString path,
                               scene::Transformation transformation, color::Hsla color, app::App& app) {
    return paint_.paint_svg(bounds, std::move(path), transformation, color, app);
  }
  xstd::Result<void> paint_image(const geometry::Bounds<geometry::Pixels>& bounds,
                                 const geometry::Corners<geometry::Pixels>& corner_radii,
                                 const image::RenderImage& image, std::size_t frame_index, bool grayscale) {
    return paint_.paint_image(bounds, corner_radii, image, frame_index, grayscale);
  }
  void defer_draw(element::AnyElement element, geometry::Point<geometry::Pixels> absolute_offset,
                  std::size_t priority) {
    paint_.defer_draw(std::move(element), absolute_offset, priority);
  }
  element::ElementIdStack& element_id_stack() { return paint_.element_id_stack(); }
  element::RenderedViewStack& rendered_view_stack() { return paint_.rendered_view_stack(); }
  // Runs `f(const UniqueElementId&, Window&)` with `id` pushed on the
  // element-id stack (PaintContext::with_unique_element_id).
  template <typename F>
  decltype(auto) with_unique_element_id(element::ElementId id, F&& f) {
    return paint_.with_unique_element_id(std::move(id), [&](const element::UniqueElementId& unique_id) -> decltype(auto) {
      return std::invoke(std::forward<F>(f), unique_id, *this);
    });
  }
  // Runs `f(Window&)` with `view` as the current view.
  template <typename F>
  decltype(auto) with_rendered_view(entity::EntityId view, F&& f) {
    return paint_.with_rendered_view(view, [&]() -> decltype(auto) { return std::invoke(std::forward<F>(f), *this); });
  }
  entity::EntityId current_view() const { return paint_.current_view(); }

  // ---- Element state (ElementStateStore) ----
  // `f(std::optional<S> previous, Window&) -> std::pair<R, S>`
  // (ElementStateStore::with_element_state).
  template <typename S, typename F>
  auto with_element_state(const element::UniqueElementId& id, F&& f) {
    return states_.with_element_state<S>(
        id, [&](std::optional<S> previous) { return std::invoke(std::forward<F>(f), std::move(previous), *this); });
  }
  // `f(std::optional<std::optional<S>>, Window&) -> std::pair<R, std::optional<S>>`.
  template <typename S, typename F>
  auto with_optional_element_state(const element::UniqueElementId* id, F&& f) {
    return states_.with_optional_element_state<S>(id, [&](std::optional<std::optional<S>> previous) {
      return std::invoke(std::forward<F>(f), std::move(previous), *this);
    });
  }
  template <typename S, typename F>
  void for_each_state_used(std::size_t start, std::size_t end, F&& f) {
    states_.for_each_state_used<S>(start, end, std::forward<F>(f));
  }
  // An entity kept as the element state of `id` under the current view
  // (ElementStateStore::state_entity); stops the program when no view is
  // rendering.
  template <typename T, typename Build>
  entity::Entity<T> on_new_unique_element_state_entity(element::ElementId id, app::App& app, Build&& build) {
    const entity::EntityId view = paint_.current_view();
    return paint_.with_unique_element_id(std::move(id), [&](const element::UniqueElementId& unique_id) {
      return states_.state_entity<T>(unique_id, view, app, std::forward<Build>(build));
    });
  }
  // The same, made from `initial`.
  template <typename T>
  entity::Entity<T> new_unique_element_state_entity(element::ElementId id, T initial, app::App& app) {
    return on_new_unique_element_state_entity<T>(std::move(id), app,
                                                 [&initial](entity::Context<T>&) { return std::move(initial); });
  }

  // ---- Input (InputDispatcher) ----
  geometry::Point<geometry::Pixels> mouse_position() const { return input_.mouse_position(); }
  geometry::Point<geometry::Pixels> listener_moved_by() const { return input_.listener_moved_by(); }
  keyboard::Modifiers modifiers() const { return input_.modifiers(); }
  bool capslock() const { return input_.capslock(); }
  bool last_input_keyboard() const { return input_.last_input_keyboard(); }
  const hitbox::MouseHitTest& mouse_hit_test() const { return input_.mouse_hit_test(); }
  DispatchEventResult dispatch_event(platform::PlatformInput event, app::App& app);
  void replay_pending_input(dispatch::Replays replays, app::App& app) {
    input_.replay_pending_input(std::move(replays), *this, app);
  }
  // The pending keystrokes' timer ran out.
  void replay_timed_out_input(app::App& app) { input_.replay_timed_out_input(*this, app); }
  std::optional<PendingInput>& pending_input() { return input_.pending_input(); }
  void prevent_default() { input_.prevent_default(); }
  bool default_prevented() const { return input_.default_prevented(); }
  subscription::Subscription observe_keystrokes(KeystrokeObserver observer) {
    return input_.observe_keystrokes(std::move(observer));
  }
  subscription::Subscription observe_pending_input(PendingInputObserver observer) {
    return input_.observe_pending_input(std::move(observer));
  }
  template <typename E, typename F>
  void on_mouse_event(F listener) {
    input_.on_mouse_event<E>(std::move(listener));
  }
  void on_any_mouse_event(dispatch::MouseListener listener) { input_.on_any_mouse_event(std::move(listener)); }
  void set_cursor_style(style::CursorStyle style, const hitbox::Hitbox& hitbox) { input_.set_cursor_style(style, hitbox); }
  void set_window_cursor_style(style::CursorStyle style) { input_.set_window_cursor_style(style); }
  void insert_window_control_hitbox(windowing::WindowControlArea area, const hitbox::Hitbox& hitbox) {
    input_.insert_window_control_hitbox(area, hitbox);
  }
  std::optional<windowing::WindowControlArea> hit_test_window_control() const {
    return input_.hit_test_window_control();
  }
  tooltip::TooltipId request_tooltip(tooltip::AnyTooltip tooltip) { return input_.request_tooltip(std::move(tooltip)); }
  void dispatch_action_on_node(dispatch::NodeIndex node, const action::Action& action, app::App& app) {
    input_.dispatch_action_on_node(node, action, *this, app);
  }
  // Dispatches the action to the focused node when the effect flush reaches it.
  void dispatch_action(action::BoxedAction action, app::App& app);
  // Whether a listener on the focused node's path handles the action.
  bool action_available(const action::Action& action) const;

  // Keyed by nothing (app::NoKey).
  using WindowObservers = subscription::SubscriberSet<std::monostate, WindowObserver>;

 private:
  using NextFrameCallbacks = util::BorrowCell<std::vector<NextFrameCallback>>;

  // Routes the platform window's callbacks into this window (window_callbacks.cpp).
  void register_platform_callbacks(app::App& app);
  // The platform's frame request: decides from `state` alone, then enters
  // the application once for the next-frame callbacks and the frame.
  static void request_frame(const app::WeakApp& weak, windowing::AnyWindowHandle handle,
                            const NativeWindow::FrameState& state, NextFrameCallbacks& next_frame_callbacks,
                            const app::WindowInvalidator& invalidator, bool force);
  void call_observers(WindowObservers& observers, app::App& app);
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
  // Marks the notified and scrolled views and what draws them dirty;
  // returns the cached leaves to draw alone (leaves_to_draw_alone).
  std::optional<std::vector<element::CachedLeaf>> invalidate_notified_views();
  // The cached leaves to draw again alone, in prepaint order, when what was
  // notified is read inside them alone and the scrolled views lie inside
  // them; none when the root must draw.
  std::optional<std::vector<element::CachedLeaf>> leaves_to_draw_alone(const entity::EntityIdSet& notified,
                                                                       const entity::EntityIdSet& scrolled);
  // The root's part of a frame drawn around `leaves`: the rendered frame's
  // records replayed around theirs, drawn again.
  std::vector<element::RedrawnLeaf> prepaint_around(const std::vector<element::CachedLeaf>& leaves, app::App& app);
  void paint_around(std::vector<element::RedrawnLeaf>& redrawn, app::App& app);
  // Replays `range` as reuse_prepaint does, its dispatch nodes through `open`
  // (DispatchTree::reuse_nodes), moved by `move` when there is one.
  void reuse_prepaint(const PrepaintRange& range, std::vector<dispatch::NodeIndex>* open,
                      const geometry::Move<geometry::Pixels>* move);
  void reuse_paint(const PaintRange& range, const geometry::Move<geometry::Pixels>* move);
  DeferredDrawOrder deferred_draw_order() const;
  void prepaint_deferred_draws(const DeferredDrawOrder& order, app::App& app);
  void paint_deferred_draws(const DeferredDrawOrder& order, app::App& app);
  std::optional<element::AnyElement> prepaint_overlay(app::App& app);
  std::optional<element::AnyElement> prepaint_tooltip(app::App& app);
  void report_focus_change(const dispatch::FocusPath& previous_path, bool previous_active, app::App& app);
  // Cuts the next frame's prepaint lists back to `mark`.
  void truncate_prepaint(const PrepaintMark& mark);

  // The rendered frame's node of `focus`, else the root.
  dispatch::NodeIndex node_for_focus(std::optional<focus::FocusId> focus) const;

  // The parts hold references to these two; a draw swaps their contents.
  Frame rendered_frame_;
  Frame next_frame_;
  NativeWindow native_;
  PaintContext paint_;
  ElementStateStore states_;
  InputDispatcher input_;
  std::optional<element::AnyView> root_view_;
  app::WindowInvalidator invalidator_;
  bool refreshing_ = false;
  bool refreshing_whole_ = false;
  bool removed_ = false;
  bool focus_enabled_ = true;
  std::optional<focus::FocusId> focused_;
  // Counts the draws, so dispatch knows whether a listener redrew the window.
  std::uint64_t draws_ = 0;
  // Counts the prepaints transact undid; with draws_ it stamps ranges.
  std::uint64_t undone_prepaints_ = 0;
  FrameStamp rendered_frame_stamp_;
  // Where the root's records of the rendered frame lie, and what its draw
  // read outside every cached view: a notification of one of these draws
  // the root again.
  struct RootOutput {
    PrepaintRange prepaint;
    PaintRange paint;
    entity::EntityIdSet read_outside_cached_views;
    // Everything the draw read: a frame drawn around leaves reads it again.
    entity::EntityIdSet read;
  };
  std::optional<RootOutput> rendered_root_;
  std::optional<prompt::RenderablePromptHandle> prompt_;
  entity::EntityIdSet dirty_views_;
  // The views among the notified entities, each of which is dirty.
  entity::EntityIdSet notified_views_;
  std::optional<tooltip::TooltipBounds> shown_tooltip_bounds_;
  // Shared with the frame-request callback, which runs them.
  std::shared_ptr<NextFrameCallbacks> next_frame_callbacks_ = std::make_shared<NextFrameCallbacks>();
  WindowObservers activation_observers_;
  WindowObservers appearance_observers_;
  WindowObservers bounds_observers_;
  // Keyed by nothing (app::NoKey).
  subscription::SubscriberSet<std::monostate, FocusListener> focus_listeners_;
  subscription::SubscriberSet<std::monostate, FocusLostListener> focus_lost_listeners_;
};

}  // namespace zuda::window
