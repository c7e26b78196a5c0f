/*
 * Appends the name to the base folder that xdg_base_dir finds, or stops when there is none.
 */
#include "xdirs/data_dir.h"

#include "user_dirs.h"
#include "xlog/fatal.h"

namespace xdirs {

std::filesystem::path data_dir(std::string_view name) {
  const auto base = detail::xdg_base_dir("XDG_DATA_HOME", ".local/share");
  if (!base) xlog::fatal("Data directory must exist");
  return *base / name;
}

}  // namespace xdirs
