#pragma once

// Shared by the tests that run the whole platform: a LinuxPlatform on the
// test's private X server, and windows opened on it.

#include <filesystem>
#include <memory>
#include <string_view>

#include "x11_test_support.h"
#include "x11_window.h"
#include "xdirs/testing/temp_dir.h"
#include "zuda/future/future.h"
#include "zuda_gl/testing/gl_test_device.h"
#include "zuda_x11/linux_platform.h"

namespace zuda_x11 {

// A platform on the test's X server, with a data folder of its own.
struct PlatformFixture {
  xdirs::testing::TempDir temp;
  std::filesystem::path data = temp.path() / "data";
  std::unique_ptr<LinuxPlatform> platform;

  PlatformFixture() {
    testing::x_server();
    zuda_gl::testing::set_up_test_rendering();
    std::filesystem::create_directories(data);
    platform = std::make_unique<LinuxPlatform>(LinuxPlatform::Options{data});
  }
};

struct X11TestRoot {
  static constexpr std::string_view type_name = "zuda_x11::X11TestRoot";
};

inline zuda::window::AnyWindowHandle window_handle(std::uint32_t index) {
  return {{index, 1}, xstd::TypeId::of<X11TestRoot>()};
}

inline zuda::platform::PlatformWindowBuilder window_at(float x, float y, float width, float height) {
  zuda::platform::PlatformWindowBuilder builder;
  builder.bounds = {{geometry::px(x), geometry::px(y)}, {geometry::px(width), geometry::px(height)}};
  return builder;
}

inline X11Window& x11(const std::unique_ptr<zuda::platform::PlatformWindow>& window) {
  return dynamic_cast<X11Window&>(*window);
}

}  // namespace zuda_x11
