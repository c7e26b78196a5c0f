#pragma once

// A window on the test platform to paint into, and small builders for the
// geometry paint tests compare.

#include <utility>

#include "app/app_fixture.h"
#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "zuda/font/font.h"
#include "zuda/testing/test_window.h"
#include "zuda/window/window.h"

namespace zuda::tests {

inline geometry::Bounds<geometry::Pixels> rect(float x, float y, float width, float height) {
  return {{geometry::px(x), geometry::px(y)}, {geometry::px(width), geometry::px(height)}};
}

inline scene::ScaledBounds scaled_rect(float x, float y, float width, float height) {
  return {{geometry::ScaledPixels(x), geometry::ScaledPixels(y)},
          {geometry::ScaledPixels(width), geometry::ScaledPixels(height)}};
}

inline font::Font system_ui_font() {
  font::Font font;
  font.family = ".SystemUIFont";
  return font;
}

struct PaintFixture : AppFixture {
  windowing::AnyWindowHandle handle = open_window("paint");

  // The native window, to change its scale factor.
  zuda::testing::TestWindow& test_window() { return *platform->windows().back(); }

  // f(Window&, App&) inside one window update.
  template <typename F>
  auto in_window(F f) {
    return *update_window(handle, std::move(f));
  }
};

}  // namespace zuda::tests
