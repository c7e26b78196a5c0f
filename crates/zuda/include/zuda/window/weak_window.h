#pragma once

// WeakWindow: the way back to a window for work that outlives the call that
// started it (the platform's input-method bridge, tasks): the window's handle
// and a weak handle of the application. Using it enters the application
// through WeakApp::update_window, so a window closed meanwhile is reported,
// not touched.

#include "zuda/app/weak_app.h"
#include "zuda/input/input_handler.h"
#include "zuda/windowing/window_id.h"

namespace zuda::window {

struct WeakWindow {
  windowing::AnyWindowHandle handle;
  app::WeakApp app;

  // The input method's way back into the window (input/input_handler.h):
  // an update of it through `app`.
  input::WindowEntry input_entry() const;
};

}  // namespace zuda::window
