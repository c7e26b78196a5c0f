#include "xstd/embedded_file.h"

#include <algorithm>
#include <string>

namespace xstd {

std::optional<EmbeddedFile> find_embedded_file(std::span<const EmbeddedFile> table, std::string_view path) {
  std::string wanted(path);
  std::ranges::replace(wanted, '\\', '/');
  // string_view compares bytes as unsigned, the order the table is sorted in.
  const auto it = std::ranges::lower_bound(table, std::string_view(wanted), {}, &EmbeddedFile::path);
  if (it == table.end() || it->path() != wanted) return std::nullopt;
  return *it;
}

}  // namespace xstd
