/*
 * Finds the user's home folder and the base folders below it. xdg_base_dir tries its variable on
 * every call and asks home_dir when that gives no absolute path. home_dir tries HOME, then the
 * password database, and keeps its first answer, even a missing one, until the process ends.
 */
#include "user_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace xdirs::detail {
namespace {

std::optional<std::filesystem::path> non_empty_env(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> password_database_home() {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
  passwd entry{};
  passwd* found = nullptr;
  while (true) {
    const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    // ERANGE means the entry did not fit: the buffer doubles, say from 1024 to 2048, until it has
    // reached 1 MiB.
    if (error == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // No error with a null `found` means the user has no entry.
    if (error != 0 || found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0') {
      return std::nullopt;
    }
    // pw_dir points into `buffer`, so the path must copy it before returning.
    return std::filesystem::path(found->pw_dir);
  }
}

}  // namespace

const std::optional<std::filesystem::path>& home_dir() {
  static const std::optional<std::filesystem::path> home = [] {
    if (auto from_env = non_empty_env("HOME")) return from_env;
    return password_database_home();
  }();
  return home;
}

std::optional<std::filesystem::path> xdg_base_dir(const char* variable,
                                                  const std::filesystem::path& fallback) {
  if (auto from_env = non_empty_env(variable); from_env && from_env->is_absolute()) return from_env;
  if (const auto& home = home_dir()) return *home / fallback;
  return std::nullopt;
}

}  // namespace xdirs::detail
