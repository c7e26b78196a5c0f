#include "http_client/asset_fetcher.h"

#include <array>
#include <vector>

#include "http_client/status.h"

namespace http_client {
namespace {

// The whole body, or a failure once it passes `limit` bytes.
zuda::future::Future<xstd::Result<std::vector<std::uint8_t>>> read_bounded(AsyncBody body, std::size_t limit) {
  std::vector<std::uint8_t> bytes;
  std::array<char, 16384> buffer;
  for (;;) {
    const xstd::Result<std::size_t> count = co_await body.read(buffer);
    if (!count) co_return std::unexpected(count.error());
    if (*count == 0) co_return bytes;
    if (*count > limit - bytes.size()) {
      co_return xstd::fail(fmt::format("the reply body is larger than {} bytes", limit));
    }
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(*count));
  }
}

}  // namespace

zuda::future::Future<xstd::Result<zuda::asset::FetchedResponse>> HttpAssetFetcher::get(std::string uri,
                                                                                      std::size_t body_limit) {
  const std::shared_ptr<HttpClient> client = client_;
  xstd::Result<Response> response = co_await client->get(uri, AsyncBody(), true);
  if (!response) co_return std::unexpected(std::move(response.error()));
  // Filled field by field: g++ 12 mishandles a co_await or a braced temporary in a coroutine's
  // aggregate initializer (the strings came out freed twice or pointing into a freed frame).
  zuda::asset::FetchedResponse fetched;
  fetched.status = response->status;
  fetched.reason = status::canonical_reason(response->status).value_or("<unknown status code>");
  fetched.body = co_await read_bounded(std::move(response->body), body_limit);
  co_return fetched;
}

}  // namespace http_client
