// Output reuse and rollback: marks of the next frame's lists, the replay of
// a rendered frame's range into the next frame, and the undoing of a failed
// prepaint.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "xlog/fatal.h"
#include "zuda/line/line_box_state_cache.h"
#include "zuda/window/window.h"

namespace zuda::window {
namespace {

// Stops the program unless start <= end <= length.
void check_range(std::string_view list, std::size_t start, std::size_t end, std::size_t length) {
  // Empty ranges pass, as does one ending exactly at the length: 3..5 of 5 is accepted, 3..6 of 5
  // stops the program.
  if (start <= end && end <= length) return;
  xlog::fatal(fmt::format("reuse of {} {}..{} is outside the rendered frame's {}", list, start, end, length));
}

// Cuts the list back to its first `length` entries; a shorter list stays as it is. Erasing, unlike
// resize, does not require T to have a default constructor.
template <typename T>
void truncate(std::vector<T>& list, std::size_t length) {
  if (length < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(length), list.end());
}

// Moves the entries start..end of `from` to the end of `to`, leaving empty ones.
template <typename T>
void move_entries(std::vector<std::optional<T>>& from, std::size_t start, std::size_t end,
                  std::vector<std::optional<T>>& to) {
  // The source keeps its size, so marks recorded against it stay valid. Exchanging with nullopt
  // matters: moving from an optional alone would leave it engaged around a moved-out value.
  for (std::size_t ix = start; ix < end; ++ix) to.push_back(std::exchange(from[ix], std::nullopt));
}

}  // namespace

// A mark is the current length of the lists that prepaint appends to. Two marks around an
// element's prepaint bound what it added: with 4 hitboxes before and 7 after, entries 4, 5 and 6
// are its own. The hitbox inserters have no mark, as they run parallel to the hitboxes and share
// their index.
PrepaintMark Window::prepaint_index() const {
  return PrepaintMark{
      .hitboxes = next_frame_.hitboxes.size(),
      .tooltip_requests = next_frame_.tooltip_requests.size(),
      .deferred_draws = next_frame_.deferred_draws.size(),
      .dispatch_nodes = next_frame_.dispatch_tree.size(),
      .accessed_element_states = next_frame_.accessed_element_states.size(),
      .line_layouts = paint_.line_box_state_cache().line_layout_index(),
      .cached_view_reads = next_frame_.cached_view_reads.size(),
  };
}

// The counterpart for paint. Element-state keys and line layouts appear in both kinds of mark
// because both phases add to them. The mouse listeners' moves are indexed by the mouse listener
// mark.
PaintMark Window::paint_index() const {
  return PaintMark{
      .paint_operations = next_frame_.scene.paint_operations().size(),
      .mouse_listeners = next_frame_.mouse_listeners.size(),
      .input_handlers = next_frame_.input_handlers.size(),
      .cursor_styles = next_frame_.cursor_styles.size(),
      .accessed_element_states = next_frame_.accessed_element_states.size(),
      .tab_stop_operations = next_frame_.tab_stops.operations().size(),
      .window_control_hitboxes = next_frame_.window_control_hitboxes.size(),
      .line_layouts = paint_.line_box_state_cache().line_layout_index(),
  };
}

void Window::reuse_prepaint(const PrepaintRange& range) { reuse_prepaint(range, nullptr, nullptr); }

void Window::reuse_prepaint(const PrepaintRange& range, const geometry::Move<geometry::Pixels>& move) {
  reuse_prepaint(range, nullptr, &move);
}

// Appends the rendered frame's range to the end of the next frame's lists, so entries may land at
// other indices than they had. The frame ranges are checked before the first change. `move`, when
// given, shifts the copied hitboxes; `open`, when given, is handed to the dispatch tree, which
// then uses reuse_nodes in place of reuse_subtree.
void Window::reuse_prepaint(const PrepaintRange& range, std::vector<dispatch::NodeIndex>* open,
                            const geometry::Move<geometry::Pixels>* move) {
  const PrepaintMark& start = range.start;
  const PrepaintMark& end = range.end;
  Frame& rendered = rendered_frame_;
  Frame& next = next_frame_;
  check_range("hitboxes", start.hitboxes, end.hitboxes, rendered.hitboxes.size());
  check_range("tooltip requests", start.tooltip_requests, end.tooltip_requests, rendered.tooltip_requests.size());
  check_range("deferred draws", start.deferred_draws, end.deferred_draws, rendered.deferred_draws.size());
  check_range("dispatch nodes", start.dispatch_nodes, end.dispatch_nodes, rendered.dispatch_tree.size());
  check_range("element-state keys", start.accessed_element_states, end.accessed_element_states,
              rendered.accessed_element_states.size());
  check_range("cached views' reads", start.cached_view_reads, end.cached_view_reads,
              rendered.cached_view_reads.size());

  // Same ids, bounds and masks: hover computed from them stays true.
  const std::size_t first_hitbox = next.hitboxes.size();
  next.hitboxes.insert(next.hitboxes.end(), rendered.hitboxes.begin() + static_cast<std::ptrdiff_t>(start.hitboxes),
                       rendered.hitboxes.begin() + static_cast<std::ptrdiff_t>(end.hitboxes));
  if (move) {
    // Same ids at the moved place: the pointer's next position finds them there.
    for (std::size_t ix = first_hitbox; ix < next.hitboxes.size(); ++ix) {
      hitbox::Hitbox& hitbox = next.hitboxes[ix];
      hitbox.bounds = move->moved(hitbox.bounds);
      hitbox.content_mask.bounds = move->mask(hitbox.content_mask.bounds);
    }
  }
  // Copied with the hitbox range, which keeps the two lists the same length and entry ix of one
  // belonging to entry ix of the other.
  next.hitbox_inserters.insert(next.hitbox_inserters.end(),
                               rendered.hitbox_inserters.begin() + static_cast<std::ptrdiff_t>(start.hitboxes),
                               rendered.hitbox_inserters.begin() + static_cast<std::ptrdiff_t>(end.hitboxes));
  // Requests are moved, not copied, so the rendered frame is left with empty entries and can hand
  // over a given range once.
  move_entries(rendered.tooltip_requests, start.tooltip_requests, end.tooltip_requests, next.tooltip_requests);
  // Frame::finish carries the states of these keys over.
  next.accessed_element_states.insert(
      next.accessed_element_states.end(),
      rendered.accessed_element_states.begin() + static_cast<std::ptrdiff_t>(start.accessed_element_states),
      rendered.accessed_element_states.begin() + static_cast<std::ptrdiff_t>(end.accessed_element_states));
  paint_.line_box_state_cache().reuse_layouts({start.line_layouts, end.line_layouts});
  next.cached_view_reads.insert(next.cached_view_reads.end(),
                                rendered.cached_view_reads.begin() + static_cast<std::ptrdiff_t>(start.cached_view_reads),
                                rendered.cached_view_reads.begin() + static_cast<std::ptrdiff_t>(end.cached_view_reads));

  const dispatch::NodeRange node_range{start.dispatch_nodes, end.dispatch_nodes};
  const dispatch::ReusedSubtree nodes =
      open ? next.dispatch_tree.reuse_nodes(node_range, rendered.dispatch_tree, focused_, *open)
           : next.dispatch_tree.reuse_subtree(node_range, rendered.dispatch_tree, focused_);
  // Set when the copied nodes include the focused one; otherwise the next frame's focus keeps
  // whatever value it has.
  if (nodes.contains_focus) next.focus = focused_;

  // The elements belonged to the old frame; the draw replays these from
  // their recorded ranges, under the node that corresponds to their parent.
  for (std::size_t ix = start.deferred_draws; ix < end.deferred_draws; ++ix) {
    const DeferredDraw& old = rendered.deferred_draws[ix];
    // The parent index is shifted from the old tree to the new one. If the copied nodes started at
    // 10 and now start at 25, a parent at 12 becomes 12 - 10 + 25 = 27. The prepaint and paint
    // ranges are not shifted, because they still refer to the rendered frame.
    next.deferred_draws.push_back(DeferredDraw{
        .element_id_stack = old.element_id_stack.clone(),
        .text_styles = old.text_styles,
        .element = std::nullopt,
        .current_view = old.current_view,
        .priority = old.priority,
        .parent_node = old.parent_node - nodes.source.start + nodes.copied.start,
        .absolute_offset = old.absolute_offset,
        .prepaint_range = old.prepaint_range,
        .paint_range = old.paint_range,
    });
  }
}

void Window::reuse_paint(const PaintRange& range) { reuse_paint(range, nullptr); }

void Window::reuse_paint(const PaintRange& range, const geometry::Move<geometry::Pixels>& move) {
  reuse_paint(range, &move);
}

// Paint's half of the reuse, built like reuse_prepaint: check the ranges, then append. Input
// handlers and mouse listeners are moved out of the rendered frame, while cursor styles, keys and
// control hitboxes are copied.
void Window::reuse_paint(const PaintRange& range, const geometry::Move<geometry::Pixels>* move) {
  const PaintMark& start = range.start;
  const PaintMark& end = range.end;
  Frame& rendered = rendered_frame_;
  Frame& next = next_frame_;
  check_range("cursor styles", start.cursor_styles, end.cursor_styles, rendered.cursor_styles.size());
  check_range("input handlers", start.input_handlers, end.input_handlers, rendered.input_handlers.size());
  check_range("mouse listeners", start.mouse_listeners, end.mouse_listeners, rendered.mouse_listeners.size());
  check_range("element-state keys", start.accessed_element_states, end.accessed_element_states,
              rendered.accessed_element_states.size());
  const auto tab_stops = rendered.tab_stops.operations();
  check_range("tab stops", start.tab_stop_operations, end.tab_stop_operations, tab_stops.size());
  check_range("window control hitboxes", start.window_control_hitboxes, end.window_control_hitboxes,
              rendered.window_control_hitboxes.size());

  next.cursor_styles.insert(next.cursor_styles.end(),
                            rendered.cursor_styles.begin() + static_cast<std::ptrdiff_t>(start.cursor_styles),
                            rendered.cursor_styles.begin() + static_cast<std::ptrdiff_t>(end.cursor_styles));
  // First index of the handlers about to be appended; the shift further down starts here, so
  // handlers painted afresh in this frame are not moved.
  const std::size_t first_input_handler = next.input_handlers.size();
  move_entries(rendered.input_handlers, start.input_handlers, end.input_handlers, next.input_handlers);
  move_entries(rendered.mouse_listeners, start.mouse_listeners, end.mouse_listeners, next.mouse_listeners);
  const std::size_t first_move = next.mouse_listener_moves.size();
  // Taken with the mouse listener marks: the entry at an index says how far the listener at that
  // index has moved since it was painted.
  next.mouse_listener_moves.insert(
      next.mouse_listener_moves.end(),
      rendered.mouse_listener_moves.begin() + static_cast<std::ptrdiff_t>(start.mouse_listeners),
      rendered.mouse_listener_moves.begin() + static_cast<std::ptrdiff_t>(end.mouse_listeners));
  if (move) {
    // They keep what they captured at paint and are told how far it moved.
    const auto add_move = [&](geometry::Point<geometry::Pixels>& moved_by) {
      // Added to the earlier distance, not stored in its place, since a listener can be reused
      // over several frames. One moved down by 10 before and up by 4 now has moved by 6 in total.
      moved_by = {moved_by.x + move->offset.x, moved_by.y + move->offset.y};
    };
    for (std::size_t ix = first_input_handler; ix < next.input_handlers.size(); ++ix) {
      // Moved-out or empty entries keep their slot in the list and are skipped here.
      if (next.input_handlers[ix]) add_move(next.input_handlers[ix]->moved_by);
    }
    for (std::size_t ix = first_move; ix < next.mouse_listener_moves.size(); ++ix) {
      add_move(next.mouse_listener_moves[ix]);
    }
  }
  next.accessed_element_states.insert(
      next.accessed_element_states.end(),
      rendered.accessed_element_states.begin() + static_cast<std::ptrdiff_t>(start.accessed_element_states),
      rendered.accessed_element_states.begin() + static_cast<std::ptrdiff_t>(end.accessed_element_states));
  // subspan takes an offset and a count, so a range 3..5 becomes offset 3 with 2 operations.
  next.tab_stops.replay(tab_stops.subspan(start.tab_stop_operations, end.tab_stop_operations - start.tab_stop_operations));
  // The platform asks which control is under the pointer of the frame on screen.
  next.window_control_hitboxes.insert(
      next.window_control_hitboxes.end(),
      rendered.window_control_hitboxes.begin() + static_cast<std::ptrdiff_t>(start.window_control_hitboxes),
      rendered.window_control_hitboxes.begin() + static_cast<std::ptrdiff_t>(end.window_control_hitboxes));
  paint_.line_box_state_cache().reuse_layouts({start.line_layouts, end.line_layouts});
  // Clipped and ordered afresh; stops the program for a range outside the rendered scene.
  const xstd::Range operations{start.paint_operations, end.paint_operations};
  // The scene works in scaled pixels while the move is in logical ones, hence the conversion by
  // the window's scale factor.
  if (move) {
    next.scene.replay(operations, rendered.scene, move->scale(scale_factor()));
  } else {
    next.scene.replay(operations, rendered.scene);
  }
}

// Tells whether a range can be reused at a moved place. Ranges with deferred draws, tooltip
// requests or window control hitboxes are refused, because the reuse functions carry those over
// without applying the move to them. Beyond that, the move must keep whole the hitboxes as well as
// the painted operations.
bool Window::keeps_whole(const PrepaintRange& prepainted, const PaintRange& painted,
                         const geometry::Move<geometry::Pixels>& move) const {
  const Frame& rendered = rendered_frame_;
  check_range("hitboxes", prepainted.start.hitboxes, prepainted.end.hitboxes, rendered.hitboxes.size());
  // Marks are list lengths, so equal marks mean that nothing was added between them.
  const auto none = [](std::size_t start, std::size_t end) { return start == end; };
  if (!none(prepainted.start.deferred_draws, prepainted.end.deferred_draws) ||
      !none(prepainted.start.tooltip_requests, prepainted.end.tooltip_requests) ||
      !none(painted.start.window_control_hitboxes, painted.end.window_control_hitboxes)) {
    return false;
  }
  const auto first = rendered.hitboxes.begin();
  // An empty range counts as whole, so an element without hitboxes is decided by its painted
  // operations.
  const bool hitboxes_whole =
      std::all_of(first + static_cast<std::ptrdiff_t>(prepainted.start.hitboxes),
                  first + static_cast<std::ptrdiff_t>(prepainted.end.hitboxes),
                  [&](const hitbox::Hitbox& hitbox) { return move.keeps_whole(hitbox.bounds); });
  // The scene is examined only once the hitboxes have passed.
  return hitboxes_whole &&
         rendered.scene.keeps_whole({painted.start.paint_operations, painted.end.paint_operations},
                                    move.scale(scale_factor()));
}

// Appends one pair per entity read, with the reading view first. For view 7 with reads 7, 9 and 12
// it adds the pairs 7, 9 and 7, 12.
void Window::record_view_reads(entity::EntityId view, const entity::EntityIdSet& reads) {
  for (const entity::EntityId read : reads) {
    if (read == view) continue;  // the view's own notification walks its node
    next_frame_.cached_view_reads.push_back({view, read});
  }
}

// Undoes a prepaint by cutting the lists back to a mark that prepaint_index took earlier in the
// same frame. With a mark of 4 hitboxes and 7 now present, the last three go. A mark from another
// frame would cut at an unrelated place.
void Window::truncate_prepaint(const PrepaintMark& mark) {
  // Counts rollbacks, so a change in the value shows that some prepaint was undone in between.
  ++undone_prepaints_;
  truncate(next_frame_.hitboxes, mark.hitboxes);
  // Uses the hitbox mark, which keeps the inserters parallel to the hitboxes after the cut.
  truncate(next_frame_.hitbox_inserters, mark.hitboxes);
  truncate(next_frame_.tooltip_requests, mark.tooltip_requests);
  truncate(next_frame_.deferred_draws, mark.deferred_draws);
  next_frame_.dispatch_tree.truncate(mark.dispatch_nodes);
  truncate(next_frame_.accessed_element_states, mark.accessed_element_states);
  truncate(next_frame_.cached_view_reads, mark.cached_view_reads);
  // The layouts live in the cache and not in the frame, so they have to be rolled back separately
  // to stay in step with the other lists.
  paint_.line_box_state_cache().truncate_layouts(mark.line_layouts);
}

}  // namespace zuda::window
