#pragma once

// The two image assets of the asset cache (asset/asset.h): ImageDecoder
// decodes an Image held in memory; ImageAssetLoader fetches a Resource (a
// file, a web address, an embedded asset) and decodes it by the signature of
// its bytes (an unknown signature is read as SVG). Both give an
// ImageLoadResult; the image code uses them wrapped in AssetLogger.
//
// Web addresses often come from model replies, so the loader bounds them:
// http and https only, bodies up to 20 MiB, and the decoders' pixel caps.
//
// Both report a decoded image's frames as the memory it holds, so the cache
// keeps decoded images within its byte budget (asset/asset_cache.h).

#include <cstddef>
#include <functional>
#include <memory>

#include "zuda/asset/asset.h"
#include "zuda/future/future.h"
#include "zuda/image/image.h"
#include "zuda/image/image_source.h"

namespace zuda::image {

inline constexpr std::size_t kMaxFetchedImageBytes = std::size_t{20} << 20;

// The bytes of a decoded image's frames; 0 for a failure.
std::size_t retained_bytes(const ImageLoadResult& result);

struct ImageDecoder {
  using Source = std::shared_ptr<const Image>;
  struct SourceHash {
    std::size_t operator()(const Source& image) const noexcept { return static_cast<std::size_t>(image->id()); }
  };
  // The same bytes in the same format, not merely the same id.
  struct SourceEqual {
    bool operator()(const Source& a, const Source& b) const noexcept { return a == b || *a == *b; }
  };
  using Output = ImageLoadResult;

  static future::Future<Output> load(Source image, app::App& app);
  static std::size_t retained_bytes(const Output& output) { return image::retained_bytes(output); }
};

struct ImageAssetLoader {
  using Source = Resource;
  using SourceHash = ResourceHash;
  using SourceEqual = std::equal_to<Resource>;
  using Output = ImageLoadResult;

  static future::Future<Output> load(Source resource, app::App& app);
  static std::size_t retained_bytes(const Output& output) { return image::retained_bytes(output); }
};

}  // namespace zuda::image
