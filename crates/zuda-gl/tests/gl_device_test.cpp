/*
 * Covers opening the process's one graphics device, the errors when it cannot be opened, and a
 * renderer that draws to a window surface. Most state is process-wide: the shared test device
 * stays open across tests, so a test that needs to be the first to open one runs in a fresh
 * process. The window tests pass the renderer a function that makes its surface, which lets a
 * pbuffer or a failure take the window's place.
 */
#include "zuda_gl/device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <EGL/eglext.h>

#include <cstdlib>

#include "gl.h"
#include "xlog/line_logger.h"
#include "xlog/testing/fresh_process.h"
#include "gl_support.h"
#include "zuda_gl/testing/gl_test_device.h"

namespace zuda_gl {
namespace {

using testing::rect;
using testing::rgba;
using testing::solid_quad;

TEST(Device, ComesUpWithoutADisplayServer) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  const auto device = testing::test_device();
  ASSERT_NE(device->display(), EGL_NO_DISPLAY);
  EXPECT_GE(device->max_texture_size(), 2048);
  // One device per process: asking again gives the same one.
  EXPECT_EQ(Device::surfaceless().value(), device);
}

// A process opens one device, on one display: this one is the first.
TEST(Device, AnUnreachableDisplayFailsNamingTheEglError) {
  EXPECT_IN_FRESH_PROCESS({
    ::unsetenv("DISPLAY");
    const auto device = Device::on_native_display(EGL_PLATFORM_X11_KHR, nullptr);
    ASSERT_FALSE(device);
    EXPECT_THAT(device.error().report(), ::testing::HasSubstr("EGL_"));
  });
}

TEST(DeviceDeathTest, ThePlatformExitsWithoutAGraphicsDevice) {
  // The exit happens in a child process, so the test run goes on. The pattern is matched against
  // the child's standard error, and the cause must appear before the general message.
  EXPECT_EXIT(
      {
        xlog::install_line_logger(xlog::WallClock::now());
        device_or_exit(xstd::fail("eglInitialize failed: EGL_NOT_INITIALIZED"));
      },
      ::testing::ExitedWithCode(1), "EGL_NOT_INITIALIZED.*unable to access a compatible graphics device");
}

TEST(Device, OnlyOneDisplayIsOpenAtATime) {
  // Must come first: the refusal below depends on a device being open already. The address of an
  // int is no real display, and the expected error concerns the open device, not that address.
  const auto device = testing::test_device();
  int native = 0;
  const auto other = Device::on_native_display(EGL_PLATFORM_X11_KHR, &native);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().message(), "a graphics device is already open on another display");
}

// A pbuffer stands in for a window's surface.
xstd::Result<EGLSurface> pbuffer_surface(EGLDisplay display, EGLConfig, int width, int height) {
  // The configuration offered by the renderer is ignored, because this surface needs one that
  // supports pbuffers.
  const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                      EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                      EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // eglChooseConfig also succeeds when nothing matches, so the count has to be checked as well.
  if (eglChooseConfig(display, config_attributes, &config, 1, &count) != EGL_TRUE || count == 0) {
    return xstd::fail("no pbuffer configuration");
  }
  const EGLint surface_attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  const EGLSurface surface = eglCreatePbufferSurface(display, config, surface_attributes);
  // eglGetError reports on the latest EGL call, so it is read before any other is made.
  if (surface == EGL_NO_SURFACE) return xstd::fail("eglCreatePbufferSurface failed: {}", egl_error_name(eglGetError()));
  return surface;
}

TEST(GlRenderer, DrawsIntoAWindowSurface) {
  const auto device = testing::test_device();
  auto renderer = GlRenderer::for_window(
      device, create_instance_buffer_store(device),
      [](EGLDisplay display, EGLConfig config) { return pbuffer_surface(display, config, 4, 2); },
      {device_size(4, 2), true});
  ASSERT_TRUE(renderer) << renderer.error().report();
  (*renderer)->draw(finished({solid_quad(rect(1, 0, 2, 1), rgba(1, 0, 0))}));

  // The frame is in the surface, which is still current.
  std::vector<std::uint8_t> pixels(4 * 2 * 4);
  // Framebuffer 0 is the surface itself rather than an offscreen target.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadPixels(0, 0, 4, 2, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  const RgbaImage bottom_up{device_size(4, 2), pixels};
  // glReadPixels starts at the bottom row, so the quad in the top row, at x = 1 and 2, appears in
  // the second string.
  EXPECT_THAT(letters(bottom_up), ::testing::ElementsAre("KKKK", "KRRK"));
  EXPECT_FALSE((*renderer)->read_target());

  std::vector<std::uint8_t> png;
  // The bytes are copied inside the callback so that they can be decoded after it returns.
  ASSERT_TRUE((*renderer)->screenshot(finished({}), [&](std::span<const std::uint8_t> bytes) -> xstd::Result<void> {
    png.assign(bytes.begin(), bytes.end());
    return {};
  }));
  // The screenshot shows the empty scene it was given: the red quad drawn before is gone.
  EXPECT_THAT(letters(decode_png(png).value()), ::testing::ElementsAre("KKKK", "KKKK"));
}

TEST(GlRenderer, AWindowSurfaceThatCannotBeMadeFailsTheRenderer) {
  const auto device = testing::test_device();
  const auto renderer = GlRenderer::for_window(
      device, create_instance_buffer_store(device),
      [](EGLDisplay, EGLConfig) -> xstd::Result<EGLSurface> { return xstd::fail("the window is gone"); }, {});
  ASSERT_FALSE(renderer);
  // The outer message names the step that failed, while the function's own error is kept as the
  // root cause.
  EXPECT_EQ(renderer.error().message(), "creating the window's surface");
  EXPECT_EQ(renderer.error().root_cause(), "the window is gone");
}

}  // namespace
}  // namespace zuda_gl
