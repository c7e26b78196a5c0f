#pragma once

#include <filesystem>
#include <vector>

namespace zuda::mouse {

// The file-system paths of a drag-and-drop, as a file-drop event carries them.
struct ExternalPaths {
  std::vector<std::filesystem::path> paths;

  friend bool operator==(const ExternalPaths&, const ExternalPaths&) = default;
};

}  // namespace zuda::mouse
