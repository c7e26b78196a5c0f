// The draw of a frame: the root view, the deferred draws and one overlay
// (the prompt, else the drag, else a tooltip) laid out, prepainted and
// painted into the next frame, the hit test, the swap, the focus events, the
// entities read and the cursor.

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "xlog/fatal.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/app/drag.h"
#include "zuda/arena/element_arena.h"
#include "zuda/element/any_view_element.h"
#include "zuda/element/into_element.h"
#include "zuda/platform/platform.h"
#include "zuda/window/window.h"

namespace zuda::window {
namespace {

using geometry::AvailableSpace;
using geometry::Pixels;
using geometry::Point;

// The focus path of a frame: empty when it has no focus or its tree does not know it.
dispatch::FocusPath focus_path_of(const Frame& frame) {
  if (!frame.focus) return {};
  return frame.dispatch_tree.focus_path(*frame.focus);
}

std::vector<focus::FocusId> to_vector(const dispatch::FocusPath& path) { return {path.begin(), path.end()}; }

// One axis of a tooltip's origin: one pixel past the mouse, else one pixel
// before it when the tooltip would cross the far edge, never before 0.
Pixels tooltip_axis(Pixels mouse, Pixels extent, Pixels viewport) {
  const Pixels after = mouse + geometry::px_1();
  if (!(after + extent > viewport)) return after;
  return std::max(mouse - extent - geometry::px_1(), geometry::px_0());
}

}  // namespace

void Window::draw(app::App& app) {
  ++draws_;
  invalidate_notified_views();
  app.entity_manager().clear_accessed();
  invalidator_.set_dirty(false);
  paint_.begin_draw();
  // Back in the rendered frame, a reused view can move it into the next one.
  if (std::optional<input::PlatformInputHandler> handler = platform_window().take_input_handler()) {
    rendered_frame_.input_handlers.emplace_back(std::move(*handler));
  }

  invalidator_.set_phase(app::DrawPhase::Prepaint);
  shown_tooltip_bounds_.reset();
  if (!root_view_) xlog::fatal("root view should not be empty");
  element::AnyElement root = element::into_any_element(*root_view_);
  (void)root.layout_as_root(AvailableSpace::definite_size(viewport_size()), *this, app);
  (void)root.prepaint_at({}, *this, app);
  const DeferredDrawOrder order = deferred_draw_order();
  prepaint_deferred_draws(order, app);
  std::optional<element::AnyElement> overlay = prepaint_overlay(app);
  input_.hit_test_pointer(next_frame_);

  invalidator_.set_phase(app::DrawPhase::Paint);
  root.paint(*this, app);
  paint_deferred_draws(order, app);
  if (overlay) overlay->paint(*this, app);
  dirty_views_.clear();
  notified_views_.clear();
  next_frame_.window_active = active();
  if (!next_frame_.input_handlers.empty()) {
    std::optional<input::PlatformInputHandler> last = std::move(next_frame_.input_handlers.back());
    next_frame_.input_handlers.pop_back();
    if (!last) xlog::fatal("called `Option::unwrap()` on a `None` value");
    platform_window().set_input_handler(std::move(*last));
  }
  paint_.end_draw();
  next_frame_.finish(rendered_frame_);
  rendered_frame_stamp_ = frame_stamp();

  invalidator_.set_phase(app::DrawPhase::Focus);
  const dispatch::FocusPath previous_path = focus_path_of(rendered_frame_);
  const bool previous_active = rendered_frame_.window_active;
  std::swap(rendered_frame_, next_frame_);
  // What is recorded from now until the next draw belongs to that draw.
  next_frame_.clear();
  report_focus_change(previous_path, previous_active, app);
  const entity::EntityIdSet read = app.entity_manager().accessed_ids();
  app.record_entities_accessed(window_id(), invalidator_, read);
  if (active()) input_.set_cursor(app);

  refreshing_ = false;
  invalidator_.set_phase(app::DrawPhase::None);
  native_.frame_drawn();
  // Nothing keeps an element past its frame.
  arena::ELEMENT_ARENA.with_borrow_mut([](arena::Arena& arena) { arena.clear(); });
  // An image the elements held alone went with them.
  paint_.release_gone_images(rendered_frame_.scene);
}

void Window::invalidate_notified_views() {
  entity::EntityIdSet notified = invalidator_.take_views();
  const dispatch::DispatchTree& tree = rendered_frame_.dispatch_tree;
  // The view and the views that draw it, up to one already marked: its
  // ancestors are marked too.
  const auto mark = [&](entity::EntityId id) {
    notified_views_.insert(id);
    const std::optional<dispatch::NodeIndex> node = tree.view_node(id);
    // A view the frame only laid out (a list measuring it) renders again
    // too; it has no ancestors to mark.
    if (!node) {
      dirty_views_.insert(id);
      return;
    }
    for (std::optional<dispatch::NodeIndex> at = node; at; at = tree.node(*at)->parent) {
      const std::optional<entity::EntityId> view = tree.node(*at)->view_id;
      if (view && !dirty_views_.insert(*view).second) break;
    }
  };
  for (const entity::EntityId id : notified) mark(id);
  // The cached views that drew from a notified entity, which replay
  // otherwise, draw again as if notified themselves; but not one around
  // another that read it too: it draws that one again, as its ancestor.
  if (!notified.empty()) {
    std::unordered_map<entity::EntityId, entity::EntityIdSet, entity::EntityIdHash> readers;
    for (const CachedViewRead& read : rendered_frame_.cached_view_reads) {
      if (notified.contains(read.read)) readers[read.read].insert(read.view);
    }
    entity::EntityIdSet around;
    for (const auto& [entity, views] : readers) {
      around.clear();
      for (const entity::EntityId view : views) {
        const std::optional<dispatch::NodeIndex> node = tree.view_node(view);
        for (std::optional<dispatch::NodeIndex> at = node ? tree.node(*node)->parent : std::nullopt; at;
             at = tree.node(*at)->parent) {
          const std::optional<entity::EntityId> outer = tree.node(*at)->view_id;
          if (outer && views.contains(*outer)) around.insert(*outer);
        }
      }
      for (const entity::EntityId view : views) {
        if (!around.contains(view)) mark(view);
      }
    }
  }
  invalidator_.return_views(std::move(notified));
}

Window::DeferredDrawOrder Window::deferred_draw_order() const {
  DeferredDrawOrder order;
  for (std::size_t ix = 0; ix < next_frame_.deferred_draws.size(); ++ix) order.push_back(ix);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return next_frame_.deferred_draws[a].priority < next_frame_.deferred_draws[b].priority;
  });
  return order;
}

