/*
 * Turns one monitor's device-pixel geometry into logical pixels and hashes its identity into a
 * UUID. Everything is worked out from values copied in at construction, so an object handed out
 * earlier keeps its old scale and work area after either changes.
 */
#include "x11_display.h"

#include <cstdint>
#include <string_view>

namespace zuda_x11 {

X11Display::X11Display(Monitor monitor, geometry::Bounds<geometry::DevicePixels> work_area, std::string name,
                       std::vector<std::uint8_t> edid, float scale_factor)
    : monitor_(monitor),
      work_area_(work_area),
      name_(std::move(name)),
      edid_(std::move(edid)),
      scale_factor_(scale_factor) {}

xstd::Result<zuda::platform::DisplayUuid> X11Display::uuid() const {
  // The EDID wins over the name whenever it has bytes.
  const std::string_view source = edid_.empty()
                                      ? std::string_view(name_)
                                      : std::string_view(reinterpret_cast<const char*>(edid_.data()), edid_.size());
  if (source.empty()) return xstd::fail("the monitor has no EDID and no name to make a UUID from");
  // Two 64-bit FNV-1a hashes with different offsets.
  zuda::platform::DisplayUuid uuid{};
  for (int half = 0; half < 2; ++half) {
    std::uint64_t hash = half == 0 ? 0xcbf29ce484222325ull : 0x84222325cbf29ce4ull;
    for (const char c : source) {
      // Without the unsigned cast, a byte of 0x80 or more could sign-extend and flip the hash's
      // upper bits too.
      hash ^= static_cast<unsigned char>(c);
      hash *= 0x100000001b3ull;
    }
    // Low byte first, whatever the machine's byte order: the second half's byte 0 lands in
    // uuid[8].
    for (int byte = 0; byte < 8; ++byte) uuid[half * 8 + byte] = static_cast<std::uint8_t>(hash >> (byte * 8));
  }
  return uuid;
}

geometry::Bounds<geometry::Pixels> X11Display::visible_bounds() const {
  const auto logical = [this](geometry::DevicePixels device) {
    return geometry::px(static_cast<float>(device.value) / scale_factor_);
  };
  // Root coordinates become monitor-relative before scaling: a work area at (1920, 40) on a
  // monitor at (1920, 0) with scale 2 starts at (0, 20).
  return {{logical(work_area_.origin.x - geometry::DevicePixels(monitor_.x)),
           logical(work_area_.origin.y - geometry::DevicePixels(monitor_.y))},
          {logical(work_area_.size.width), logical(work_area_.size.height)}};
}

geometry::Bounds<geometry::Pixels> X11Display::bounds() const {
  return {{geometry::px(0.0f), geometry::px(0.0f)},
          {geometry::px(static_cast<float>(monitor_.width) / scale_factor_),
           geometry::px(static_cast<float>(monitor_.height) / scale_factor_)}};
}

}  // namespace zuda_x11
