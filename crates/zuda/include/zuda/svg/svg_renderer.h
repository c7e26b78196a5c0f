#pragma once

// SvgRenderer: rasterises SVG documents, for icons (an alpha mask of an
// embedded asset at a device size, which paint_svg draws as a monochrome
// sprite) and for SVG images (a colour pixmap at a scale factor).
//
// Documents are parsed without a base location, so they load no external
// file or address. The document's size times the scale must stay within the
// image pixel caps (image/decode.h); a tiny file declaring a huge size fails
// with the size error before anything is allocated.
//
// The application owns one renderer (App::svg_renderer), made with its asset
// manager; set_asset_manager replaces it. A renderer holds no mutable state
// and is used from the main thread and from background load tasks alike.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "geometry/device_pixels.h"
#include "geometry/size.h"
#include "xstd/error.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/platform/platform_atlas.h"

namespace zuda::svg {

// A rasterised document: premultiplied blue, green, red, alpha bytes, rows
// top to bottom without padding.
struct Pixmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> premultiplied_bgra;
};

// The raster width and height (the scale comes from the width alone), or a
// scale factor applied to the document's size.
struct SvgTargetSize {
  std::variant<geometry::Size<geometry::DevicePixels>, float> target;

  static SvgTargetSize size(geometry::Size<geometry::DevicePixels> size) { return {size}; }
  static SvgTargetSize scale_factor(float factor) { return {factor}; }
};

// An icon's coverage: one alpha byte per pixel, rows top to bottom.
struct SvgMask {
  geometry::Size<geometry::DevicePixels> size;
  std::vector<std::uint8_t> alpha;
};

class SvgRenderer {
 public:
  explicit SvgRenderer(std::shared_ptr<asset::AssetManager> asset_manager)
      : asset_manager_(std::move(asset_manager)) {}

  // The mask of the asset at `params.path`, scaled so its width is the
  // raster width (its height may differ from the one asked). Icons that keep
  // to the part of SVG icon sets use are drawn without the SVG library. None
  // when the asset manager has no such file; fails with "can't render at a
  // zero size", the asset manager's error or the document's.
  xstd::Result<std::optional<SvgMask>> render(const platform::SvgRasterParams& params) const;

  // Parses and rasterises `bytes`.
  xstd::Result<Pixmap> render_pixmap(std::span<const std::uint8_t> bytes, SvgTargetSize target) const;

 private:
  std::shared_ptr<asset::AssetManager> asset_manager_;
};

// Straight alpha from premultiplied, in place (colour bytes divided by alpha
// over 255 where alpha is not 0).
void unpremultiply(std::span<std::uint8_t> bgra);

}  // namespace zuda::svg
