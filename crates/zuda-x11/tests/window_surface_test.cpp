/*
 * Draws small scenes with OpenGL into real X windows and reads single pixels back from the server
 * to see what arrived. The drawing tests share one course: open the device, map a 64 x 48 window,
 * build a renderer on its surface, draw, then sample points inside and outside the quad. They
 * cover presenting within the draw, presenting later, and a window that keeps its alpha. The last
 * test needs no server and checks only how a see-through configuration is chosen from a list.
 */
#include "window_surface.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "gl_window_support.h"
#include "zuda_gl/testing/scene_builders.h"

namespace zuda_x11 {
namespace {

struct Rgb {
  std::uint8_t red, green, blue;
  friend bool operator==(const Rgb&, const Rgb&) = default;
  // Lets a failed comparison print the colour. The casts matter because a `uint8_t` would be
  // written as a character.
  friend std::ostream& operator<<(std::ostream& out, const Rgb& rgb) {
    return out << "rgb(" << int(rgb.red) << ", " << int(rgb.green) << ", " << int(rgb.blue) << ")";
  }
};

struct Pixel {
  Rgb rgb;
  // Alpha on a 32-bit visual, padding on a 24-bit one.
  std::uint8_t fourth = 0;
};

// One pixel of `window` as the server holds it (blue, green, red, then the
// fourth byte in memory).
Pixel pixel_of(XConnection& connection, xcb_window_t window, int x, int y) {
  const auto cookie = xcb_get_image(connection.xcb(), XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(x),
                                    static_cast<std::int16_t>(y), 1, 1, ~0u);
  xcb_get_image_reply_t* reply = xcb_get_image_reply(connection.xcb(), cookie, nullptr);
  // A missing reply and one too short for a pixel are handled together; `free` accepts null.
  if (reply == nullptr || xcb_get_image_data_length(reply) < 4) {
    std::free(reply);
    // The pixel returned below is all zeros, which equals the black some tests expect, so the
    // recorded failure is what keeps a failed read from passing.
    ADD_FAILURE() << "no image of the window";
    return {};
  }
  const std::uint8_t* bytes = xcb_get_image_data(reply);
  // The bytes are copied out before the reply that holds them is freed.
  const Pixel pixel{{bytes[2], bytes[1], bytes[0]}, bytes[3]};
  std::free(reply);
  return pixel;
}

// A 64x48 window of `visual`, mapped.
xcb_window_t mapped_window(XConnection& connection, const WindowVisual& visual) {
  // The size must agree with `drawable_size` in `kWindowRendering`.
  return mapped_window(connection, visual, 64, 48);
}

// A quad of `color` at (x, 8) 32x24 on a transparent background.
zuda::scene::Scene quad_scene(float x, color::Hsla color) {
  zuda::scene::Scene scene;
  scene.insert_primitive(zuda_gl::testing::solid_quad(zuda_gl::testing::rect(x, 8, 32, 24), color));
  scene.finish();
  return scene;
}

// Covers x from 16 to 47 and y from 8 to 31, so (32, 20) lies in it and (4, 4) outside.
zuda::scene::Scene red_quad_scene() { return quad_scene(16, zuda_gl::testing::rgba(1, 0, 0)); }

constexpr zuda_gl::RendererOptions kWindowRendering{
    .drawable_size = {geometry::DevicePixels(64), geometry::DevicePixels(48)}, .opaque = true};

TEST(WindowSurface, AFrameDrawnThroughTheWindowSurfaceReachesTheWindow) {
  auto gl = gl_on_server();
  ASSERT_TRUE(gl) << gl.error().report();
  auto& [connection, device, visual] = *gl;
  const xcb_window_t window = mapped_window(*connection, visual);

  auto renderer = zuda_gl::GlRenderer::for_window(device, zuda_gl::create_instance_buffer_store(device),
                                                  window_surface(window), kWindowRendering);
  ASSERT_TRUE(renderer) << renderer.error().report();
  (*renderer)->draw(red_quad_scene());

  EXPECT_EQ(pixel_of(*connection, window, 32, 20).rgb, (Rgb{255, 0, 0}));
  // Nothing is drawn at this point, and an opaque window shows the empty background as black.
  EXPECT_EQ(pixel_of(*connection, window, 4, 4).rgb, (Rgb{0, 0, 0}));
}

// Frames swapped on the renderer's own thread: a draw hands its frame over
// and returns, the next draw waits for it, and the window ends up showing the
// last frame drawn, whole.
TEST(WindowSurface, FramesPresentedOffTheMainThreadReachTheWindowInTheirOrder) {
  auto gl = gl_on_server();
  ASSERT_TRUE(gl) << gl.error().report();
  auto& [connection, device, visual] = *gl;
  const xcb_window_t window = mapped_window(*connection, visual);

  zuda_gl::RendererOptions options = kWindowRendering;
  options.present_later = true;
  auto renderer = zuda_gl::GlRenderer::for_window(device, zuda_gl::create_instance_buffer_store(device),
                                                  window_surface(window), options);
  ASSERT_TRUE(renderer) << renderer.error().report();
  // Waits until no frame is pending before reading; a read straight after `draw()` could still
  // find the previous frame.
  const auto shown_when_presented = [&](int x, int y) {
    while ((*renderer)->present_pending()) std::this_thread::yield();
    return pixel_of(*connection, window, x, y).rgb;
  };

  (*renderer)->draw(red_quad_scene());
  EXPECT_EQ(shown_when_presented(32, 20), (Rgb{255, 0, 0}));

  // The quad moves right and turns green, then blue, one frame after the other.
  (*renderer)->draw(quad_scene(24, zuda_gl::testing::rgba(0, 1, 0)));
  (*renderer)->draw(quad_scene(28, zuda_gl::testing::rgba(0, 0, 1)));
  // The green quad spans x 24 to 55 and the blue one 28 to 59, so x = 50 lies in both and is blue
  // only if the last frame won.
  EXPECT_EQ(shown_when_presented(50, 20), (Rgb{0, 0, 255}));
  EXPECT_EQ(shown_when_presented(20, 20), (Rgb{0, 0, 0})) << "where the first quad was";

  // Resized while a frame is on its way: the frame after it is whole.
  (*renderer)->draw(red_quad_scene());
  (*renderer)->update_drawable_size({geometry::DevicePixels(64), geometry::DevicePixels(48)});
  (*renderer)->draw(quad_scene(28, zuda_gl::testing::rgba(0, 0, 1)));
  // Red spans x 16 to 47 and blue 28 to 59. Blue at 50 and black at 20 together show that the last
  // frame arrived and nothing of the red one stayed.
  EXPECT_EQ(shown_when_presented(50, 20), (Rgb{0, 0, 255}));
  EXPECT_EQ(shown_when_presented(20, 20), (Rgb{0, 0, 0}));
}

TEST(WindowSurface, ASeeThroughWindowKeepsItsAlphaOnTheArgbVisual) {
  auto gl = gl_on_server();
  ASSERT_TRUE(gl) << gl.error().report();
  auto& [connection, device, visual] = *gl;
  const auto target = see_through_target(offered_window_configs(device->display(), *connection->screen()));
  // Skipped, not failed: whether such a visual exists depends on the server the test runs on.
  if (!target) GTEST_SKIP() << "this server offers no ARGB visual for OpenGL";
  // The window takes the visual that belongs to the chosen configuration, because EGL can refuse a
  // surface whose configuration doesn't match its window's visual.
  const xcb_window_t window = mapped_window(*connection, target->visual);

  zuda_gl::RendererOptions options = kWindowRendering;
  options.opaque = false;
  // The renderer has to draw with the configuration whose visual the window was created with.
  options.window_config = target->config;
  auto renderer = zuda_gl::GlRenderer::for_window(device, zuda_gl::create_instance_buffer_store(device),
                                                  window_surface(window), options);
  ASSERT_TRUE(renderer) << renderer.error().report() << " (its context shares the device's group, of another configuration)";
  (*renderer)->draw(red_quad_scene());

  const Pixel inside = pixel_of(*connection, window, 32, 20);
  EXPECT_EQ(inside.rgb, (Rgb{255, 0, 0}));
  // The red quad is fully opaque, so its alpha arrives as 255, while the untouched background
  // keeps 0.
  EXPECT_EQ(inside.fourth, 255);
  EXPECT_EQ(pixel_of(*connection, window, 4, 4).fourth, 0) << "the background shows through";
}

TEST(WindowSurface, ABackgroundShowsThroughOnlyWithEightBitsOfAlphaOnAnArgbVisual) {
  // Only the addresses count: they serve as three distinct handles, and the test never reads
  // through them.
  int storage[3] = {};
  const EGLConfig first = &storage[0];
  const EGLConfig second = &storage[1];
  const EGLConfig third = &storage[2];
  const WindowVisual rgb{0x21, 24};
  const WindowVisual argb{0x38a, 32};
  struct Case {
    const char* label;
    // Each entry holds a configuration, its alpha bits and its visual, in the order EGL offers
    // them. An empty visual stands for one the screen doesn't have.
    std::vector<OfferedConfig> offered;
    std::optional<EGLConfig> chosen;
  };
  // Alpha bits and a 32-bit visual are both needed, and either alone yields nothing. In the last
  // case `first` fails on depth, and `second` wins over `third`, which would do as well but comes
  // later.
  const Case cases[] = {
      {"nothing offered", {}, std::nullopt},
      {"only 24-bit visuals", {{first, 8, rgb}, {second, 8, rgb}}, std::nullopt},
      {"a 32-bit visual without alpha bits", {{first, 0, argb}}, std::nullopt},
      {"a visual the screen lacks", {{first, 8, {}}}, std::nullopt},
      {"the first ARGB one in EGL's order", {{first, 8, rgb}, {second, 8, argb}, {third, 8, argb}}, second},
  };
  for (const Case& each : cases) {
    const std::optional<WindowTarget> target = see_through_target(each.offered);
    // Fatal, so that past the `continue` both optionals are known to hold a value and may be
    // dereferenced.
    ASSERT_EQ(target.has_value(), each.chosen.has_value()) << each.label;
    if (!target) continue;
    EXPECT_EQ(target->config, *each.chosen) << each.label;
    EXPECT_EQ(target->visual.depth, 32) << each.label;
    EXPECT_EQ(target->visual.id, argb.id) << each.label;
  }
}

}  // namespace
}  // namespace zuda_x11
