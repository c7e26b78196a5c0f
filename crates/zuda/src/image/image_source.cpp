/*
 * Resolves an image source to loaded image data and hashes the resources such sources can name.
 * from_text sorts a string into a URI or an embedded resource, and use_data later chooses the way
 * to the data by what source_ holds. Resources go to the caller's cache or else to the window's
 * asset loading; the other sources bypass that cache.
 */
#include "zuda/image/image_source.h"

#include <string>

#include "xstd/uri.h"
#include "zuda/image/any_image_cache.h"
#include "zuda/image/image_assets.h"
#include "zuda/window/use_asset.h"

namespace zuda::image {

std::size_t ResourceHash::operator()(const Resource& resource) const noexcept {
  xstd::FxHasher hasher;
  // The index keeps the kinds apart: the same text as a URI and as an embedded path feeds the
  // hasher different input.
  hasher.write_word(resource.index());
  std::visit(
      [&](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, UriResource>) {
          hasher.write_text(kind.uri.view());
        } else if constexpr (std::is_same_v<Kind, PathResource>) {
          hasher.write_text(kind.path->native());
        } else {
          hasher.write_text(kind.path.view());
        }
      },
      resource);
  return static_cast<std::size_t>(hasher.finish());
}

std::optional<ImageLoadResult> ImageSource::use_data(const AnyImageCache* cache, window::Window& window,
                                                     app::App& app) const {
  if (const Resource* resource = this->resource()) {
    if (cache != nullptr) return cache->load(*resource, window, app);
    return window.use_asset<asset::AssetLogger<ImageAssetLoader>>(*resource, app);
  }
  if (const auto* image = std::get_if<std::shared_ptr<const RenderImage>>(&source_)) return ImageLoadResult(*image);
  if (const auto* image = std::get_if<std::shared_ptr<const Image>>(&source_)) {
    return window.use_asset<asset::AssetLogger<ImageDecoder>>(*image, app);
  }
  // The one alternative left; std::get throws if source_ holds something else.
  return (*std::get<std::shared_ptr<const CustomImageLoad>>(source_))(window, app);
}

ImageSource ImageSource::from_text(std::string_view text) {
  const xstd::Result<xstd::Uri> uri = xstd::Uri::parse(text);
  // Text that fails to parse or parses as relative, such as "icons/a.svg", is no error but an
  // embedded path.
  if (uri && uri->is_absolute()) return ImageSource(Resource(UriResource{xstd::SharedUri(text)}));
  return ImageSource(Resource(EmbeddedResource{xstd::SharedString(std::string(text))}));
}

}  // namespace zuda::image
