// The draw of a frame: the root view, the deferred draws and one overlay
// (the prompt, else the drag, else a tooltip) laid out, prepainted and
// painted into the next frame, the hit test, the swap, the focus events, the
// entities read and the cursor.

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "element/cached_leaf.h"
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

// Where the records of the rendered frame went in a frame drawn around
// `redrawn`, whose root records start at `prepaint_to` and `paint_to`
// against `prepaint_from` and `paint_from` before. A mark moves with the
// last redrawn leaf whose old records end before it (by dispatch nodes:
// every view pushes one), else with the root; a range that holds a leaf
// only in part has no place.
element::MovedRecords moved_records(const PrepaintMark& prepaint_from, const PrepaintMark& prepaint_to,
                                    const PaintMark& paint_from, const PaintMark& paint_to,
                                    const std::vector<element::RedrawnLeaf>& redrawn) {
  const auto cut = [](const PrepaintRange& range, const PrepaintRange& leaf) {
    const bool overlaps = range.start.dispatch_nodes < leaf.end.dispatch_nodes &&
                          range.end.dispatch_nodes > leaf.start.dispatch_nodes;
    const bool holds = range.start.dispatch_nodes <= leaf.start.dispatch_nodes &&
                       range.end.dispatch_nodes >= leaf.end.dispatch_nodes;
    return overlaps && !holds;
  };
  return element::MovedRecords{
      .prepaint = [&, prepaint_from, prepaint_to](const PrepaintRange& range) -> std::optional<PrepaintRange> {
        PrepaintRange moved = rebased(range, prepaint_from, prepaint_to);
        for (const element::RedrawnLeaf& leaf : redrawn) {
          const PrepaintRange& old = leaf.leaf.prepaint_range;
          if (cut(range, old)) return std::nullopt;
          if (range.start.dispatch_nodes >= old.end.dispatch_nodes) {
            moved.start = rebased(range.start, old.end, leaf.prepainted.end);
          }
          if (range.end.dispatch_nodes >= old.end.dispatch_nodes) {
            moved.end = rebased(range.end, old.end, leaf.prepainted.end);
          }
        }
        return moved;
      },
      .paint = [&, paint_from, paint_to](const PaintRange& range,
                                         const PrepaintRange& prepainted) -> std::optional<PaintRange> {
        PaintRange moved = rebased(range, paint_from, paint_to);
        for (const element::RedrawnLeaf& leaf : redrawn) {
          const PrepaintRange& old = leaf.leaf.prepaint_range;
          if (cut(prepainted, old)) return std::nullopt;
          if (prepainted.start.dispatch_nodes >= old.end.dispatch_nodes) {
            moved.start = rebased(range.start, leaf.leaf.paint_range.end, leaf.painted.end);
          }
          if (prepainted.end.dispatch_nodes >= old.end.dispatch_nodes) {
            moved.end = rebased(range.end, leaf.leaf.paint_range.end, leaf.painted.end);
          }
        }
        return moved;
      },
  };
}

}  // namespace

