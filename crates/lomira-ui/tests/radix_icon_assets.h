#pragma once

// The radix icon files as a window's assets, for pixel tests that draw the
// radix skin's icons (the program serves them through its own manager,
// higher up).

#include <optional>
#include <string_view>
#include <vector>

#include "radix_icons/asset_manager.h"
#include "zuda/asset/asset_manager.h"

namespace lomira_ui::testing {

class RadixIconAssets final : public zuda::asset::AssetManager {
 public:
  xstd::Result<std::optional<zuda::asset::AssetBytes>> load(std::string_view path) const override {
    const std::optional<xstd::EmbeddedAsset> file = radix_icons::AssetManager::get(path);
    if (!file) return std::nullopt;
    return zuda::asset::AssetBytes(file->data);
  }
  xstd::Result<std::vector<xstd::SharedString>> list(std::string_view prefix) const override {
    std::vector<xstd::SharedString> paths;
    for (const std::string_view path : radix_icons::AssetManager::iter()) {
      if (path.starts_with(prefix)) paths.emplace_back(path);
    }
    return paths;
  }
};

}  // namespace lomira_ui::testing
