/*
 * Reads a window's pixels from the X server again after each reported drawing, until a predicate
 * accepts them or a deadline passes. window_matches_reference uses that wait with equality to a
 * stored image as its predicate, then leaves the verdict to the golden comparison. The remaining
 * functions inspect images already read, by area or by single pixel.
 */
#include "support/window_pixels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "support/reference_images.h"
#include "xlog/fatal.h"
#include "zuda_gl/testing/golden.h"
#include "zuda_x11/testing/damage_watch.h"
#include "zuda_x11/testing/x_server.h"

namespace lomira_ai_chat::tests {
namespace {

constexpr std::chrono::seconds kPixelsBound(60);

}  // namespace

WindowRead wait_for_window_pixels(std::uint32_t window, std::string_view name,
                                  const std::function<bool(const zuda_gl::RgbaImage&)>& shows) {
  zuda_x11::testing::x_server();
  const auto deadline = std::chrono::steady_clock::now() + kPixelsBound;
  zuda_x11::testing::DamageWatch watch(window, zuda_x11::testing::DamageWatch::Reports::UntilRepaired);
  WindowRead last;
  while (true) {
    // Repaired before the read: drawing during the read is reported anew.
    watch.repair();
    // A failed read keeps the image and verdict of the last good one, and the loop waits for more
    // drawing.
    if (auto read = watch.read()) {
      last.image = std::move(read->image);
      last.shows = shows(last.image);
    }
    // The deadline is checked only after a read, so a window that already shows the right pixels
    // passes without any new drawing.
    if (last.shows || !watch.next(deadline)) break;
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
  // Without a reference the predicate is never true, so the wait lasts the full 60 seconds before
  // the comparison.
  const WindowRead shown = wait_for_window_pixels(
      window, name, [&](const zuda_gl::RgbaImage& image) { return reference && image == *reference; });
  return zuda_gl::testing::matches_golden(shown.image, reference_path(name));
}

bool shows_the_same_in(const zuda_gl::RgbaImage& image, const zuda_gl::RgbaImage& reference,
                       const geometry::Bounds<geometry::Pixels>& area) {
  // Fractional edges are rounded outwards so that partly covered pixels count: x 10.4 with width
  // 5.2 compares columns 10 to 15, with right being 16, exclusive.
  const auto left = static_cast<int>(std::floor(area.origin.x.value));
  const auto top = static_cast<int>(std::floor(area.origin.y.value));
  const auto right = static_cast<int>(std::ceil((area.origin.x + area.size.width).value));
  const auto bottom = static_cast<int>(std::ceil((area.origin.y + area.size.height).value));
  if (left < 0 || top < 0 || right > std::min(image.width(), reference.width()) ||
      bottom > std::min(image.height(), reference.height())) {
    return false;
  }
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (image.pixel(x, y) != reference.pixel(x, y)) return false;
    }
  }
  return true;
}

std::string pixel_hex(const zuda_gl::RgbaImage& image, int x, int y) {
  if (x >= image.width() || y >= image.height()) return "outside";
  const std::array<std::uint8_t, 4> pixel = image.pixel(x, y);
  // Seven characters and the terminating null fill the buffer exactly; alpha is left out.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", pixel[0], pixel[1], pixel[2]);
  return text;
}

}  // namespace lomira_ai_chat::tests
