#pragma once

// ResizableEvent: what a resizable group emits when the drag of one of its
// boundaries ends. Its one form, a completed resize, carries the panel
// before the boundary and the size it was left with. Debug form
// ("{:?}"): "ResizeCompleted(0, 260 px)".

#include <cstddef>
#include <string>

#include <fmt/core.h>

#include "geometry/pixels.h"
#include "zuda/util/debug_formatter.h"

namespace headless::resizable {

struct ResizableEvent {
  std::size_t ix = 0;       // the resized panel
  geometry::Pixels size{};  // its stored size after the drag's last move

  static ResizableEvent resize_completed(std::size_t ix, geometry::Pixels size) { return {ix, size}; }

  std::string debug_text() const;

  friend bool operator==(const ResizableEvent&, const ResizableEvent&) = default;
};

}  // namespace headless::resizable

template <>
struct fmt::formatter<headless::resizable::ResizableEvent> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const headless::resizable::ResizableEvent& event,
                                       fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "{}", event.debug_text());
  }
};
