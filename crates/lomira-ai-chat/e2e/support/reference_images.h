#pragma once

// The suite's reference images, kept under e2e/goldens: what a page looks
// like to a user, compared with zuda_gl::testing::matches_golden (which
// writes the actual image and a diff on a mismatch). LOMIRA_UPDATE_GOLDENS=1
// writes them from what the window shows; look at them before committing.

#include <filesystem>
#include <optional>
#include <string_view>

#include "zuda_gl/rgba_image.h"

namespace lomira_ai_chat::tests {

// `<goldens>/<name>.png`.
std::filesystem::path reference_path(std::string_view name);

// The reference image `name`; none while there is none (or it cannot be
// read: the comparison then says why).
std::optional<zuda_gl::RgbaImage> reference_image(std::string_view name);

}  // namespace lomira_ai_chat::tests
