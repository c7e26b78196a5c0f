#include "zuda/window/frame.h"

#include "zuda/window/window.h"

namespace zuda::window {

Frame::Frame(dispatch::DispatchTree dispatch_tree) : dispatch_tree(std::move(dispatch_tree)) {}
Frame::Frame(Frame&&) noexcept = default;
Frame& Frame::operator=(Frame&&) noexcept = default;
Frame::~Frame() = default;

void Frame::clear() {
  element_states.clear();
  accessed_element_states.clear();
  mouse_listeners.clear();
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
  focus.reset();
}

void Frame::finish(Frame& previous) {
  for (const ElementStateKey& key : accessed_element_states) {
    auto node = previous.element_states.extract(key);
    if (node.empty()) continue;
    element_states.insert_or_assign(key, std::move(node.mapped()));
  }
  scene.finish();
}

hitbox::MouseHitTest Frame::hit_test(geometry::Point<geometry::Pixels> position) const {
  hitbox::MouseHitTest result;
  std::optional<std::size_t> hover_count;
  for (auto it = hitboxes.rbegin(); it != hitboxes.rend(); ++it) {
    const hitbox::ContentMask clipped = hitbox::ContentMask{it->bounds}.intersect(it->content_mask);
    if (!clipped.contains(position)) continue;
    result.ids.push_back(it->id);
    if (!hover_count && it->behavior == hitbox::HitboxBehavior::BlockMouseExceptScroll) {
      hover_count = result.ids.size();
    }
    if (it->behavior == hitbox::HitboxBehavior::BlockMouse) break;
  }
  result.hover_hitbox_count = hover_count.value_or(result.ids.size());
  return result;
}

}  // namespace zuda::window
