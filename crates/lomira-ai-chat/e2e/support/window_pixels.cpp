#include "support/window_pixels.h"

#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "support/reference_images.h"
#include "xlog/fatal.h"
#include "zuda_gl/testing/golden.h"
#include "zuda_x11/testing/x_server.h"

namespace lomira_ai_chat::tests {
namespace {

constexpr std::chrono::seconds kPixelsBound(60);

// The DAMAGE extension's requests, spoken through libxcb's generic request
// path (its own client library is not installed): version 1.1, a damage
// object that reports once whenever its region turns non-empty, and the
// request that empties the region again.
constexpr std::uint8_t kDamageQueryVersion = 0;
constexpr std::uint8_t kDamageCreate = 1;
constexpr std::uint8_t kDamageSubtract = 3;
constexpr std::uint8_t kReportNonEmpty = 3;

xcb_extension_t damage_extension{"DAMAGE", 0};

// Sends one DAMAGE request of `minor` with `body` after the four-byte header.
unsigned damage_request(xcb_connection_t* xcb, std::uint8_t minor, std::vector<std::uint32_t> body, bool has_reply) {
  std::vector<std::uint32_t> words(1 + body.size());
  words[0] = 0;  // major opcode and length: filled in by libxcb
  std::copy(body.begin(), body.end(), words.begin() + 1);
  reinterpret_cast<std::uint8_t*>(words.data())[1] = minor;
  iovec parts[] = {{nullptr, 0}, {nullptr, 0}, {words.data(), words.size() * 4}, {nullptr, 0}};
  const xcb_protocol_request_t request{.count = 1, .ext = &damage_extension, .opcode = minor, .isvoid = !has_reply};
  return xcb_send_request(xcb, has_reply ? XCB_REQUEST_CHECKED : 0, parts + 2, &request);
}

class DamageWatch {
 public:
  explicit DamageWatch(std::uint32_t window) : xcb_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(xcb_) != 0) xlog::fatal("cannot reach the test's X server");
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(xcb_, &damage_extension);
    if (damage == nullptr || damage->present == 0) xlog::fatal("the X server lacks the DAMAGE extension");
    first_event_ = damage->first_event;
    // A client states its version before anything else.
    const unsigned version = damage_request(xcb_, kDamageQueryVersion, {1, 1}, true);
    std::free(xcb_wait_for_reply(xcb_, version, nullptr));
    damage_ = xcb_generate_id(xcb_);
    damage_request(xcb_, kDamageCreate, {damage_, window, kReportNonEmpty}, false);
    xcb_flush(xcb_);
  }
  ~DamageWatch() { xcb_disconnect(xcb_); }
  DamageWatch(const DamageWatch&) = delete;
  DamageWatch& operator=(const DamageWatch&) = delete;

  // Empties the damage region: the next drawing is reported again.
  void repair() {
    damage_request(xcb_, kDamageSubtract, {damage_, 0, 0}, false);
    xcb_flush(xcb_);
  }

  // Waits for a report of drawing; false once `deadline` passes.
  bool wait_for_drawing(std::chrono::steady_clock::time_point deadline) {
    while (true) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(xcb_)) {
        const bool drawn = (event->response_type & 0x7f) == first_event_;
        std::free(event);
        if (drawn) return true;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return false;
      pollfd readable{.fd = xcb_get_file_descriptor(xcb_), .events = POLLIN, .revents = 0};
      if (::poll(&readable, 1, static_cast<int>(left)) != 1) return false;
    }
  }

  // The window's pixels as the server holds them; none when it is gone.
  std::optional<zuda_gl::RgbaImage> read(std::uint32_t window) {
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(xcb_, xcb_get_geometry(xcb_, window), nullptr), &std::free);
    if (!geometry) return std::nullopt;
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(xcb_, xcb_get_image(xcb_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width,
                                                geometry->height, ~0u),
                            nullptr),
        &std::free);
    if (!reply) return std::nullopt;
    zuda_gl::RgbaImage image{{geometry::DevicePixels(geometry->width), geometry::DevicePixels(geometry->height)}, {}};
    const std::uint8_t* bytes = xcb_get_image_data(reply.get());
    const auto length = static_cast<std::size_t>(xcb_get_image_data_length(reply.get()));
    image.pixels.reserve(length);
    // Blue, green, red and a fourth byte per pixel: made opaque red, green, blue.
    for (std::size_t at = 0; at + 3 < length; at += 4) {
      image.pixels.insert(image.pixels.end(), {bytes[at + 2], bytes[at + 1], bytes[at], 255});
    }
    return image;
  }

 private:
  xcb_connection_t* xcb_;
  std::uint8_t first_event_ = 0;
  std::uint32_t damage_ = 0;
};

}  // namespace

WindowRead wait_for_window_pixels(std::uint32_t window, std::string_view name,
                                  const std::function<bool(const zuda_gl::RgbaImage&)>& shows) {
  zuda_x11::testing::x_server();
  const auto deadline = std::chrono::steady_clock::now() + kPixelsBound;
  DamageWatch watch(window);
  WindowRead last;
  while (true) {
    // Repaired before the read: drawing during the read is reported anew.
    watch.repair();
    if (std::optional<zuda_gl::RgbaImage> image = watch.read(window)) {
      last.image = *std::move(image);
      last.shows = shows(last.image);
    }
    if (last.shows || !watch.wait_for_drawing(deadline)) break;
  }
  const std::filesystem::path file =
      zuda_gl::testing::image_output_dir("e2e-screenshots") / (std::string(name) + ".png");
  if (auto written = zuda_gl::testing::write_png_file(last.image, file); !written) {
    xlog::fatal(written.error().report());
  }
  return last;
}

::testing::AssertionResult window_matches_reference(std::uint32_t window, std::string_view name) {
  const std::optional<zuda_gl::RgbaImage> reference = reference_image(name);
  const WindowRead shown = wait_for_window_pixels(
      window, name, [&](const zuda_gl::RgbaImage& image) { return reference && image == *reference; });
  return zuda_gl::testing::matches_golden(shown.image, reference_path(name));
}

std::string pixel_hex(const zuda_gl::RgbaImage& image, int x, int y) {
  if (x >= image.width() || y >= image.height()) return "outside";
  const std::array<std::uint8_t, 4> pixel = image.pixel(x, y);
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", pixel[0], pixel[1], pixel[2]);
  return text;
}

}  // namespace lomira_ai_chat::tests
