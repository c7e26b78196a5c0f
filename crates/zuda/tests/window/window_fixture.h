#pragma once

// A window whose draws build what the test gives them: each draw runs
// `build(Window&, App&)` while the root view's element prepaints (FrameView).

#include <functional>
#include <utility>

#include "app/app_fixture.h"
#include "zuda/window/window.h"

namespace zuda::tests {

struct WindowFixture : AppFixture {
  using Build = std::function<void(window::Window&, App&)>;

  Build build;
  windowing::AnyWindowHandle handle = open_frame_window([this](window::Window& window, App& app) {
    if (build) build(window, app);
  });

  // f(Window&, App&) inside one window update.
  template <typename F>
  auto in_window(F f) {
    return *update_window(handle, std::move(f));
  }

  // One draw that builds `frame`.
  void draw(Build frame) {
    build = std::move(frame);
    in_window([](window::Window& window, App& app) { window.draw(app); });
  }
};

}  // namespace zuda::tests
