#pragma once

// Assets are read-only files built into the program (icons, fonts, themes)
// that the interface loads by path. The App holds one AssetManager behind a
// shared pointer; loads may run on any thread, so managers are immutable or
// synchronise themselves. The runner starts with EmptyAssetManager and the
// application installs its own embedded-file manager during start-up.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "xstd/error.h"
#include "xstd/shared_string.h"

namespace zuda::asset {

// The bytes of an asset: a view of data built into the program, or a copy.
class AssetBytes {
 public:
  explicit AssetBytes(std::span<const std::uint8_t> static_bytes) : bytes_(static_bytes) {}
  explicit AssetBytes(std::vector<std::uint8_t> owned) : bytes_(std::move(owned)) {}

  std::span<const std::uint8_t> bytes() const {
    if (const auto* owned = std::get_if<std::vector<std::uint8_t>>(&bytes_)) return *owned;
    return std::get<std::span<const std::uint8_t>>(bytes_);
  }

 private:
  std::variant<std::span<const std::uint8_t>, std::vector<std::uint8_t>> bytes_;
};

class AssetManager {
 public:
  virtual ~AssetManager() = default;

  // The asset at `path`. A manager that does not know the path may answer
  // none instead of an error.
  virtual xstd::Result<std::optional<AssetBytes>> load(std::string_view path) const = 0;
  // The paths of the assets under `path`.
  virtual xstd::Result<std::vector<xstd::SharedString>> list(std::string_view path) const = 0;
};

// Knows no asset: every load gives none, every listing is empty.
class EmptyAssetManager final : public AssetManager {
 public:
  xstd::Result<std::optional<AssetBytes>> load(std::string_view) const override { return std::nullopt; }
  xstd::Result<std::vector<xstd::SharedString>> list(std::string_view) const override {
    return std::vector<xstd::SharedString>{};
  }
};

}  // namespace zuda::asset