void Window::draw(app::App& app) {
  ++draws_;
  refreshing_whole_ = refreshing_;
  const std::optional<std::vector<element::CachedLeaf>> alone = invalidate_notified_views();
  app.entity_manager().clear_accessed();
  // What is replayed reads what it read when it was drawn.
  if (alone) app.entity_manager().extend_accessed(rendered_root_->read);
  invalidator_.set_dirty(false);
  paint_.begin_draw();
  // Back in the rendered frame, a reused view can move it into the next one.
  if (std::optional<input::PlatformInputHandler> handler = platform_window().take_input_handler()) {
    rendered_frame_.input_handlers.emplace_back(std::move(*handler));
  }

  invalidator_.set_phase(app::DrawPhase::Prepaint);
  shown_tooltip_bounds_.reset();
  if (!root_view_) xlog::fatal("root view should not be empty");
  RootOutput root_output;
  std::optional<element::AnyElement> root;
  std::vector<element::RedrawnLeaf> redrawn;
  entity::EntityManager::Recorded drawn = app.entities_read_by([&](app::App& app) {
    const PrepaintMark prepaint_start = prepaint_index();
    if (alone) {
      redrawn = prepaint_around(*alone, app);
    } else {
      root.emplace(element::into_any_element(*root_view_));
      (void)root->layout_as_root(AvailableSpace::definite_size(viewport_size()), *this, app);
      (void)root->prepaint_at({}, *this, app);
    }
    root_output.prepaint = {prepaint_start, prepaint_index()};
    const DeferredDrawOrder order = deferred_draw_order();
    prepaint_deferred_draws(order, app);
    std::optional<element::AnyElement> overlay = prepaint_overlay(app);
    input_.hit_test_pointer(next_frame_);

    invalidator_.set_phase(app::DrawPhase::Paint);
    const PaintMark paint_start = paint_index();
    if (alone) {
      paint_around(redrawn, app);
    } else {
      root->paint(*this, app);
    }
    root_output.paint = {paint_start, paint_index()};
    paint_deferred_draws(order, app);
    if (overlay) overlay->paint(*this, app);
  });
  root_output.read_outside_cached_views = std::move(drawn.own);
  if (alone) {
    // What the root read when it last drew, it still stands on.
    const entity::EntityIdSet& before = rendered_root_->read_outside_cached_views;
    root_output.read_outside_cached_views.insert(before.begin(), before.end());
    element::move_replayed_cached_views(*this, rendered_root_->prepaint.start.accessed_element_states,
                                        rendered_root_->prepaint.end.accessed_element_states,
                                        moved_records(rendered_root_->prepaint.start, root_output.prepaint.start,
                                                      rendered_root_->paint.start, root_output.paint.start, redrawn));
  }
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
  root_output.read = app.entity_manager().accessed_ids();
  app.record_entities_accessed(window_id(), invalidator_, root_output.read);
  rendered_root_ = std::move(root_output);
  if (active()) input_.set_cursor(app);

  refreshing_ = false;
  refreshing_whole_ = false;
  invalidator_.set_phase(app::DrawPhase::None);
  native_.frame_drawn();
  // Nothing keeps an element past its frame.
  arena::ELEMENT_ARENA.with_borrow_mut([](arena::Arena& arena) { arena.clear(); });
  // An image the elements held alone went with them.
  paint_.release_gone_images(rendered_frame_.scene);
}

