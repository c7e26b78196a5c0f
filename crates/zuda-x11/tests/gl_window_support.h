#pragma once

// Shared by the tests that draw through the GL device into real windows of
// the test's private server: the device, the visual its windows take, and a
// window of that visual, mapped.

#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "window_surface.h"
#include "x11_test_support.h"
#include "xstd/error.h"
#include "zuda_gl/device.h"
#include "zuda_gl/testing/gl_test_device.h"

namespace zuda_x11 {

struct GlOnServer {
  std::unique_ptr<XConnection> connection;
  std::shared_ptr<zuda_gl::Device> device;
  WindowVisual visual;
};

// The connection, the device on it and the visual of the device's
// configuration; what failed on the way, as an error.
inline xstd::Result<GlOnServer> gl_on_server() {
  auto connection = open_test_connection();
  if (!connection) return xstd::fail("no connection to the test's X server");
  zuda_gl::testing::set_up_test_rendering();
  auto device = XTRY(zuda_gl::Device::on_native_display(EGL_PLATFORM_X11_KHR, connection->display()));
  auto visual = XTRY(visual_of(device->display(), device->config(), *connection->screen()));
  return GlOnServer{std::move(connection), std::move(device), visual};
}

// A window of `visual`, `width` by `height` at the root's origin, mapped:
// viewable once the server answers a request made after the map.
inline xcb_window_t mapped_window(XConnection& connection, const WindowVisual& visual, std::uint16_t width,
                                  std::uint16_t height) {
  xcb_connection_t* xcb = connection.xcb();
  const xcb_colormap_t colormap = xcb_generate_id(xcb);
  xcb_create_colormap(xcb, XCB_COLORMAP_ALLOC_NONE, colormap, connection.root(), visual.id);
  const xcb_window_t window = xcb_generate_id(xcb);
  const std::uint32_t values[] = {0, colormap};
  xcb_create_window(xcb, visual.depth, window, connection.root(), 0, 0, width, height, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, visual.id, XCB_CW_BORDER_PIXEL | XCB_CW_COLORMAP, values);
  xcb_map_window(xcb, window);
  std::free(xcb_get_window_attributes_reply(xcb, xcb_get_window_attributes(xcb, window), nullptr));
  return window;
}

}  // namespace zuda_x11
