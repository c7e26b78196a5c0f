#pragma once

// Assets: things the application fetches and decodes once, in the
// background, and keeps while they are used (App::fetch_asset,
// Window::use_asset; what is kept for how long: asset/asset_cache.h). An
// asset type names what it loads from and what it gives:
//
//   struct MyAsset {
//     using Source = …;        // equality-comparable; the cache key with the type
//     using SourceHash = …;    // hashes a Source
//     using SourceEqual = …;   // compares two Sources
//     using Output = …;        // cheap to copy: every requester gets a copy
//     // Reads what it needs from the App now and returns the load, which
//     // runs on the background executor and touches nothing of the App.
//     static future::Future<Output> load(Source source, app::App& app);
//     // Optional: the memory an output holds, counted against the cache's
//     // byte budget (a SizedAsset).
//     static std::size_t retained_bytes(const Output& output);
//   };
//
// AssetLogger<A> wraps an asset type whose Output is std::expected<…, E>
// (E with message()): failures are logged once, as the load ends, with
// "Failed to load asset: " and the error's text, and passed on unchanged.

#include <concepts>
#include <cstddef>
#include <string>
#include <utility>

#include "zuda/Forward.h"
#include "zuda/future/future.h"

namespace zuda::asset {

template <typename A>
concept AssetType = requires(typename A::Source source, app::App& app) {
  typename A::SourceHash;
  typename A::SourceEqual;
  typename A::Output;
  { A::load(std::move(source), app) } -> std::same_as<future::Future<typename A::Output>>;
};

// An asset whose outputs report the memory they hold.
template <typename A>
concept SizedAsset = AssetType<A> && requires(const typename A::Output& output) {
  { A::retained_bytes(output) } -> std::convertible_to<std::size_t>;
};

// Logs a failed asset load at error level (target "zuda::asset::asset_logger").
void log_asset_failure(const std::string& message);

template <AssetType A>
struct AssetLogger {
  using Source = typename A::Source;
  using SourceHash = typename A::SourceHash;
  using SourceEqual = typename A::SourceEqual;
  using Output = typename A::Output;

  static future::Future<Output> load(Source source, app::App& app) { return logged(A::load(std::move(source), app)); }
  static std::size_t retained_bytes(const Output& output)
    requires SizedAsset<A>
  {
    return A::retained_bytes(output);
  }

 private:
  static future::Future<Output> logged(future::Future<Output> inner) {
    Output output = co_await std::move(inner);
    if (!output) log_asset_failure(output.error().message());
    co_return output;
  }
};

}  // namespace zuda::asset
