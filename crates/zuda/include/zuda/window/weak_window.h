#pragma once

// WeakWindow: the way back to a window for work that outlives the call that
// started it (the platform's input-method bridge, tasks): the window's handle
// and a weak handle of the application. Using it enters the application
// through WeakApp::update_window, so a window closed meanwhile is reported,
// not touched.

#include "zuda/app/weak_app.h"
#include "zuda/window/window_id.h"

namespace zuda::window {

struct WeakWindow {
  AnyWindowHandle handle;
  app::WeakApp app;
};

}  // namespace zuda::window
