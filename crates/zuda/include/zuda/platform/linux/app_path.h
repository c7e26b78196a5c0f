#pragma once

// Where the running program is installed on Linux: the folder that holds its
// executable, as the kernel reports it (/proc/self/exe), links resolved.

#include <filesystem>

#include "xstd/error.h"

namespace zuda::platform {

xstd::Result<std::filesystem::path> executable_folder();

}  // namespace zuda::platform
