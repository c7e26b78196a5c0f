/*
 * Loads an image from a web address, a file or an embedded asset and decodes it, or decodes an
 * Image already in memory. The two load methods take the services they need from the app and pass
 * them to coroutines. For a resource, the bytes are gathered first, whatever their source, and
 * their signature then picks a raster decoder or SVG. Failures come back as ImageCacheError
 * values.
 */
#include "zuda/image/image_assets.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "xlog/xlog.h"
#include "xstd/co_try.h"
#include "xstd/uri.h"
#include "xstd/utf8.h"
#include "zuda/app/app.h"
#include "zuda/asset/http_fetcher.h"
#include "zuda/image/decode.h"
#include "zuda/image/render_image.h"
#include "zuda/svg/svg_renderer.h"

namespace zuda {

namespace asset {

void log_asset_failure(const std::string& message) {
  XLOG_ERROR_T("zuda::asset::asset_logger", "Failed to load asset: {}", message);
}

// The co_return makes this a coroutine, so callers get the failure by awaiting it, like any other
// reply.
future::Future<xstd::Result<FetchedResponse>> NoHttpFetcher::get(std::string, std::size_t) {
  co_return xstd::fail("no HTTP client is installed");
}

}  // namespace asset

namespace image {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::expected<Bytes, ImageCacheError> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(ImageCacheError::io(xstd::Error::format("cannot open {}", path.string())));
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching the end of the file does not set bad(), so only a real read error is reported here.
  if (in.bad()) return std::unexpected(ImageCacheError::io(xstd::Error::format("cannot read {}", path.string())));
  return bytes;
}

// The body's first line, up to a line feed (without a carriage return before
// it), without trailing white space; invalid UTF-8 is replaced.
std::string first_line(const Bytes& body) {
  std::string text = xstd::utf8::lossy(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
  // Cutting comes before trimming, so "Not found \r\n<html>" ends up as "Not found".
  if (const std::size_t end = text.find('\n'); end != std::string::npos) text.resize(end);
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

// Web addresses from model replies: http and https only.
xstd::Result<void> check_fetchable(std::string_view address) {
  const xstd::Result<xstd::Uri> uri = xstd::Uri::parse(address);
  // A relative address has no scheme to test and is refused together with one that does not parse.
  if (!uri || !uri->is_absolute()) return xstd::fail("invalid image address");
  if (uri->scheme() != "http" && uri->scheme() != "https") {
    return xstd::fail(fmt::format("unsupported image address scheme: {}", uri->scheme()));
  }
  return {};
}

// The address is taken by value so that the coroutine keeps its own copy while it is suspended; it
// is needed again for the error text.
future::Future<std::expected<Bytes, ImageCacheError>> fetch(std::string address,
                                                             std::shared_ptr<asset::HttpFetcher> fetcher) {
  if (auto fetchable = check_fetchable(address); !fetchable) co_return std::unexpected(ImageCacheError(fetchable.error()));
  // The limit is handed to the fetcher, which is the one receiving the body.
  xstd::Result<asset::FetchedResponse> response = co_await fetcher->get(address, kMaxFetchedImageBytes);
  if (!response) co_return std::unexpected(ImageCacheError(std::move(response.error())));
  // The body is checked before the status because the status error quotes its first line. A reply
  // whose body failed is thus an I/O error, whatever its status.
  if (!response->body) co_return std::unexpected(ImageCacheError::io(std::move(response->body.error())));
  if (response->status < 200 || response->status > 299) {
    co_return std::unexpected(ImageCacheError(ImageCacheError::HttpStatus{
        xstd::SharedString(address), response->status, std::move(response->reason), first_line(*response->body)}));
  }
  co_return std::move(*response->body);
}

// Decodes by the bytes' signature; bytes of no known signature are SVG.
ImageLoadResult decode_detected(const Bytes& bytes, const svg::SvgRenderer& svg_renderer) {
  const std::optional<DecoderFormat> format = detect_format(bytes);
  if (!format) {
    auto image = svg_image(svg_renderer, bytes);
    if (!image) return std::unexpected(ImageCacheError::svg(std::move(image.error())));
    return std::move(*image);
  }
  xstd::Result<Frames> frames = decode(*format, bytes);
  if (!frames) return std::unexpected(ImageCacheError::decode(std::move(frames.error())));
  return std::make_shared<const RenderImage>(std::move(*frames), 1.0f);
}

// All parameters are values or shared pointers, which keeps the resource and the services alive
// across the await.
future::Future<ImageLoadResult> load_resource(Resource resource, std::shared_ptr<const svg::SvgRenderer> svg_renderer,
                                              std::shared_ptr<asset::HttpFetcher> fetcher,
                                              std::shared_ptr<asset::AssetManager> asset_manager) {
  // A starting value only, as each branch below replaces it.
  std::expected<Bytes, ImageCacheError> bytes = std::unexpected(ImageCacheError(xstd::Error("no bytes")));
  if (const auto* uri = std::get_if<UriResource>(&resource)) {
    bytes = co_await fetch(std::string(uri->uri.view()), std::move(fetcher));
  } else if (const auto* path = std::get_if<PathResource>(&resource)) {
    bytes = read_file(*path->path);
  } else {
    const auto& embedded = std::get<EmbeddedResource>(resource);
    const auto loaded = asset_manager->load(embedded.path.view());
    // The lookup can fail or succeed with nothing in it; both count as not found.
    if (loaded && *loaded) {
      const auto view = (*loaded)->bytes();
      // Copied into a vector so that all three sources end in the same type.
      bytes = Bytes(view.begin(), view.end());
    } else {
      // The manager's own error is dropped: the path says what is missing.
      bytes = std::unexpected(ImageCacheError::asset(
          xstd::SharedString(fmt::format("Embedded resource not found: {}", embedded.path.view()))));
    }
  }
  // Leaves with the error of whichever source failed, before any decoding.
  XCO_TRY(bytes);
  co_return decode_detected(*bytes, *svg_renderer);
}

// Uses the format the Image states, unlike decode_detected, which looks at the bytes.
future::Future<ImageLoadResult> decode_image(std::shared_ptr<const Image> image,
                                             std::shared_ptr<const svg::SvgRenderer> svg_renderer) {
  auto decoded = image->to_image_data(*svg_renderer);
  if (!decoded) co_return std::unexpected(ImageCacheError(std::move(decoded.error())));
  co_return std::move(*decoded);
}

}  // namespace

// Counts pixel buffers only. Two frames of 10 x 10 pixels give 800 bytes, and a failed load gives
// 0.
std::size_t retained_bytes(const ImageLoadResult& result) {
  if (!result) return 0;
  std::size_t bytes = 0;
  for (const Frame& frame : (*result)->frames()) bytes += frame.bgra.size();
  return bytes;
}

future::Future<ImageLoadResult> ImageDecoder::load(Source image, app::App& app) {
  return decode_image(std::move(image), app.svg_renderer());
}

// Not a coroutine itself: the services are fetched from the app during the call, so no reference
// to the app has to survive a suspension.
future::Future<ImageLoadResult> ImageAssetLoader::load(Source resource, app::App& app) {
  return load_resource(std::move(resource), app.svg_renderer(), app.http_fetcher(), app.asset_manager());
}

}  // namespace image
}  // namespace zuda
