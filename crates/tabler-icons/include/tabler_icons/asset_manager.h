#pragma once

// AssetManager: the files of the tabler icon set built into the program, one
// per member of tabler_icons::Icon, under "tabler-icons/<kebab name>.svg" and sorted by
// path in byte order. Immutable: any thread may ask at any time. (Not the
// framework's asset interface: the application's manager asks this table.)

#include <optional>
#include <string_view>

#include "xstd/embedded_file.h"

namespace tabler_icons {

class AssetManager {
 public:
  static xstd::EmbeddedAssetTable table();

  // The file at `path` (backslashes read as slashes, nothing else
  // normalised), its bytes borrowed from the program image; none when the
  // set has no such file.
  static std::optional<xstd::EmbeddedAsset> get(std::string_view path) { return table().get(path); }
  // Every path, in table order.
  static auto iter() { return table().iter(); }
};

}  // namespace tabler_icons
