/*
 * Makes a uniquely named folder and deletes its tree when the owner goes away. An empty path_
 * means that the object owns nothing: a move leaves its source so, and remove() then does nothing.
 */
#include "xdirs/testing/temp_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "xlog/fatal.h"

namespace xdirs::testing {

TempDir::TempDir() {
  std::error_code error;
  auto base = std::filesystem::temp_directory_path(error);
  if (error) xlog::fatal(fmt::format("temp_dir, error={}", error.message()));
  std::string pattern = (base / "lomira-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so `pattern` then holds the real name.
  if (::mkdtemp(pattern.data()) == nullptr) {
    xlog::fatal(fmt::format("temp_dir, path={}, error={}", pattern, std::strerror(errno)));
  }
  path_ = std::move(pattern);
}

TempDir::~TempDir() { remove(); }

TempDir::TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
  // Without this check a self-move would delete the object's own folder.
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

void TempDir::remove() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  path_.clear();
}

}  // namespace xdirs::testing
