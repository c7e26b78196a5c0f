#include "zuda/hitbox/hitbox.h"

#include <algorithm>

namespace zuda::hitbox {

bool Hitbox::is_hovered(const MouseHitTest& hit_test) const {
  const auto hovered = std::min(hit_test.hover_hitbox_count, hit_test.ids.size());
  return std::ranges::find(hit_test.ids.begin(), hit_test.ids.begin() + static_cast<std::ptrdiff_t>(hovered), id) !=
         hit_test.ids.begin() + static_cast<std::ptrdiff_t>(hovered);
}

bool Hitbox::should_handle_scroll(const MouseHitTest& hit_test) const {
  return std::ranges::find(hit_test.ids, id) != hit_test.ids.end();
}

}  // namespace zuda::hitbox
