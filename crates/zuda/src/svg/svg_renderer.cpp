/*
 * Turns SVG bytes into pixels, either as an alpha-only mask for icons or as a full colour pixmap.
 * The mask path loads the asset by its path, tries the outline drawing first, and falls back to
 * the colour path, which uses librsvg and cairo. Both paths get their scale and pixel size from
 * the same calculation, so a document comes out with the same dimensions whichever one draws it.
 * The library functions live in one table, filled once on first need and shared by later calls.
 * Pixmaps hold premultiplied colour, and a separate in-place pass converts such pixels to straight
 * colour.
 */
#include "zuda/svg/svg_renderer.h"

#include <cairo.h>
#include <gio/gio.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <limits>
#include <string>

#include "svg/outline_svg.h"
#include "xstd/lazy_library.h"
#include "zuda/image/decode.h"

namespace zuda::svg {
namespace {

// librsvg and cairo (with pango, gdk-pixbuf, libxml2 and more under them),
// opened when the first SVG is drawn, and the GLib calls that go with them.
struct SvgFunctions {
  // decltype does not evaluate its operand, so these fields take the exact signatures from the
  // headers without creating a link-time reference to the libraries.
  decltype(&g_object_unref) object_unref;
  decltype(&g_error_free) error_free;
  decltype(&g_memory_input_stream_new_from_data) memory_input_stream_new_from_data;
  decltype(&rsvg_handle_new_from_stream_sync) handle_new_from_stream_sync;
  decltype(&rsvg_handle_get_intrinsic_size_in_pixels) handle_get_intrinsic_size_in_pixels;
  decltype(&rsvg_handle_get_intrinsic_dimensions) handle_get_intrinsic_dimensions;
  decltype(&rsvg_handle_render_document) handle_render_document;
  decltype(&cairo_image_surface_create_for_data) image_surface_create_for_data;
  decltype(&cairo_create) create;
  decltype(&cairo_destroy) destroy;
  decltype(&cairo_surface_finish) surface_finish;
  decltype(&cairo_surface_destroy) surface_destroy;
};

// The static is initialised once, even when several threads arrive together. A failure is kept as
// well: if one library or symbol is missing, each later call returns that same error without
// another attempt.
const xstd::Result<SvgFunctions>& svg_functions() {
  static const xstd::Result<SvgFunctions> functions = []() -> xstd::Result<SvgFunctions> {
    const xstd::LazyLibrary gobject = XTRY(xstd::LazyLibrary::open(ZUDA_SONAME_GOBJECT));
    const xstd::LazyLibrary glib = XTRY(xstd::LazyLibrary::open(ZUDA_SONAME_GLIB));
    const xstd::LazyLibrary gio = XTRY(xstd::LazyLibrary::open(ZUDA_SONAME_GIO));
    const xstd::LazyLibrary rsvg = XTRY(xstd::LazyLibrary::open(ZUDA_SONAME_RSVG));
    const xstd::LazyLibrary cairo = XTRY(xstd::LazyLibrary::open(ZUDA_SONAME_CAIRO));
    return SvgFunctions{
        .object_unref = XTRY(XSTD_LAZY_FUNCTION(gobject, g_object_unref)),
        .error_free = XTRY(XSTD_LAZY_FUNCTION(glib, g_error_free)),
        .memory_input_stream_new_from_data = XTRY(XSTD_LAZY_FUNCTION(gio, g_memory_input_stream_new_from_data)),
        .handle_new_from_stream_sync = XTRY(XSTD_LAZY_FUNCTION(rsvg, rsvg_handle_new_from_stream_sync)),
        .handle_get_intrinsic_size_in_pixels = XTRY(XSTD_LAZY_FUNCTION(rsvg, rsvg_handle_get_intrinsic_size_in_pixels)),
        .handle_get_intrinsic_dimensions = XTRY(XSTD_LAZY_FUNCTION(rsvg, rsvg_handle_get_intrinsic_dimensions)),
        .handle_render_document = XTRY(XSTD_LAZY_FUNCTION(rsvg, rsvg_handle_render_document)),
        .image_surface_create_for_data = XTRY(XSTD_LAZY_FUNCTION(cairo, cairo_image_surface_create_for_data)),
        .create = XTRY(XSTD_LAZY_FUNCTION(cairo, cairo_create)),
        .destroy = XTRY(XSTD_LAZY_FUNCTION(cairo, cairo_destroy)),
        .surface_finish = XTRY(XSTD_LAZY_FUNCTION(cairo, cairo_surface_finish)),
        .surface_destroy = XTRY(XSTD_LAZY_FUNCTION(cairo, cairo_surface_destroy)),
    };
  }();
  return functions;
}

template <typename T>
struct GObjectDeleter {
  // The deleter carries the loaded function pointer, so it has to be supplied whenever a
  // GObjectPtr is built around an object. unique_ptr skips the deleter for null, so a failed
  // constructor call needs no special handling.
  decltype(&g_object_unref) unref;
  void operator()(T* object) const { unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

// Takes ownership of the GError, which the caller must not use afterwards. The message belongs to
// the GError and is therefore read before the free. A null error yields the fallback text.
xstd::Error take_error(const SvgFunctions& svg, GError* error, std::string_view fallback) {
  if (error == nullptr) return xstd::Error(std::string(fallback));
  xstd::Error result(error->message);
  svg.error_free(error);
  return result;
}

// A float raster side truncated to an unsigned 32-bit integer (negative and
// not-a-number give 0, too large the maximum).
std::uint32_t truncate_side(double side) {
  // Written as a negated comparison because every ordered comparison with not-a-number is false,
  // which sends that case here too.
  if (!(side > 0.0)) return 0;
  // Converting a double that is out of range for the integer type is undefined behaviour, so large
  // values are caught before the cast.
  if (side >= double(std::numeric_limits<std::uint32_t>::max())) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(side);
}

struct RasterSize {
  double scale = 1;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The scale (from the target width alone, or the factor) and the pixmap's
// truncated size, within the image caps.
xstd::Result<RasterSize> raster_size(double document_width, double document_height, SvgTargetSize target) {
  // A float target is the scale itself. For a size target the height is ignored: a 24x12 document
  // with a 48x48 target gets scale 2 and becomes 48x24.
  const double scale = std::visit(
      [&](const auto& target) -> double {
        if constexpr (std::is_same_v<std::decay_t<decltype(target)>, float>) {
          return target;
        } else {
          return double(target.width.value) / document_width;
        }
      },
      target.target);
  const std::uint32_t width = truncate_side(document_width * scale);
  const std::uint32_t height = truncate_side(document_height * scale);
  // Also catches a document of zero width: the division above gives infinity, zero times infinity
  // is not-a-number, and that truncates to 0.
  if (width == 0 || height == 0) return xstd::fail(fmt::format("invalid size: {}x{}", width, height));
  // Runs before the callers allocate width * height * 4 bytes, so an oversized document fails here
  // and not in the allocation.
  XTRY(image::check_image_size(width, height));
  return RasterSize{scale, width, height};
}

// The document's size in pixels: its width and height, else its view box.
xstd::Result<std::pair<double, double>> document_size(const SvgFunctions& svg, RsvgHandle* handle) {
  double width = 0;
  double height = 0;
  // This call returns false when the width and height cannot be resolved to pixels on their own,
  // for example when they are percentages.
  if (svg.handle_get_intrinsic_size_in_pixels(handle, &width, &height)) return std::pair(width, height);
  gboolean has_width = FALSE;
  gboolean has_height = FALSE;
  gboolean has_view_box = FALSE;
  RsvgLength length_width{};
  RsvgLength length_height{};
  RsvgRectangle view_box{};
  svg.handle_get_intrinsic_dimensions(handle, &has_width, &length_width, &has_height, &length_height, &has_view_box,
                                      &view_box);
  if (has_view_box) return std::pair(view_box.width, view_box.height);
  return xstd::fail("the SVG document has no size");
}

// Icon sets keep to a part of SVG that outline_svg.h draws without the
// library; the library draws any other document, and any path the outline
// drawing refuses.
xstd::Result<Pixmap> render_icon(const SvgRenderer& renderer, std::span<const std::uint8_t> bytes,
                                 geometry::Size<geometry::DevicePixels> size) {
  if (const std::optional<OutlineDocument> document = parse_outline_document(bytes)) {
    // An error from the size calculation ends the call; the library is not tried after it.
    const RasterSize raster = XTRY(raster_size(document->width, document->height, SvgTargetSize::size(size)));
    Pixmap pixmap{raster.width, raster.height, std::vector<std::uint8_t>(std::size_t{raster.width} * raster.height * 4)};
    // A refused drawing may leave this pixmap partly filled, so it is dropped and the library path
    // starts with a new one.
    if (draw_outline_document(*document, raster.scale, pixmap)) return pixmap;
  }
  return renderer.render_pixmap(bytes, SvgTargetSize::size(size));
}

}  // namespace

// An empty optional means the asset was not found, while load, parse and draw failures come back
// as errors. The mask takes its dimensions from the pixmap, so its height can differ from the
// requested one.
xstd::Result<std::optional<SvgMask>> SvgRenderer::render(const platform::SvgRasterParams& params) const {
  if (params.size.width.value == 0 || params.size.height.value == 0) return xstd::fail("can't render at a zero size");
  std::optional<asset::AssetBytes> bytes = XTRY(asset_manager_->load(params.path.view()));
  if (!bytes) return std::nullopt;
  Pixmap pixmap = XTRY(render_icon(*this, bytes->bytes(), params.size));
  SvgMask mask{{geometry::DevicePixels(std::int32_t(pixmap.width)), geometry::DevicePixels(std::int32_t(pixmap.height))},
               std::vector<std::uint8_t>(std::size_t{pixmap.width} * pixmap.height)};
  // Alpha is the fourth byte of each pixel, so mask entry 2 comes from byte 11.
  for (std::size_t i = 0; i < mask.alpha.size(); ++i) mask.alpha[i] = pixmap.premultiplied_bgra[4 * i + 3];
  return mask;
}

// The memory stream borrows the bytes without copying them, so they must stay valid until this
// call returns. The stream and the handle are both released by then.
xstd::Result<Pixmap> SvgRenderer::render_pixmap(std::span<const std::uint8_t> bytes, SvgTargetSize target) const {
  const SvgFunctions svg = XTRY(svg_functions());
  // No base location: the document can reach no other file.
  GObjectPtr<GInputStream> stream(svg.memory_input_stream_new_from_data(bytes.data(), gssize(bytes.size()), nullptr),
                                  {svg.object_unref});
  GError* error = nullptr;
  GObjectPtr<RsvgHandle> handle(
      svg.handle_new_from_stream_sync(stream.get(), nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &error),
      {svg.object_unref});
  if (!handle) return std::unexpected(take_error(svg, error, "the SVG document could not be parsed"));

  const auto [document_width, document_height] = XTRY(document_size(svg, handle.get()));
  const auto [scale, width, height] = XTRY(raster_size(document_width, document_height, target));

  // The zero fill makes each pixel transparent, so parts the document leaves undrawn keep alpha 0.
  // Rows are packed with no padding, matching the stride of width * 4 given to cairo.
  Pixmap pixmap{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
  // Cairo's ARGB32 is premultiplied blue, green, red, alpha in memory here.
  cairo_surface_t* surface = svg.image_surface_create_for_data(pixmap.premultiplied_bgra.data(), CAIRO_FORMAT_ARGB32,
                                                               int(width), int(height), int(width) * 4);
  cairo_t* cairo = svg.create(surface);
  // The viewport keeps the untruncated size so the proportions hold: a 100x33 document at scale
  // 0.5 is laid out 16.5 high on a 16-row pixmap, and the last half row is cut off.
  const RsvgRectangle viewport{0, 0, document_width * scale, document_height * scale};
  // The result is checked after the cleanup below, so the cairo objects are released on failure
  // too.
  const gboolean rendered = svg.handle_render_document(handle.get(), cairo, &viewport, &error);
  svg.destroy(cairo);
  // The surface draws into the pixmap's own buffer; finishing it completes any pending drawing and
  // ends cairo's access before the pixmap is returned.
  svg.surface_finish(surface);
  svg.surface_destroy(surface);
  if (!rendered) return std::unexpected(take_error(svg, error, "the SVG document could not be rendered"));
  return pixmap;
}

// Run it once per buffer, since a second pass would brighten translucent pixels again. Trailing
// bytes that do not form a whole pixel are left alone.
void unpremultiply(std::span<std::uint8_t> bgra) {
  for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) {
    const unsigned alpha = bgra[i + 3];
    // Zero alpha would divide by zero, and full alpha leaves colours unchanged.
    if (alpha == 0 || alpha == 255) continue;
    for (std::size_t c = 0; c < 3; ++c) {
      // Adding half of alpha rounds to nearest: colour 64 at alpha 128 gives (16320 + 64) / 128 =
      // 128. The cap handles a colour above its alpha: 200 at alpha 100 gives 510, stored as 255.
      bgra[i + c] = static_cast<std::uint8_t>(std::min(255u, (bgra[i + c] * 255u + alpha / 2) / alpha));
    }
  }
}

}  // namespace zuda::svg
