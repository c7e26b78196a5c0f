#pragma once

// Shared by the tests that run the whole platform: a LinuxPlatform on the
// test's private X server, and windows opened on it.

#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <string_view>

#include "x11_test_support.h"
#include "zuda/executor/background_executor.h"
#include "zuda/future/task.h"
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
    auto opened = LinuxPlatform::open(LinuxPlatform::Options{data});
    if (!opened) ADD_FAILURE() << opened.error().report();
    else platform = *std::move(opened);
  }
};

struct X11TestRoot {
  static constexpr std::string_view type_name = "zuda_x11::X11TestRoot";
};

inline zuda::windowing::AnyWindowHandle window_handle(std::uint32_t index) {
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

// Fails the test and quits the platform once the bound has passed, unless
// the task it returns is dropped first: a run waiting for X events that
// never come ends.
inline zuda::future::Task<void> quit_at_the_bound(LinuxPlatform& platform) {
  return platform.foreground_executor().spawn([](LinuxPlatform* platform) -> zuda::future::Future<void> {
    co_await platform->background_executor().timer(kXBound);
    ADD_FAILURE() << "the X events did not arrive in time";
    platform->quit();
  }(&platform));
}

// Runs the platform, `launch` first, until the test quits it or the bound has passed.
inline void run_until_quit(LinuxPlatform& platform, const std::function<void()>& launch) {
  std::optional<zuda::future::Task<void>> bound;
  platform.run([&] {
    launch();
    bound.emplace(quit_at_the_bound(platform));
  });
}

}  // namespace zuda_x11
