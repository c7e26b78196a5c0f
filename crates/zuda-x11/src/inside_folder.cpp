/*
 * Compares two canonical paths, so both must exist and be reachable; the error names the one that
 * could not be resolved.
 */
#include "inside_folder.h"

#include <algorithm>
#include <system_error>

namespace zuda_x11 {

xstd::Result<std::filesystem::path> inside_folder(const std::filesystem::path& path,
                                                  const std::filesystem::path& folder) {
  std::error_code error;
  const std::filesystem::path root = std::filesystem::canonical(folder, error);
  if (error) return xstd::fail("the data folder {} cannot be resolved: {}", folder.string(), error.message());
  const std::filesystem::path resolved = std::filesystem::canonical(path, error);
  if (error) return xstd::fail("{} cannot be resolved: {}", path.string(), error.message());
  // Component by component, so "/data-other" is not inside "/data".
  const auto [root_end, resolved_end] = std::ranges::mismatch(root, resolved);
  // The match must use up the whole folder: "/data" against "/data/a" does, while against
  // "/srv/data" it stops after "/".
  if (root_end != root.end()) return xstd::fail("{} is outside the data folder", resolved.string());
  return resolved;
}

}  // namespace zuda_x11
