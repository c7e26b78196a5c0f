/*
 * Chains presses into multi-clicks by comparing each with the one before, and keeps a count per
 * button for releases.
 */
#include "click_counter.h"

#include <cmath>

namespace zuda_x11 {

std::size_t ClickCounter::press(zuda::mouse::MouseButton button, geometry::Point<geometry::Pixels> position,
                                std::uint32_t time) {
  std::size_t count = 1;
  // Unsigned subtraction survives the timestamp wrap: 4294967200 followed by 100 gives 196 ms,
  // within kInterval.
  if (last_ && last_->button == button && static_cast<std::uint32_t>(time - last_->time) <= kInterval &&
      std::hypot(position.x.value - last_->position.x.value, position.y.value - last_->position.y.value) <=
          kDistance) {
    count = last_->count + 1;
  }
  last_ = Press{button, position, time, count};
  counts_[static_cast<std::size_t>(button)] = count;
  return count;
}

std::size_t ClickCounter::release(zuda::mouse::MouseButton button) const {
  const std::size_t count = counts_[static_cast<std::size_t>(button)];
  return count == 0 ? 1 : count;
}

}  // namespace zuda_x11
