#include "damage_mark.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace xdb {
namespace detail {

std::shared_ptr<std::atomic<Damage>> damage_mark(const std::filesystem::path& path) {
  static std::mutex lock;
  static std::unordered_map<std::string, std::shared_ptr<std::atomic<Damage>>> marks;
  std::lock_guard guard(lock);
  auto& mark = marks[path.native()];
  if (!mark) mark = std::make_shared<std::atomic<Damage>>(Damage::None);
  return mark;
}

}  // namespace detail

Damage damage_of(const std::filesystem::path& path) { return detail::damage_mark(path)->load(); }

xstd::Error damaged_file_error(const std::filesystem::path& path) {
  return xstd::Error::format("The database \"{}\" is damaged; nothing more is written to it", path.native());
}

xstd::Error disk_full_error(const std::filesystem::path& path) {
  return xstd::Error::format("The disk is full: nothing more can be stored in \"{}\"", path.native());
}

}  // namespace xdb
