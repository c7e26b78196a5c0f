#pragma once

// Creating the program's own folders, which hold the user's data and
// configuration: for the user alone.

#include <filesystem>
#include <optional>
#include <system_error>

namespace xdirs {

// Why a folder could not be made: the system's error and the folder it
// happened at (`dir` or one of its parents).
struct DirError {
  std::error_code error;
  std::filesystem::path at;
};

// Creates `dir` and every missing parent with mode 0700 (less the creation
// mask), so no one else may list or enter them. Folders that exist keep
// their permissions. An error when a folder cannot be made or `dir` is not a
// folder in the end.
std::optional<DirError> create_private_dirs(const std::filesystem::path& dir);

}  // namespace xdirs