void Window::prepaint_deferred_draws(const DeferredDrawOrder& order, app::App& app) {
  if (element_id_stack().size() != 0) xlog::fatal("the element-id stack is not empty before the deferred draws");
  std::vector<DeferredDraw> draws = std::exchange(next_frame_.deferred_draws, {});
  for (const std::size_t ix : order) {
    DeferredDraw& draw = draws.at(ix);
    paint_.restore_element_id_stack(draw.element_id_stack);
    paint_.restore_text_styles(draw.text_styles);
    next_frame_.dispatch_tree.set_active_node(draw.parent_node);
    const PrepaintMark start = prepaint_index();
    if (draw.element) {
      with_rendered_view(draw.current_view, [&](Window& window) {
        (void)draw.element->layout_as_root(AvailableSpace::definite_size(window.viewport_size()), window, app);
        (void)draw.element->prepaint_at(draw.absolute_offset, window, app);
      });
    } else {
      reuse_prepaint(draw.prepaint_range);
    }
    draw.prepaint_range = {start, prepaint_index()};
  }
  if (!next_frame_.deferred_draws.empty()) xlog::fatal("cannot call defer_draw during deferred drawing");
  next_frame_.deferred_draws = std::move(draws);
  paint_.clear_stacks();
}

void Window::paint_deferred_draws(const DeferredDrawOrder& order, app::App& app) {
  if (element_id_stack().size() != 0) xlog::fatal("the element-id stack is not empty before the deferred draws");
  std::vector<DeferredDraw> draws = std::exchange(next_frame_.deferred_draws, {});
  for (const std::size_t ix : order) {
    DeferredDraw& draw = draws.at(ix);
    paint_.restore_element_id_stack(draw.element_id_stack);
    next_frame_.dispatch_tree.set_active_node(draw.parent_node);
    const PaintMark start = paint_index();
    if (draw.element) {
      paint_.with_rendered_view(draw.current_view, [&] { draw.element->paint(*this, app); });
    } else {
      reuse_paint(draw.paint_range);
    }
    draw.paint_range = {start, paint_index()};
  }
  next_frame_.deferred_draws = std::move(draws);
  paint_.clear_stacks();
}

