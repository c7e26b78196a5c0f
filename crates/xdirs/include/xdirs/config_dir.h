#pragma once

// The per-user configuration folder of the application.

#include <filesystem>
#include <string_view>

namespace xdirs {

// $XDG_CONFIG_HOME/<name>, or ~/.config/<name> when that variable is unset,
// empty or not an absolute path. The first call decides the folder, creates it
// with any missing parents (mode 0700, xdirs/private_dirs.h; folders that
// exist keep theirs) and remembers it: later calls return the same path
// whatever name they pass. Safe to call from any thread; concurrent first
// calls wait for the one that initialises.
//
// Stops the program when no home folder can be found ("Home directory must
// exist") or the folder cannot be created ("Config directory must exist: …").
const std::filesystem::path& config_dir(std::string_view name);

}  // namespace xdirs
