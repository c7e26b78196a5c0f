#include "zuda/image/image.h"

#include <string_view>
#include <utility>

#include "xstd/fx_hash.h"

namespace zuda::image {

Image Image::from_bytes(ImageFormat format, std::vector<std::uint8_t> bytes) {
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::uint64_t id = xstd::FxHasher().write_bytes(view).finish();
  return Image(format, std::move(bytes), id);
}

}  // namespace zuda::image
