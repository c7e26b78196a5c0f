/*
 * Maps a reference image's name to a PNG in the goldens directory fixed at build time, and loads
 * it, dropping the reason when a read fails.
 */
#include "support/reference_images.h"

#include <string>

#include "zuda_gl/testing/golden.h"

namespace lomira_ai_chat::tests {

std::filesystem::path reference_path(std::string_view name) {
  return std::filesystem::path(LOMIRA_E2E_GOLDENS_DIR) / (std::string(name) + ".png");
}

std::optional<zuda_gl::RgbaImage> reference_image(std::string_view name) {
  auto image = zuda_gl::testing::read_png_file(reference_path(name));
  if (!image) return std::nullopt;
  return *std::move(image);
}

}  // namespace lomira_ai_chat::tests
