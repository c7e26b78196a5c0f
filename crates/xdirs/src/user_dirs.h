#pragma once

#include <filesystem>
#include <optional>

namespace xdirs::detail {

// The user's home folder: $HOME when set and non-empty, else the password
// database's entry for the process's user. Looked up once per process.
const std::optional<std::filesystem::path>& home_dir();

// The per-user base folder named by an XDG variable, else `fallback` below
// the home folder. Relative values are ignored, as the XDG base-directory
// rules require. None when neither is available.
std::optional<std::filesystem::path> xdg_base_dir(const char* variable,
                                                  const std::filesystem::path& fallback);

}  // namespace xdirs::detail
