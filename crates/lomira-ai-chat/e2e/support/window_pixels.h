#pragma once

// A window's pixels as the X server holds them, read on the suite's own
// connection: what a program in another process actually shows.
//
//   const WindowRead read = wait_for_window_pixels(window.id, "first-start", [](const RgbaImage& image) {
//     return pixel_hex(image, 450, 300) == "#fcfcfd";
//   });
//
// The wait is driven by the server's DAMAGE extension: the suite reads the
// window again each time the program draws into it, never on a timer, until
// the image shows what the test expects or the bound passes.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "zuda_gl/rgba_image.h"

namespace lomira_ai_chat::tests {

struct WindowRead {
  // Whether the last image read showed what was expected.
  bool shows = false;
  zuda_gl::RgbaImage image;
};

// Reads `window` until `shows` holds for its pixels, then writes the last
// image read to image_output_dir as `<name>.png`.
WindowRead wait_for_window_pixels(std::uint32_t window, std::string_view name,
                                  const std::function<bool(const zuda_gl::RgbaImage&)>& shows);

// Reads `window` until its pixels equal the reference image `name`
// (support/reference_images.h): what eases into place has arrived. Then
// compares them with it; the last image read is written as `<name>.png`.
// Without a reference yet, what the window shows once the bound passes is
// compared (LOMIRA_UPDATE_GOLDENS=1 then writes it).
::testing::AssertionResult window_matches_reference(std::uint32_t window, std::string_view name);

// Whether `image` shows what `reference` shows over `area`, the logical
// pixels of a window at scale 1 (the part outside either image differs).
bool shows_the_same_in(const zuda_gl::RgbaImage& image, const zuda_gl::RgbaImage& reference,
                       const geometry::Bounds<geometry::Pixels>& area);

// The pixel at (x, y) of `image` as "#rrggbb".
std::string pixel_hex(const zuda_gl::RgbaImage& image, int x, int y);

}  // namespace lomira_ai_chat::tests
