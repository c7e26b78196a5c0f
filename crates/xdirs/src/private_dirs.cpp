/*
 * Makes the folders from the root down: "/a/b" tries "/", "/a", then "/a/b".
 */
#include "xdirs/private_dirs.h"

#include <sys/stat.h>

#include <cerrno>

namespace xdirs {

std::optional<DirError> create_private_dirs(const std::filesystem::path& dir) {
  std::filesystem::path partial;
  for (const auto& part : dir) {
    partial /= part;
    if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      return DirError{.error = std::error_code(errno, std::system_category()), .at = partial};
    }
  }
  // EEXIST is also what mkdir reports for a file of that name, so the end of the path is checked
  // here.
  std::error_code error;
  if (!std::filesystem::is_directory(dir, error)) {
    return DirError{.error = std::make_error_code(std::errc::not_a_directory), .at = dir};
  }
  return std::nullopt;
}

}  // namespace xdirs
