#include "xdirs/config_dir.h"

#include <fmt/format.h>

#include "user_dirs.h"
#include "xdirs/private_dirs.h"
#include "xlog/fatal.h"

namespace xdirs {
namespace {

std::filesystem::path create_config_dir(std::string_view name) {
  const auto base = detail::xdg_base_dir("XDG_CONFIG_HOME", ".config");
  if (!base) xlog::fatal("Home directory must exist");
  auto dir = *base / name;
  // The configuration names the user's providers and settings: missing
  // folders are the user's alone.
  if (const auto failed = create_private_dirs(dir)) {
    xlog::fatal(fmt::format("Config directory must exist: {} (os error {}), path={}", failed->error.message(),
                            failed->error.value(), dir.string()));
  }
  return dir;
}

}  // namespace

const std::filesystem::path& config_dir(std::string_view name) {
  // The first caller's name wins; concurrent first callers wait for it.
  static const std::filesystem::path dir = create_config_dir(name);
  return dir;
}

}  // namespace xdirs
