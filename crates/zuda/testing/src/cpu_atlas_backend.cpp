/*
 * Keeps atlas textures in ordinary memory, so that the bytes uploaded to them can be read back.
 * Creating a texture hands out a numbered handle, an upload copies tightly packed rows into the
 * block behind that handle, and a release drops the block. The textures_ map is the shared state:
 * a handle is live while its id is in it. Misuse, such as an upload outside the texture or a
 * second release, ends in xlog::fatal rather than an error result, while looking up a dead handle
 * just gives null.
 */
#include "zuda/testing/cpu_atlas_backend.h"

#include <algorithm>
#include <cstring>

#include <fmt/core.h>

#include "xlog/fatal.h"

namespace zuda::testing {
namespace {

// The range check has to come before the cast, since -1 as a size_t would be a huge offset.
std::size_t checked_index(std::int32_t value, std::int32_t limit, const char* what) {
  if (value < 0 || value >= limit) xlog::fatal(fmt::format("{} {} is outside the texture's {}", what, value, limit));
  return static_cast<std::size_t>(value);
}

}  // namespace

CpuAtlasBackend::Texture::Texture(geometry::Size<geometry::DevicePixels> size, scene::AtlasTextureKind kind)
    : size_(size), kind_(kind) {
  // Each side is widened before multiplying, because the product of two int32 sides can overflow.
  // The allocation below asks for at least one byte, as calloc may return null for zero bytes and
  // that would read as running out of memory.
  const std::size_t bytes = static_cast<std::size_t>(size.width.value) * static_cast<std::size_t>(size.height.value) *
                            platform::bytes_per_pixel(kind);
  // calloc: large blocks come zeroed from the system, untouched until written.
  pixels_.reset(static_cast<std::uint8_t*>(std::calloc(std::max<std::size_t>(bytes, 1), 1)));
  if (pixels_ == nullptr) xlog::fatal(fmt::format("no memory for a texture of {} bytes", bytes));
}

std::span<std::uint8_t> CpuAtlasBackend::Texture::row(std::int32_t y) {
  const std::size_t stride = static_cast<std::size_t>(size_.width.value) * platform::bytes_per_pixel(kind_);
  return {pixels_.get() + checked_index(y, size_.height.value, "row") * stride, stride};
}

// Rows follow each other without padding. With 4 bytes per pixel in a texture 4 wide, x 1 and y 2
// start at byte 2 * 16 + 4 = 36.
std::span<const std::uint8_t> CpuAtlasBackend::Texture::pixel(std::int32_t x, std::int32_t y) const {
  const std::size_t bytes_per_pixel = platform::bytes_per_pixel(kind_);
  const std::size_t stride = static_cast<std::size_t>(size_.width.value) * bytes_per_pixel;
  const std::size_t offset = checked_index(y, size_.height.value, "row") * stride +
                             checked_index(x, size_.width.value, "column") * bytes_per_pixel;
  return {pixels_.get() + offset, bytes_per_pixel};
}

xstd::Result<platform::BackendTexture> CpuAtlasBackend::create_texture(geometry::Size<geometry::DevicePixels> size,
                                                                       scene::AtlasTextureKind kind) {
  if (size.width.value < 1 || size.height.value < 1 || size.width.value > max_texture_side_ ||
      size.height.value > max_texture_side_) {
    xlog::fatal(fmt::format("an atlas texture cannot be {} × {}", size.width.value, size.height.value));
  }
  // Ids count up and a release does not hand them back, so an old handle does not come to name a
  // newer texture.
  const platform::BackendTexture texture{next_id_++};
  textures_.emplace(texture.id, Texture(size, kind));
  return texture;
}

void CpuAtlasBackend::upload(platform::BackendTexture handle, const geometry::Bounds<geometry::DevicePixels>& region,
                             std::span<const std::uint8_t> bytes) {
  const auto found = textures_.find(handle.id);
  if (found == textures_.end()) xlog::fatal(fmt::format("upload into texture {}, which is not live", handle.id));
  Texture& texture = found->second;
  const std::int32_t left = region.origin.x.value, top = region.origin.y.value;
  const std::int32_t width = region.size.width.value, height = region.size.height.value;
  // Comparing with the space left avoids the sum left + width, which could overflow. In a texture
  // 32 wide with left 10, a width of 22 fits and 23 does not.
  if (width < 1 || height < 1 || left < 0 || top < 0 || width > texture.size_.width.value - left ||
      height > texture.size_.height.value - top) {
    xlog::fatal(fmt::format("upload region {},{} {}×{} does not lie inside the {}×{} texture", left, top, width,
                            height, texture.size_.width.value, texture.size_.height.value));
  }
  const std::size_t row_bytes = static_cast<std::size_t>(width) * platform::bytes_per_pixel(texture.kind_);
  // The source must be exactly the region, with no row padding: 3 by 2 pixels of 4 bytes take 24
  // bytes, and the second row starts at byte 12.
  if (bytes.size() != row_bytes * static_cast<std::size_t>(height)) {
    xlog::fatal(fmt::format("upload of {} bytes into a region of {} rows of {} bytes", bytes.size(), height, row_bytes));
  }
  const std::size_t column_offset = static_cast<std::size_t>(left) * platform::bytes_per_pixel(texture.kind_);
  for (std::int32_t y = 0; y < height; ++y) {
    std::memcpy(texture.row(top + y).data() + column_offset, bytes.data() + static_cast<std::size_t>(y) * row_bytes,
                row_bytes);
  }
}

void CpuAtlasBackend::release(platform::BackendTexture texture) {
  if (textures_.erase(texture.id) == 0) xlog::fatal(fmt::format("release of texture {}, which is not live", texture.id));
}

// The pointer refers into the map, so it dangles once the texture is released.
const CpuAtlasBackend::Texture* CpuAtlasBackend::texture(platform::BackendTexture texture) const {
  const auto found = textures_.find(texture.id);
  return found == textures_.end() ? nullptr : &found->second;
}

}  // namespace zuda::testing
