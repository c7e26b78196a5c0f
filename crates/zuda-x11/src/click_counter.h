#pragma once

// ClickCounter: the click count of each press, which X11 does not report. A
// press continues the count of the press before it when it is made with the
// same button, within kInterval of it and within kDistance of where it was
// made; any other press starts again at 1. A release carries the count of
// its button's last press.
//
// Times are the server's millisecond timestamps, which wrap around every
// 49.7 days; positions are window coordinates in logical pixels.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "geometry/pixels.h"
#include "geometry/point.h"
#include "zuda/mouse/mouse_button.h"

namespace zuda_x11 {

class ClickCounter {
 public:
  static constexpr std::uint32_t kInterval = 500;  // ms
  static constexpr float kDistance = 4.0f;         // px

  // The count of a press made now.
  std::size_t press(zuda::mouse::MouseButton button, geometry::Point<geometry::Pixels> position, std::uint32_t time);
  // The count a release of `button` carries.
  std::size_t release(zuda::mouse::MouseButton button) const;

 private:
  struct Press {
    zuda::mouse::MouseButton button;
    geometry::Point<geometry::Pixels> position;
    std::uint32_t time;
    std::size_t count;
  };
  std::optional<Press> last_;
  std::array<std::size_t, 5> counts_{};  // by button
};

}  // namespace zuda_x11