std::optional<element::AnyElement> Window::prepaint_overlay(app::App& app) {
  if (prompt_) {
    // The prompt covers the window: laid out as the root is.
    element::AnyElement element = element::into_any_element(prompt_->view());
    (void)element.layout_as_root(AvailableSpace::definite_size(viewport_size()), *this, app);
    (void)element.prepaint_at({}, *this, app);
    return element;
  }
  if (const app::Drag* drag = app.active_drag()) {
    // Copied out: the drag may be replaced while its view draws.
    const Point<Pixels> origin{mouse_position().x - drag->cursor_offset.x, mouse_position().y - drag->cursor_offset.y};
    element::AnyElement element = element::into_any_element(drag->view);
    (void)element.layout_as_root(AvailableSpace::min_size(), *this, app);
    (void)element.prepaint_at(origin, *this, app);
    return element;
  }
  return prepaint_tooltip(app);
}

std::optional<element::AnyElement> Window::prepaint_tooltip(app::App& app) {
  // The last request first; a request prepainted meanwhile does not count.
  for (std::size_t ix = next_frame_.tooltip_requests.size(); ix-- > 0;) {
    if (!next_frame_.tooltip_requests[ix]) {
      XLOG_ERROR_T("zuda::window::window::tooltip", "Unexpectedly absent TooltipRequest");
      continue;
    }
    const tooltip::TooltipRequest request = *next_frame_.tooltip_requests[ix];
    // As wide as its content on one line, but never wider than the window:
    // a longer text wraps within it.
    element::AnyElement element = element::into_any_element(request.tooltip.view);
    const geometry::Size<Pixels> viewport = viewport_size();
    geometry::Size<Pixels> size =
        element.layout_as_root({AvailableSpace::max_content(), AvailableSpace::max_content()}, *this, app);
    if (size.width > viewport.width) {
      element = element::into_any_element(request.tooltip.view);
      size = element.layout_as_root({viewport.width, AvailableSpace::max_content()}, *this, app);
    }
    const Point<Pixels> mouse = request.tooltip.mouse_position;
    const geometry::Bounds<Pixels> bounds{
        {tooltip_axis(mouse.x, size.width, viewport.width), tooltip_axis(mouse.y, size.height, viewport.height)},
        size};
    const auto& check = request.tooltip.check_visible_and_update;
    if (check && !(*check)(bounds, *this, app)) continue;
    (void)element.prepaint_at(bounds.origin, *this, app);
    shown_tooltip_bounds_ = tooltip::TooltipBounds{request.id, bounds};
    return element;
  }
  return std::nullopt;
}

void Window::report_focus_change(const dispatch::FocusPath& previous_path, bool previous_active, app::App& app) {
  const dispatch::FocusPath current_path = focus_path_of(rendered_frame_);
  const bool current_active = rendered_frame_.window_active;
  if (std::ranges::equal(previous_path, current_path) && previous_active == current_active) return;
  if (previous_path.size() != 0 && current_path.size() == 0) {
    focus_lost_listeners_.retain({}, [&](FocusLostListener& listener) { return listener(*this, app); });
  }
  const focus::WindowFocusEvent event{
      previous_active ? to_vector(previous_path) : std::vector<focus::FocusId>{},
      current_active ? to_vector(current_path) : std::vector<focus::FocusId>{},
  };
  focus_listeners_.retain({}, [&](FocusListener& listener) { return listener(event, *this, app); });
}

subscription::Subscription Window::on_focus(FocusListener listener) {
  auto [subscription, activate] = focus_listeners_.insert({}, std::move(listener));
  activate();
  return std::move(subscription);
}

subscription::Subscription Window::on_focus_lost(FocusLostListener listener) {
  auto [subscription, activate] = focus_lost_listeners_.insert({}, std::move(listener));
  activate();
  return std::move(subscription);
}

}  // namespace zuda::window
