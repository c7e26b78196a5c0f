/*
 * Finds the running executable's folder through the /proc/self/exe link, independent of the
 * working directory; a failed read becomes an error result.
 */
#include "zuda/platform/linux/app_path.h"

#include <system_error>

namespace zuda::platform {

xstd::Result<std::filesystem::path> executable_folder() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return xstd::fail("finding the running executable: {}", error.message());
  return executable.parent_path();
}

}  // namespace zuda::platform
