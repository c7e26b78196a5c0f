#include "xstd/embedded_file.h"

#include <algorithm>
#include <string>

namespace xstd {

namespace {

// The index of the entry at `path` (backslashes read as slashes), or none.
std::optional<std::size_t> find_index(std::span<const EmbeddedFile> table, std::string_view path) {
  std::string wanted(path);
  std::ranges::replace(wanted, '\\', '/');
  // string_view compares bytes as unsigned, the order the table is sorted in.
  const auto it = std::ranges::lower_bound(table, std::string_view(wanted), {}, &EmbeddedFile::path);
  if (it == table.end() || it->path() != wanted) return std::nullopt;
  return static_cast<std::size_t>(it - table.begin());
}

}  // namespace

std::optional<EmbeddedFile> find_embedded_file(std::span<const EmbeddedFile> table, std::string_view path) {
  const auto index = find_index(table, path);
  if (!index) return std::nullopt;
  return table[*index];
}

std::optional<EmbeddedAsset> EmbeddedAssetTable::get(std::string_view path) const {
  const auto index = find_index(files_, path);
  if (!index) return std::nullopt;
  const EmbeddedFileStamp& stamp = stamps_[*index];
  return EmbeddedAsset{files_[*index].bytes(), stamp.sha256, stamp.last_modified, stamp.created};
}

}  // namespace xstd
