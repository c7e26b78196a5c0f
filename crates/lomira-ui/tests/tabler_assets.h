#pragma once

// The tabler icon set as a window's assets, so a test's close icons draw.

#include <optional>
#include <string_view>
#include <vector>

#include "tabler_icons/asset_manager.h"
#include "zuda/asset/asset_manager.h"

namespace lomira_ui::tests {

class TablerAssets final : public zuda::asset::AssetManager {
 public:
  xstd::Result<std::optional<zuda::asset::AssetBytes>> load(std::string_view path) const override {
    if (const auto icon = tabler_icons::AssetManager::get(path)) return zuda::asset::AssetBytes(icon->data);
    return std::nullopt;
  }
  xstd::Result<std::vector<xstd::SharedString>> list(std::string_view) const override { return {}; }
};

}  // namespace lomira_ui::tests
