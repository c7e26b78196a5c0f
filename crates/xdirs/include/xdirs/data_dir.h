#pragma once

// The per-user data folder of the application.

#include <filesystem>
#include <string_view>

namespace xdirs {

// $XDG_DATA_HOME/<name>, or ~/.local/share/<name> when that variable is unset,
// empty or not an absolute path. Computed afresh on every call; the folder is
// not created. Stops the program when there is no per-user data folder
// ("Data directory must exist").
std::filesystem::path data_dir(std::string_view name);

}  // namespace xdirs
