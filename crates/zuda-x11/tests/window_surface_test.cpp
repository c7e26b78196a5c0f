#include "window_surface.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <EGL/eglext.h>

#include <cstdlib>

#include "x11_test_support.h"
#include "zuda_gl/testing/gl_test_device.h"
#include "zuda_gl/testing/scene_builders.h"

// Last: Xlib's macros must not meet the headers above.
#include <X11/Xlib.h>

namespace zuda_x11 {
namespace {

struct Rgb {
  std::uint8_t red, green, blue;
  friend bool operator==(const Rgb&, const Rgb&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Rgb& rgb) {
    return out << "rgb(" << int(rgb.red) << ", " << int(rgb.green) << ", " << int(rgb.blue) << ")";
  }
};

// One pixel of `window` as the server holds it (a 24-bit visual: blue,
// green, red, pad in memory).
Rgb pixel_of(XConnection& connection, xcb_window_t window, int x, int y) {
  const auto cookie = xcb_get_image(connection.xcb(), XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x),
                                    static_cast<std::int16_t>(y), 1, 1, ~0u);
  xcb_get_image_reply_t* reply = xcb_get_image_reply(connection.xcb(), cookie, nullptr);
  if (reply == nullptr || xcb_get_image_data_length(reply) < 3) {
    std::free(reply);
    ADD_FAILURE() << "no image of the window";
    return {};
  }
  const std::uint8_t* bytes = xcb_get_image_data(reply);
  const Rgb rgb{bytes[2], bytes[1], bytes[0]};
  std::free(reply);
  return rgb;
}

TEST(WindowSurface, AFrameDrawnThroughTheWindowSurfaceReachesTheWindow) {
  auto connection = open_test_connection();
  ASSERT_TRUE(connection);
  zuda_gl::testing::set_up_test_rendering();
  auto device = zuda_gl::Device::on_native_display(EGL_PLATFORM_X11_KHR, connection->display());
  ASSERT_TRUE(device) << device.error().report();
  const auto visual = visual_of((*device)->display(), (*device)->config(), *connection->screen());
  ASSERT_TRUE(visual) << visual.error().report();

  xcb_connection_t* xcb = connection->xcb();
  const xcb_colormap_t colormap = xcb_generate_id(xcb);
  xcb_create_colormap(xcb, XCB_COLORMAP_ALLOC_NONE, colormap, connection->root(), visual->id);
  const xcb_window_t window = xcb_generate_id(xcb);
  const std::uint32_t values[] = {0, XCB_EVENT_MASK_STRUCTURE_NOTIFY, colormap};
  xcb_create_window(xcb, visual->depth, window, connection->root(), 10, 10, 64, 48, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    visual->id, XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP, values);
  xcb_map_window(xcb, window);
  connection->flush();
  bool mapped = false;
  connection->set_event_handler([&](XEvent& event) { mapped = mapped || event.type == MapNotify; });
  ASSERT_TRUE(drain_until(*connection, [&] { return mapped; }));

  auto renderer = zuda_gl::GlRenderer::for_window(
      *device, zuda_gl::create_instance_buffer_store(*device), window_surface(window),
      {.drawable_size = {geometry::DevicePixels(64), geometry::DevicePixels(48)}, .opaque = true});
  ASSERT_TRUE(renderer) << renderer.error().report();
  zuda::scene::Scene scene;
  scene.insert_primitive(zuda_gl::testing::solid_quad(zuda_gl::testing::rect(16, 8, 32, 24),
                                                      zuda_gl::testing::rgba(1, 0, 0)));
  scene.finish();
  (*renderer)->draw(scene);

  EXPECT_EQ(pixel_of(*connection, window, 32, 20), (Rgb{255, 0, 0}));
  EXPECT_EQ(pixel_of(*connection, window, 4, 4), (Rgb{0, 0, 0}));
}

}  // namespace
}  // namespace zuda_x11
