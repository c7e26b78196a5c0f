#pragma once

// Window: one open window of the application. The window manager
// (AppManager) owns every Window; code reaches one only inside
// AppManager::update_window (or WeakApp::update_window) through its handle,
// so a closed window is reported instead of touched.
//
// A window is composed of four parts, each in a header of its own that says
// what it holds; their operations are the window's:
//   - NativeWindow (native_window.h): the platform window, its callbacks and
//     the frame requests; the observers of the window's own events.
//   - PaintContext (paint_context.h): layout, the paint operations and the
//     scoped stacks of the element walk (offset, rem size, content mask,
//     opacity, text style, image cache, element id, view being rendered).
//   - ElementStateStore (element_state_store.h): what elements keep from one
//     frame to the next, state entities included.
//   - InputDispatcher (input_dispatcher.h): the platform's input, the key and
//     mouse paths, pending key sequences and action dispatch.
// This header holds what the parts share: the two frames, the root view, the
// focus, the invalidator, and the draw that ties them together.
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

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "xstd/badge.h"
#include "xstd/error.h"
#include "xstd/type_id.h"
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
#include "zuda/util/small_vec.h"
#include "zuda/window/element_state_store.h"
#include "zuda/window/frame.h"
#include "zuda/window/input_dispatcher.h"
#include "zuda/window/native_window.h"
#include "zuda/window/paint_context.h"
#include "zuda/window/weak_window.h"
#include "zuda/windowing/prompt_button.h"

namespace zuda::prompt {
class PromptBuilder;  // prompt_builder.h
}

namespace zuda::window {

class Window : public NativeWindow, public PaintContext, public ElementStateStore, public InputDispatcher {
 public:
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
  // A cached view that renders again switches it on for what it draws, so
  // the cached views inside render again too, and puts it back after.
  void set_refreshing(bool refreshing) { refreshing_ = refreshing; }
  const app::WindowInvalidator& invalidator() const { return invalidator_; }
  app::WindowInvalidator& invalidator() { return invalidator_; }
  // Notifies the view being rendered at the next frame request, so an
  // animating view draws again. Stops the program outside a view's render.
  void request_animation_frame();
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
  using FocusListener = std::move_only_function<bool(const focus::WindowFocusEvent&, Window&, app::App&)>;
  subscription::Subscription on_focus(FocusListener listener);
  // The same, after a draw in which the focus left every element; called
  // before the focus listeners.
  using FocusLostListener = std::move_only_function<bool(Window&, app::App&)>;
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

 private:
  // The parts reach the window's shared state through the window.
  friend class NativeWindow;
  friend class InputDispatcher;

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
  // Cuts the next frame's prepaint lists back to `mark`.
  void truncate_prepaint(const PrepaintMark& mark);

  // The rendered frame's node of `focus`, else the root.
  dispatch::NodeIndex node_for_focus(std::optional<focus::FocusId> focus) const;
  dispatch::NodeIndex focused_node() const { return node_for_focus(focused_); }

  // The parts hold references to these two; a draw swaps their contents.
  Frame rendered_frame_;
  Frame next_frame_;
  std::optional<element::AnyView> root_view_;
  app::WindowInvalidator invalidator_;
  bool refreshing_ = false;
  bool removed_ = false;
  bool focus_enabled_ = true;
  std::optional<focus::FocusId> focused_;
  // Counts the draws, so dispatch knows whether a listener redrew the window.
  std::uint64_t draws_ = 0;
  // Counts the prepaints transact undid; with draws_ it stamps ranges.
  std::uint64_t undone_prepaints_ = 0;
  FrameStamp rendered_frame_stamp_;
  std::optional<prompt::RenderablePromptHandle> prompt_;
  entity::EntityIdSet dirty_views_;
  // The views among the notified entities, each of which is dirty.
  entity::EntityIdSet notified_views_;
  std::optional<tooltip::TooltipBounds> shown_tooltip_bounds_;
  // Keyed by nothing (app::NoKey).
  subscription::SubscriberSet<std::monostate, FocusListener> focus_listeners_;
  subscription::SubscriberSet<std::monostate, FocusLostListener> focus_lost_listeners_;
};

}  // namespace zuda::window
