// A software device's frames reach the window as pixels the platform puts
// there itself, only the areas each frame changed. Read back through the X
// server, the window must show every frame exactly as a whole frame of the
// same scene comes out, whichever way the pixels travel.

#include "x_window_pixels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gl_window_support.h"
#include "xlog/testing/log_capture.h"
#include "zuda_gl/gl_renderer.h"
#include "zuda_gl/testing/scene_builders.h"

namespace zuda_x11 {
namespace {

using namespace zuda::scene;
using zuda_gl::testing::rect;
using zuda_gl::testing::rgba;

// Passes everything on, keeping the areas shown.
class RecordedPixels final : public zuda_gl::WindowPixels {
 public:
  // Takes over `inner` but only refers to `shown`, so the caller's vector must outlive the
  // renderer that ends up owning this object.
  RecordedPixels(std::unique_ptr<zuda_gl::WindowPixels> inner, std::vector<std::vector<WindowArea>>& shown)
      : inner_(std::move(inner)), shown_(shown) {}

  // The renderer writes straight into the inner transport's memory, so recording doesn't change
  // the path the pixels take.
  xstd::Result<std::span<std::uint8_t>> frame_memory(FrameSize size) override { return inner_->frame_memory(size); }
  xstd::Result<void> show(std::span<const WindowArea> areas) override {
    // The span only views the caller's areas, so they are copied. Recording comes before the inner
    // call, so a show that fails still counts as one entry.
    shown_.emplace_back(areas.begin(), areas.end());
    return inner_->show(areas);
  }