std::optional<std::vector<element::CachedLeaf>> Window::invalidate_notified_views() {
  entity::EntityIdSet notified = invalidator_.take_views();
  const entity::EntityIdSet scrolled = invalidator_.take_scrolled_views();
  const dispatch::DispatchTree& tree = rendered_frame_.dispatch_tree;
  // The view and the views that draw it, up to one already marked: its
  // ancestors are marked too.
  const auto mark_dirty = [&](entity::EntityId id) {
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
  const auto mark = [&](entity::EntityId id) {
    notified_views_.insert(id);
    mark_dirty(id);
  };
  for (const entity::EntityId id : notified) mark(id);
  // A scrolled view draws again, but not as notified: the cached views
  // inside it replay where they stayed in place.
  for (const entity::EntityId id : scrolled) mark_dirty(id);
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
  std::optional<std::vector<element::CachedLeaf>> alone = leaves_to_draw_alone(notified, scrolled);
  invalidator_.return_views(std::move(notified));
  return alone;
}

std::optional<std::vector<element::CachedLeaf>> Window::leaves_to_draw_alone(const entity::EntityIdSet& notified,
                                                                              const entity::EntityIdSet& scrolled) {
  if (refreshing_ || !rendered_root_ || (notified.empty() && scrolled.empty())) return std::nullopt;
  const RootOutput& root = *rendered_root_;
  const dispatch::DispatchTree& tree = rendered_frame_.dispatch_tree;
  // What a cached view read draws that view again (it is among the notified views).
  entity::EntityIdSet read_inside;
  for (const CachedViewRead& read : rendered_frame_.cached_view_reads) {
    if (notified.contains(read.read)) read_inside.insert(read.read);
  }
  for (const entity::EntityId id : notified) {
    if (root.read_outside_cached_views.contains(id)) return std::nullopt;
    if (!tree.view_node(id) && !read_inside.contains(id)) return std::nullopt;
  }
  for (const entity::EntityId id : scrolled) {
    if (!tree.view_node(id)) return std::nullopt;
  }

  std::unordered_map<entity::EntityId, element::CachedLeaf, entity::EntityIdHash> leaves;
  for (element::CachedLeaf& leaf : element::cached_leaves(*this, root.prepaint.start.accessed_element_states,
                                                          root.prepaint.end.accessed_element_states)) {
    const entity::EntityId view = leaf.view;
    leaves.insert_or_assign(view, std::move(leaf));
  }
  // The leaf whose node is `node` or the nearest above it.
  const auto leaf_at_or_above = [&](std::optional<dispatch::NodeIndex> node) -> const element::CachedLeaf* {
    for (std::optional<dispatch::NodeIndex> at = node; at; at = tree.node(*at)->parent) {
      const std::optional<entity::EntityId> view = tree.node(*at)->view_id;
      if (!view) continue;
      if (const auto found = leaves.find(*view); found != leaves.end()) return &found->second;
    }
    return nullptr;
  };
  entity::EntityIdSet chosen;
  // False when the view at `node` lies in no cached leaf: the root draws.
  const auto choose = [&](std::optional<dispatch::NodeIndex> node) {
    const element::CachedLeaf* leaf = leaf_at_or_above(node);
    if (leaf) chosen.insert(leaf->view);
    return leaf != nullptr;
  };
  for (const entity::EntityId id : notified_views_) {
    const std::optional<dispatch::NodeIndex> node = tree.view_node(id);
    if (node && !choose(node)) return std::nullopt;
  }
  for (const entity::EntityId id : scrolled) {
    if (!choose(tree.view_node(id))) return std::nullopt;
  }
  std::vector<element::CachedLeaf> alone;
  for (const entity::EntityId view : chosen) {
    const element::CachedLeaf& leaf = leaves.at(view);
    const std::optional<dispatch::NodeIndex> node = tree.view_node(view);
    // Its own node stands just before its records, else the frame is not as it was drawn.
    if (!node || *node + 1 != leaf.prepaint_range.start.dispatch_nodes) return std::nullopt;
    // One inside another draws with it.
    const dispatch::DispatchNode* own = tree.node(*node);
    if (const element::CachedLeaf* outer = leaf_at_or_above(own->parent); outer && chosen.contains(outer->view)) {
      continue;
    }
    alone.push_back(leaf);
  }
  if (alone.empty()) return std::nullopt;
  std::ranges::sort(alone, {}, [](const element::CachedLeaf& leaf) { return leaf.prepaint_range.start.dispatch_nodes; });
  // In the root's part of the frame, one after another in both phases.
  PrepaintMark prepainted = root.prepaint.start;
  PaintMark painted = root.paint.start;
  for (const element::CachedLeaf& leaf : alone) {
    if (leaf.prepaint_range.start.dispatch_nodes < prepainted.dispatch_nodes ||
        leaf.paint_range.start.paint_operations < painted.paint_operations) {
      return std::nullopt;
    }
    prepainted = leaf.prepaint_range.end;
    painted = leaf.paint_range.end;
  }
  if (prepainted.dispatch_nodes > root.prepaint.end.dispatch_nodes ||
      painted.paint_operations > root.paint.end.paint_operations) {
    return std::nullopt;
  }
  return alone;
}

std::vector<element::RedrawnLeaf> Window::prepaint_around(const std::vector<element::CachedLeaf>& leaves,
                                                          app::App& app) {
  std::vector<element::RedrawnLeaf> redrawn;
  std::vector<dispatch::NodeIndex> open;
  PrepaintMark from = rendered_root_->prepaint.start;
  for (const element::CachedLeaf& leaf : leaves) {
    reuse_prepaint({from, leaf.prepaint_range.start}, &open, nullptr);
    redrawn.push_back(element::prepaint_leaf_again(leaf, *this, app));
    from = leaf.prepaint_range.end;
  }
  reuse_prepaint({from, rendered_root_->prepaint.end}, &open, nullptr);
  for (std::size_t count = open.size(); count > 0; --count) next_frame_.dispatch_tree.pop_node();
  return redrawn;
}

void Window::paint_around(std::vector<element::RedrawnLeaf>& redrawn, app::App& app) {
  PaintMark from = rendered_root_->paint.start;
  for (element::RedrawnLeaf& leaf : redrawn) {
    reuse_paint({from, leaf.leaf.paint_range.start});
    element::paint_leaf_again(leaf, *this, app);
    from = leaf.leaf.paint_range.end;
  }
  reuse_paint({from, rendered_root_->paint.end});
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
