#pragma once

// Golden images: a pixel test compares what it rendered with a PNG kept in
// the repository.
//
//   EXPECT_TRUE(matches_golden(image, goldens / "quads.png"));
//
// Two images match when they have the same size and no more than
// `tolerance.pixels` pixels differ by more than `tolerance.channel` in any
// channel (software rasterisers differ in the last bit here and there). On a
// mismatch the actual image and a diff (differing pixels red over a faded
// copy of the actual image) are written to $LOMIRA_SCREENSHOT_DIR, or else to
// "golden-failures" in the working folder, and the message names them.
//
// LOMIRA_UPDATE_GOLDENS=1 rewrites the golden with the actual image instead
// (look at it before committing it). It is ignored when CI is set: CI only
// ever compares.

#include <cstddef>
#include <filesystem>

#include <gtest/gtest.h>

#include "zuda_gl/rgba_image.h"

namespace zuda_gl::testing {

struct GoldenTolerance {
  int channel = 2;
  std::size_t pixels = 0;
};

::testing::AssertionResult matches_golden(const RgbaImage& actual, const std::filesystem::path& golden,
                                          GoldenTolerance tolerance = {});

// Where pixel tests write images for people to look at: $LOMIRA_SCREENSHOT_DIR
// when set, else `fallback`. Created on demand.
std::filesystem::path image_output_dir(const std::filesystem::path& fallback);

// Writes an image as a PNG file.
xstd::Result<void> write_png_file(const RgbaImage& image, const std::filesystem::path& path);
xstd::Result<RgbaImage> read_png_file(const std::filesystem::path& path);

}  // namespace zuda_gl::testing
