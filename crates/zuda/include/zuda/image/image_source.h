#pragma once

// Where an image element gets its image from:
//   - a Resource: a web address (Uri), a file (Path) or an embedded asset
//     (Embedded), fetched and decoded in the background by the asset cache;
//   - a RenderImage already decoded;
//   - an Image (encoded bytes in memory), decoded in the background;
//   - a Custom callback that answers for itself each frame.
// Copies share their payload. A text becomes a Uri resource when it parses as
// an absolute URI, else an Embedded one (from_text).

#include <filesystem>
#include <functional>
#include <memory>
#include <expected>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "xlog/fatal.h"
#include "xstd/fx_hash.h"
#include "xstd/shared_string.h"
#include "xstd/shared_uri.h"
#include "zuda/Forward.h"
#include "zuda/image/image.h"
#include "zuda/image/image_cache_error.h"
#include "zuda/image/render_image.h"

namespace zuda::image {

class AnyImageCache;

struct UriResource {
  xstd::SharedUri uri;
  friend bool operator==(const UriResource&, const UriResource&) = default;
};
struct PathResource {
  std::shared_ptr<const std::filesystem::path> path;
  friend bool operator==(const PathResource& a, const PathResource& b) { return *a.path == *b.path; }
};
struct EmbeddedResource {
  xstd::SharedString path;  // a path of the application's asset manager
  friend bool operator==(const EmbeddedResource&, const EmbeddedResource&) = default;
};
using Resource = std::variant<UriResource, PathResource, EmbeddedResource>;

// Hashes a resource by its kind, then its text.
struct ResourceHash {
  std::size_t operator()(const Resource& resource) const noexcept;
};

// What loading an image gives: the image or why it failed.
using ImageLoadResult = std::expected<std::shared_ptr<const RenderImage>, ImageCacheError>;
// A custom source: none while loading.
using CustomImageLoad = std::function<std::optional<ImageLoadResult>(window::Window&, app::App&)>;

class ImageSource {
 public:
  explicit ImageSource(Resource resource) : source_(std::move(resource)) {}
  // A null image stops the program (for each of the shared kinds).
  explicit ImageSource(std::shared_ptr<const RenderImage> image) : source_(require(std::move(image))) {}
  explicit ImageSource(std::shared_ptr<const Image> image) : source_(require(std::move(image))) {}
  explicit ImageSource(std::shared_ptr<const CustomImageLoad> custom) : source_(require(std::move(custom))) {}

  // A Uri resource when `text` parses as an absolute URI, else an Embedded one.
  static ImageSource from_text(std::string_view text);

  const Resource* resource() const { return std::get_if<Resource>(&source_); }
  // The encoded image, or null for another kind.
  const Image* image() const {
    const auto* image = std::get_if<std::shared_ptr<const Image>>(&source_);
    return image ? image->get() : nullptr;
  }
  // The address of a Uri resource, or null for another kind.
  const xstd::SharedUri* uri() const {
    const Resource* resource = this->resource();
    const auto* uri = resource ? std::get_if<UriResource>(resource) : nullptr;
    return uri ? &uri->uri : nullptr;
  }

  // The decoded image when it is ready, none while it loads (the view that
  // asked first draws again once it is ready). Resources go through `cache`
  // when one is given (zuda/image/any_image_cache.h), else, like encoded
  // images, through the application's asset cache (zuda/image/image_assets.h);
  // a decoded image answers at once; a custom source answers for itself.
  std::optional<ImageLoadResult> use_data(const AnyImageCache* cache, window::Window& window, app::App& app) const;

 private:
  template <typename T>
  static std::shared_ptr<const T> require(std::shared_ptr<const T> value) {
    if (!value) xlog::fatal("an ImageSource needs a value");
    return value;
  }

  std::variant<Resource, std::shared_ptr<const RenderImage>, std::shared_ptr<const Image>,
               std::shared_ptr<const CustomImageLoad>>
      source_;
};

}  // namespace zuda::image
