#pragma once

// Whether a path from outside (stored data, model output) may be opened: it
// must name an existing item inside the application's data folder once links
// and ".." are resolved.

#include <filesystem>

#include "xstd/error.h"

namespace zuda_x11 {

// The canonical form of `path` when it lies inside `folder` (the folder
// itself counts), else an error saying why not.
xstd::Result<std::filesystem::path> inside_folder(const std::filesystem::path& path,
                                                  const std::filesystem::path& folder);

}  // namespace zuda_x11
