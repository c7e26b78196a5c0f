/*
 * Implements the record of what one draw registers: element states, listeners, hitboxes, the
 * dispatch tree and the scene. Once a frame is built, finish draws the element states it accessed
 * out of the previous frame and closes the scene. hit_test then answers which hitboxes lie under a
 * point, and clear empties the frame. The two rebased functions translate positions in these lists
 * from one range to another.
 */
#include "zuda/window/frame.h"

#include "zuda/window/window.h"

namespace zuda::window {

Frame::Frame(dispatch::DispatchTree dispatch_tree) : dispatch_tree(std::move(dispatch_tree)) {}
Frame::Frame(Frame&&) noexcept = default;
Frame& Frame::operator=(Frame&&) noexcept = default;
Frame::~Frame() = default;

namespace {

// Keeps the distance from the start of the range: position 13 in a range starting at 10 becomes 7
// in one starting at 4.
std::size_t shifted(std::size_t position, std::size_t from, std::size_t to) { return position - from + to; }

}  // namespace

// The lists grow independently of each other, so each position is shifted by the offset of its own
// list.
PrepaintMark rebased(const PrepaintMark& mark, const PrepaintMark& from, const PrepaintMark& to) {
  return {
      .hitboxes = shifted(mark.hitboxes, from.hitboxes, to.hitboxes),
      .tooltip_requests = shifted(mark.tooltip_requests, from.tooltip_requests, to.tooltip_requests),
      .deferred_draws = shifted(mark.deferred_draws, from.deferred_draws, to.deferred_draws),
      .dispatch_nodes = shifted(mark.dispatch_nodes, from.dispatch_nodes, to.dispatch_nodes),
      .accessed_element_states =
          shifted(mark.accessed_element_states, from.accessed_element_states, to.accessed_element_states),
      .line_layouts = shifted(mark.line_layouts, from.line_layouts, to.line_layouts),
      .cached_view_reads = shifted(mark.cached_view_reads, from.cached_view_reads, to.cached_view_reads),
  };
}

PaintMark rebased(const PaintMark& mark, const PaintMark& from, const PaintMark& to) {
  return {
      .paint_operations = shifted(mark.paint_operations, from.paint_operations, to.paint_operations),
      .mouse_listeners = shifted(mark.mouse_listeners, from.mouse_listeners, to.mouse_listeners),
      .input_handlers = shifted(mark.input_handlers, from.input_handlers, to.input_handlers),
      .cursor_styles = shifted(mark.cursor_styles, from.cursor_styles, to.cursor_styles),
      .accessed_element_states =
          shifted(mark.accessed_element_states, from.accessed_element_states, to.accessed_element_states),
      .tab_stop_operations = shifted(mark.tab_stop_operations, from.tab_stop_operations, to.tab_stop_operations),
      .window_control_hitboxes =
          shifted(mark.window_control_hitboxes, from.window_control_hitboxes, to.window_control_hitboxes),
      .line_layouts = shifted(mark.line_layouts, from.line_layouts, to.line_layouts),
  };
}

// mouse_listeners and mouse_listener_moves are read by the same index, so they must be emptied
// together.
void Frame::clear() {
  element_states.clear();
  accessed_element_states.clear();
  mouse_listeners.clear();
  mouse_listener_moves.clear();
  dispatch_tree.clear();
  scene.clear();
  input_handlers.clear();
  tooltip_requests.clear();
  cursor_styles.clear();
  hitboxes.clear();
  hitbox_inserters.clear();
  window_control_hitboxes.clear();
  deferred_draws.clear();
  tab_stops.clear();
  cached_view_reads.clear();
  focus.reset();
}

void Frame::finish(Frame& previous) {
  // The node itself moves across: a frame that replays most of the last one
  // allocates nothing for the states it keeps.
  for (const ElementStateKey& key : accessed_element_states) {
    auto node = previous.element_states.extract(key);
    // Nothing is left to carry over when the state was already taken during the draw, or when its
    // key stands in the list twice.
    if (node.empty()) continue;
    auto placed = element_states.insert(std::move(node));
    // On a key already present, insert hands the node back unplaced, and its value then replaces
    // the one stored in this frame.
    if (!placed.inserted) placed.position->second = std::move(placed.node.mapped());
  }
  scene.finish();
}

// Walks from the last inserted hitbox to the first, so the ids come out topmost first. The first
// hover_hitbox_count of them count as hovered. With A over B over C, where B is
// BlockMouseExceptScroll, the ids are A, B, C and the count is 2; if B is BlockMouse, C is not
// listed at all.
hitbox::MouseHitTest Frame::hit_test(geometry::Point<geometry::Pixels> position) const {
  hitbox::MouseHitTest result;
  std::optional<std::size_t> hover_count;
  for (auto it = hitboxes.rbegin(); it != hitboxes.rend(); ++it) {
    // A hitbox reacts only where its content mask leaves it visible.
    const hitbox::ContentMask clipped = hitbox::ContentMask{it->bounds}.intersect(it->content_mask);
    if (!clipped.contains(position)) continue;
    result.ids.push_back(it->id);
    // Only the topmost such hitbox sets the count; one further down must not widen it again.
    if (!hover_count && it->behavior == hitbox::HitboxBehavior::BlockMouseExceptScroll) {
      hover_count = result.ids.size();
    }
    if (it->behavior == hitbox::HitboxBehavior::BlockMouse) break;
  }
  result.hover_hitbox_count = hover_count.value_or(result.ids.size());
  return result;
}

}  // namespace zuda::window
