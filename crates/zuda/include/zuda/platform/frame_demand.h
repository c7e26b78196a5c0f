#pragma once

// FrameDemand: what a platform window implements, beside PlatformWindow, when
// it asks for frames only while its window has something to draw, instead of
// at every refresh of its display. The framework tells it each time the
// window may need a frame: at the end of every update that leaves the window
// dirty or with a frame waiting to be presented (AppManager::flush_windows),
// and when a callback is registered for the window's next frame
// (Window::on_next_frame). It then asks for one at the next refresh, and may
// stop asking once a frame request finds nothing to draw.
//
// Threads: the main thread.

#include "zuda/platform/platform_window.h"

namespace zuda::platform {

class FrameDemand {
 public:
  // Cheap and idempotent: called often while the window stays dirty.
  virtual void frame_needed() = 0;

 protected:
  ~FrameDemand() = default;
};

// Tells `window` that a frame is needed, when it paces frames on demand.
inline void frame_needed(PlatformWindow& window) {
  if (auto* demand = dynamic_cast<FrameDemand*>(&window)) demand->frame_needed();
}

}  // namespace zuda::platform