 private:
  std::unique_ptr<zuda_gl::WindowPixels> inner_;
  std::vector<std::vector<WindowArea>>& shown_;
};

// A page with a rounded card under a soft shadow, a filled triangle and a
// small quad; `step` moves, recolours and removes parts of it.
Scene page_scene(int step, float width, float height) {
  std::vector<Primitive> primitives;
  primitives.push_back(zuda_gl::testing::solid_quad(rect(0, 0, width, height), rgba(0.96f, 0.96f, 0.93f)));
  // Step 2 leaves the shadow out, so the frame after step 1 has to repaint the page where the
  // shadow's soft edge was.
  if (step != 2) {
    Shadow shadow;
    shadow.blur_radius = geometry::ScaledPixels(5);
    shadow.element_bounds = rect(12, 10, 70, 40);
    // The shadow lies 2 px right of and 3 px below the card that casts it, so it reaches past the
    // card's own bounds.
    shadow.bounds = rect(14, 13, 70, 40);
    shadow.corner_radii = shadow.element_corner_radii = ScaledCorners::all(geometry::ScaledPixels(6));
    shadow.content_mask = zuda_gl::testing::kNoClip;
    shadow.color = rgba(0, 0, 0, 0.35f);
    primitives.push_back(shadow);
  }
  // The card is white at step 0 and pale blue from step 1 on, so only the change from 0 to 1
  // recolours it.
  Quad card = zuda_gl::testing::solid_quad(rect(12, 10, 70, 40), step >= 1 ? rgba(0.8f, 0.9f, 1) : rgba(1, 1, 1));
  card.corner_radii = ScaledCorners::all(geometry::ScaledPixels(6));
  card.border_widths = ScaledEdges::all(geometry::ScaledPixels(1));
  card.border_color = rgba(0.4f, 0.4f, 0.55f);
  primitives.push_back(card);
  // Steps 0 to 4 shift the triangle by 0, 3.5, 7, 10.5 and 14 px. The odd steps put its corners
  // between pixels, where partly covered edges must come out the same in a partial frame.
  const float shift = static_cast<float>(step) * 3.5f;
  Path triangle;
  triangle.bounds = rect(100 + shift, 20, 30, 30);
  triangle.content_mask = zuda_gl::testing::kNoClip;
  triangle.color = Fill::from(rgba(0.2f, 0.6f, 0.3f));
  triangle.vertices = {{{geometry::ScaledPixels(100 + shift), geometry::ScaledPixels(50)}, {0, 1}},
                       {{geometry::ScaledPixels(115 + shift), geometry::ScaledPixels(20)}, {0, 1}},
                       {{geometry::ScaledPixels(130 + shift), geometry::ScaledPixels(50)}, {0, 1}}};
  primitives.push_back(triangle);
  // The quad hangs from the bottom right corner: at (290, 220) in a 320 x 240 window, at (370,
  // 280) in a 400 x 300 one. Between steps of one size only its colour changes.
  primitives.push_back(zuda_gl::testing::solid_quad(rect(width - 30, height - 20, 18, 9),
                                                    step % 2 == 0 ? rgba(0.9f, 0.3f, 0.1f) : rgba(0.1f, 0.3f, 0.9f)));
  Scene scene;
  for (Primitive& primitive : primitives) scene.insert_primitive(std::move(primitive));
  scene.finish();
  return scene;
}

// The window as the server holds it: blue, green, red per pixel, top row
// first (the fourth byte is padding on a 24-bit visual).
std::vector<std::uint8_t> window_rgb(xcb_connection_t* xcb, xcb_window_t window, FrameSize size) {
  // The server handles one connection's requests in order, so this image includes whatever was put
  // into the window earlier on `xcb`. The mask `~0u` asks for all planes.
  const auto cookie = xcb_get_image(xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                    static_cast<std::uint16_t>(size.width.value),
                                    static_cast<std::uint16_t>(size.height.value), ~0u);
  xcb_get_image_reply_t* reply = xcb_get_image_reply(xcb, cookie, nullptr);
  std::vector<std::uint8_t> rgb;
  // A failed read gives an empty vector, which can't equal the pixels of a real frame, so the
  // caller's comparison fails.
  if (reply == nullptr) return rgb;
  const std::uint8_t* bytes = xcb_get_image_data(reply);
  const auto length = static_cast<std::size_t>(xcb_get_image_data_length(reply));
  // Turns the server's order round and drops the fourth byte: 10, 20, 30, 0 becomes 30, 20, 10.
  // The bound `at + 3` stops before an incomplete last pixel.
  for (std::size_t at = 0; at + 3 < length; at += 4) rgb.insert(rgb.end(), {bytes[at + 2], bytes[at + 1], bytes[at]});
  // The caller owns an xcb reply. `bytes` points into it, so it is freed only after the loop.
  std::free(reply);
  return rgb;
}

// A whole frame of the scene, from an offscreen target: red, green, blue.
std::vector<std::uint8_t> whole_frame_rgb(zuda_gl::GlRenderer& offscreen, const Scene& scene) {
  offscreen.draw(scene);
  const auto image = offscreen.read_target();
  std::vector<std::uint8_t> rgb;
  if (!image) {
    // A fatal assertion can't be used in a function that returns a value, so the failure is
    // recorded and an empty vector goes back.
    ADD_FAILURE() << image.error().report();
    return rgb;
  }
  // Alpha is dropped here as the fourth byte is in `window_rgb`, so the two results compare byte
  // for byte.
  for (std::size_t at = 0; at + 3 < image->pixels.size(); at += 4) {
    rgb.insert(rgb.end(), {image->pixels[at], image->pixels[at + 1], image->pixels[at + 2]});
  }
  return rgb;
}

FrameSize frame_size(int width, int height) { return {geometry::DevicePixels(width), geometry::DevicePixels(height)}; }

// X carries window sizes in 16 bits, hence the narrowing; a side above 65535 would wrap.
xcb_window_t mapped_window(XConnection& connection, const WindowVisual& visual, FrameSize size) {
  return mapped_window(connection, visual, static_cast<std::uint16_t>(size.width.value),
                       static_cast<std::uint16_t>(size.height.value));
}

// One way for the pixels to travel. `open` is called anew for each window, so no transport is
// carried over from one window to the next.
struct Transport {
  const char* label;
  std::function<xstd::Result<std::unique_ptr<zuda_gl::WindowPixels>>(PixelWindow)> open;
};

const Transport kTransports[] = {
    {"shared memory",
     [](PixelWindow window) -> xstd::Result<std::unique_ptr<zuda_gl::WindowPixels>> {
       // Opening shared memory can fail, and that error becomes the result. The spelled-out return
       // type lets both entries yield the same base-class pointer.
       return XTRY(SharedMemoryPixels::open(window));
     }},
    {"requests",
     [](PixelWindow window) -> xstd::Result<std::unique_ptr<zuda_gl::WindowPixels>> {
       return std::make_unique<RequestPixels>(window);
     }},
};

// Each step is drawn twice, as an update of the window and as a whole offscreen frame, and the two
// are compared. Stale pixels left outside the shown areas would make them differ.
TEST(WindowPixels, PartialFramesLeaveTheWindowShowingWhatWholeFramesWould) {
  auto gl = gl_on_server();
  ASSERT_TRUE(gl) << gl.error().report();
  auto& [connection, device, visual] = *gl;
  EXPECT_TRUE(device->software()) << "llvmpipe is taken for a hardware device: windows would not use this path";
  auto store = zuda_gl::create_instance_buffer_store(device);

  for (const Transport& transport : kTransports) {
    SCOPED_TRACE(transport.label);
    FrameSize size = frame_size(320, 240);
    const xcb_window_t window = mapped_window(*connection, visual, size);
    auto pixels = transport.open({connection->xcb(), window, visual});
    ASSERT_TRUE(pixels) << pixels.error().report();
    // Declared before the renderer so that it is destroyed after it: the recorder inside the
    // renderer holds a reference to this vector.
    std::vector<std::vector<WindowArea>> shown;
    const zuda_gl::RendererOptions options{.drawable_size = size, .opaque = true};
    auto renderer = zuda_gl::GlRenderer::for_window_pixels(
        device, store, std::make_unique<RecordedPixels>(*std::move(pixels), shown), options);
    ASSERT_TRUE(renderer) << renderer.error().report();
    // Built from the same device, store and options as the window's renderer, so a difference in
    // the pixels comes from the way they reached the window.
    auto offscreen = zuda_gl::GlRenderer::offscreen(device, store, options);
    ASSERT_TRUE(offscreen) << offscreen.error().report();

    struct Step {
      int scene;
      FrameSize size;
      bool whole;  // the size is new: the whole window is shown
    };
    // The entries copy `size` while it is still 320 x 240; the loop's later change to it doesn't
    // reach them.
    const Step steps[] = {
        {0, size, true},
        {1, size, false},  // the card recolours, the triangle and the small quad move
        {2, size, false},  // the shadow goes
        {3, frame_size(400, 300), true},
        {4, frame_size(400, 300), false},
    };
    for (const Step& step : steps) {
      SCOPED_TRACE("step " + std::to_string(step.scene));
      if (step.size != size) {
        size = step.size;
        // The values must stand in the order of the mask's bits, width before height, as 32-bit
        // numbers.
        const std::uint32_t extent[] = {static_cast<std::uint32_t>(size.width.value),
                                        static_cast<std::uint32_t>(size.height.value)};
        // Sent on the connection the transport was opened with, so the server resizes the window
        // before it handles later requests there.
        xcb_configure_window(connection->xcb(), window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, extent);
        (*renderer)->update_drawable_size(size);
        (*offscreen)->update_drawable_size(size);
      }
      const Scene scene = page_scene(step.scene, static_cast<float>(size.width.value),
                                     static_cast<float>(size.height.value));
      const std::size_t before = shown.size();
      (*renderer)->draw(scene);
      while ((*renderer)->present_pending()) std::this_thread::yield();

      // Fatal, because `shown.back()` below must be this frame's entry and not an earlier one.
      ASSERT_EQ(shown.size(), before + 1) << "one frame shown";
      std::int64_t area = 0;
      // The first factor is widened so that the product is 64-bit. At 320 x 240 a whole frame
      // comes to 76800; areas that overlapped would be counted twice.
      for (const WindowArea& each : shown.back()) area += std::int64_t{each.size.width.value} * each.size.height.value;
      const std::int64_t whole = std::int64_t{size.width.value} * size.height.value;
      if (step.whole) {
        EXPECT_EQ(area, whole);
      } else {
        EXPECT_LT(area, whole) << "only what changed is shown";
      }
      // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not the
      // contents of two long byte vectors.
      EXPECT_TRUE(window_rgb(connection->xcb(), window, size) == whole_frame_rgb(**offscreen, scene))
          << "the window differs from a whole frame";
    }

    // A scene the window shows already is not shown again.
    (*renderer)->draw(page_scene(4, 400, 300));
    EXPECT_FALSE((*renderer)->present_pending());
    // The renderer owns the pixels that are put into this window, so it goes before the window
    // does.
    renderer->reset();
    xcb_destroy_window(connection->xcb(), window);
  }
}

// The server's error comes back as show()'s result, not to the main loop's
// handler, and the connection goes on.
TEST(WindowPixels, PuttingIntoAWindowThatIsGoneFailsAndTheConnectionGoesOn) {
  auto gl = gl_on_server();
  ASSERT_TRUE(gl) << gl.error().report();
  auto& [connection, device, visual] = *gl;
  xlog::testing::LogCapture logs;

  for (const Transport& transport : kTransports) {
    SCOPED_TRACE(transport.label);
    const FrameSize size = frame_size(64, 48);
    const xcb_window_t window = mapped_window(*connection, visual, size);
    auto pixels = transport.open({connection->xcb(), window, visual});
    ASSERT_TRUE(pixels) << pixels.error().report();
    // Destroyed only after the transport has opened, so that the put in `show()` is what meets the
    // missing window.
    xcb_destroy_window(connection->xcb(), window);
    ASSERT_TRUE((*pixels)->frame_memory(size));
    const WindowArea whole{{}, size};
    const auto shown = (*pixels)->show(std::span(&whole, 1));
    // Fatal, because `error()` below may be asked only of a result that failed.
    ASSERT_FALSE(shown);
    EXPECT_NE(shown.error().report().find("putting window pixels"), std::string::npos) << shown.error().report();
    // A refused request is an ordinary X error; a nonzero value here would mean the connection
    // itself had broken down.
    EXPECT_EQ(xcb_connection_has_error(connection->xcb()), 0);
  }
  // Drained before the messages are read, so that an error still waiting on the connection would
  // have its chance to be logged.
  ASSERT_TRUE(connection->drain());
  for (const std::string& message : logs.messages()) EXPECT_EQ(message.find("X error"), std::string::npos) << message;
}

}  // namespace
}  // namespace zuda_x11
