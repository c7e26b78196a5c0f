#include "zuda/image/image_source.h"

#include <string>

#include "xstd/uri.h"

namespace zuda::image {

std::size_t ResourceHash::operator()(const Resource& resource) const noexcept {
  xstd::FxHasher hasher;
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

ImageSource ImageSource::from_text(std::string_view text) {
  const xstd::Result<xstd::Uri> uri = xstd::Uri::parse(text);
  if (uri && uri->is_absolute()) return ImageSource(Resource(UriResource{xstd::SharedUri(text)}));
  return ImageSource(Resource(EmbeddedResource{xstd::SharedString(std::string(text))}));
}

}  // namespace zuda::image
