/*
 * Compares rendered images with PNG files and reports the outcome as a gtest assertion result.
 * matches_golden either rewrites the golden and succeeds, or reads it, checks the size and then
 * counts the pixels beyond the tolerance. Each kind of mismatch goes through write_failure_images,
 * which saves the actual image and, when the pixels could be compared, a diff. Pixels are handled
 * as four bytes each, with the fourth treated as alpha.
 */
#include "zuda_gl/testing/golden.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <fmt/core.h>

namespace zuda_gl::testing {
namespace {

// A variable set to an empty string counts as unset.
bool env_is_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

bool updating_goldens() {
  const char* update = std::getenv("LOMIRA_UPDATE_GOLDENS");
  // Only the exact value 1 turns updating on; 0 or true leaves the comparison in force.
  return update != nullptr && std::string(update) == "1" && !env_is_set("CI");
}

// Differing pixels red, the rest a faded grey copy of `actual`.
RgbaImage diff_image(const RgbaImage& actual, const RgbaImage& golden, int channel_tolerance) {
  // Both images must have the same size, because the golden is read at the actual image's offsets.
  // matches_golden checks that before it calls this.
  RgbaImage diff{actual.size, std::vector<std::uint8_t>(actual.pixels.size())};
  for (std::size_t at = 0; at < actual.pixels.size(); at += 4) {
    bool differs = false;
    for (std::size_t channel = 0; channel < 4; ++channel) {
      // Strictly greater, as in matches_golden: with a tolerance of 2, a difference of 2 passes
      // and 3 is marked.
      differs |= std::abs(int{actual.pixels[at + channel]} - int{golden.pixels[at + channel]}) > channel_tolerance;
    }
    // A quarter of the average brightness on top of 192 stays within a byte: black gives 192, an
    // average of 128 gives 192 + 32 = 224, and white gives 192 + 63 = 255.
    const auto grey = static_cast<std::uint8_t>(
        192 + (actual.pixels[at] + actual.pixels[at + 1] + actual.pixels[at + 2]) / 3 / 4);
    diff.pixels[at] = differs ? 255 : grey;
    diff.pixels[at + 1] = differs ? 0 : grey;
    diff.pixels[at + 2] = differs ? 0 : grey;
    // Opaque throughout, so a pixel that differs only in alpha still shows up red.
    diff.pixels[at + 3] = 255;
  }
  return diff;
}

// A null diff means there was nothing to compare pixel by pixel. An image that cannot be written
// is left out of the returned text, so the message names only files that were written.
std::string write_failure_images(const RgbaImage& actual, const RgbaImage* diff,
                                 const std::filesystem::path& golden) {
  const std::filesystem::path dir = image_output_dir("golden-failures");
  const std::filesystem::path actual_path = dir / (golden.stem().string() + "-actual.png");
  std::string written;
  if (auto wrote = write_png_file(actual, actual_path); wrote) {
    written = fmt::format("\n  actual: {}", actual_path.string());
  }
  if (diff != nullptr) {
    const std::filesystem::path diff_path = dir / (golden.stem().string() + "-diff.png");
    if (auto wrote = write_png_file(*diff, diff_path); wrote) {
      written += fmt::format("\n  diff:   {}", diff_path.string());
    }
  }
  return written;
}

}  // namespace

std::filesystem::path image_output_dir(const std::filesystem::path& fallback) {
  const char* dir = std::getenv("LOMIRA_SCREENSHOT_DIR");
  std::filesystem::path path = dir != nullptr && *dir != '\0' ? std::filesystem::path(dir) : fallback;
  // A folder that cannot be created is not reported here; writing a file into it then fails and
  // says so.
  std::error_code ignored;
  std::filesystem::create_directories(path, ignored);
  return path;
}

xstd::Result<void> write_png_file(const RgbaImage& image, const std::filesystem::path& path) {
  const auto bytes = XTRY(encode_png(image));
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Covers a failed open too, since writing to a stream that did not open leaves it in a failed
  // state.
  if (!file) return xstd::fail("failed to write {}", path.string());
  return {};
}

xstd::Result<RgbaImage> read_png_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return xstd::fail("failed to open {}", path.string());
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration. These iterators read raw bytes, whitespace included.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return xstd::context(decode_png(bytes), fmt::format("reading {}", path.string()));
}

::testing::AssertionResult matches_golden(const RgbaImage& actual, const std::filesystem::path& golden,
                                          GoldenTolerance tolerance) {
  // Comes before the golden is read, so that a golden that does not exist yet can be created.
  if (updating_goldens()) {
    if (auto wrote = write_png_file(actual, golden); !wrote) {
      return ::testing::AssertionFailure() << wrote.error().report();
    }
    return ::testing::AssertionSuccess() << "rewrote " << golden.string();
  }

  const auto expected = read_png_file(golden);
  if (!expected) {
    return ::testing::AssertionFailure() << expected.error().report()
                                         << "\n(LOMIRA_UPDATE_GOLDENS=1 writes the golden from this run)"
                                         << write_failure_images(actual, nullptr, golden);
  }
  // Has to precede the loop below, which uses the actual image's offsets for both images.
  if (expected->size != actual.size) {
    return ::testing::AssertionFailure() << "the image is " << fmt::format("{:?}", actual.size) << ", the golden "
                                         << fmt::format("{:?}", expected->size)
                                         << write_failure_images(actual, nullptr, golden);
  }

  std::size_t differing = 0;
  int largest = 0;
  for (std::size_t at = 0; at < actual.pixels.size(); at += 4) {
    int pixel_difference = 0;
    for (std::size_t channel = 0; channel < 4; ++channel) {
      // A pixel counts once, by its worst channel: differences of 1, 3, 0 and 0 make 3, which is
      // over a tolerance of 2.
      pixel_difference = std::max(pixel_difference,
                                  std::abs(int{actual.pixels[at + channel]} - int{expected->pixels[at + channel]}));
    }
    largest = std::max(largest, pixel_difference);
    if (pixel_difference > tolerance.channel) ++differing;
  }
  if (differing <= tolerance.pixels) return ::testing::AssertionSuccess();

  const RgbaImage diff = diff_image(actual, *expected, tolerance.channel);
  return ::testing::AssertionFailure() << differing << " pixels differ from " << golden.string()
                                       << " by more than " << tolerance.channel << " (at most " << tolerance.pixels
                                       << " may; the largest difference is " << largest << ")"
                                       << write_failure_images(actual, &diff, golden);
}

}  // namespace zuda_gl::testing
