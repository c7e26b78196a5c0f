#include "http_client/asset_fetcher.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "http_client/status.h"
#include "xruntime/join_handle.h"
#include "xstd/co_try.h"
#include "zuda/future/task.h"

namespace http_client {
namespace {

// The whole body, or a failure once it passes `limit` bytes.
zuda::future::Future<xstd::Result<std::vector<std::uint8_t>>> read_bounded(AsyncBody body, std::size_t limit) {
  std::vector<std::uint8_t> bytes;
  std::array<char, 16384> buffer;
  for (;;) {
    const xstd::Result<std::size_t> count = co_await body.read(buffer);
    XCO_TRY(count);
    if (*count == 0) co_return bytes;
    if (*count > limit - bytes.size()) {
      co_return xstd::fail(fmt::format("the reply body is larger than {} bytes", limit));
    }
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(*count));
  }
}

using FetchResult = xstd::Result<zuda::asset::FetchedResponse>;
// Where the runtime task leaves its result. The task yields nothing itself:
// g++ 12 sees a task yielding this result as maybe uninitialized.
using FetchSlot = std::shared_ptr<std::optional<FetchResult>>;

zuda::future::Future<FetchResult> fetch(std::shared_ptr<HttpClient> client, std::string uri, std::size_t body_limit) {
  xstd::Result<Response> response = co_await client->get(uri, AsyncBody(), true);
  XCO_TRY(response);
  // Filled field by field: g++ 12 mishandles a co_await or a braced temporary in a coroutine's
  // aggregate initializer (the strings came out freed twice or pointing into a freed frame).
  zuda::asset::FetchedResponse fetched;
  fetched.status = response->status;
  fetched.reason = status::canonical_reason(response->status).value_or("<unknown status code>");
  fetched.body = co_await read_bounded(std::move(response->body), body_limit);
  co_return fetched;
}

// The runtime task.
zuda::future::Future<void> fetch_into(FetchSlot slot, std::shared_ptr<HttpClient> client, std::string uri,
                                      std::size_t body_limit) {
  FetchResult result = co_await fetch(std::move(client), std::move(uri), body_limit);
  slot->emplace(std::move(result));
}

zuda::future::Output<void> cancelled() { return {}; }

// Awaits the runtime task where the fetch is awaited; dropping this aborts it.
// The slot stays empty when the runtime cancelled the task.
zuda::future::Future<FetchResult> awaited(zuda::future::Task<void> task, FetchSlot slot) {
  co_await std::move(task);
  if (!*slot) co_return xstd::fail(std::string(xruntime::kTaskCancelled));
  co_return std::move(**slot);
}

}  // namespace

zuda::future::Future<xstd::Result<zuda::asset::FetchedResponse>> HttpAssetFetcher::get(std::string uri,
                                                                                      std::size_t body_limit) {
  auto slot = std::make_shared<std::optional<FetchResult>>();
  return awaited(runtime_.spawn_task(fetch_into(slot, client_, std::move(uri), body_limit), &cancelled), slot);
}

}  // namespace http_client
