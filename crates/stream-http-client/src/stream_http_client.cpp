#include "stream_http_client/stream_http_client.h"

#include <array>

#include <fmt/core.h>

#include "client_core.h"
#include "curl_library.h"
#include "driver.h"
#include "hop.h"
#include "http_client/address_check.h"
#include "http_client/redirect_check.h"
#include "http_client/timeouts.h"
#include "transfer.h"
#include "xlog/xlog.h"
#include "xstd/co_try.h"
#include "xstd/truncate.h"
#include "xruntime/runtime.h"
#include "xstd/no_destroy.h"

namespace stream_http_client {

using http_client::AddressCheck;
using http_client::AsyncBody;
using http_client::RedirectCheck;
using http_client::RedirectPolicy;
using http_client::Request;
using http_client::Response;
using http_client::ResponseFuture;
using zuda::future::Future;

namespace {

constexpr std::string_view kLogTarget = "stream_http_client::stream_http_client";
// A request without a redirect policy follows this many; Always follows kAlwaysLimit.
constexpr std::uint32_t kDefaultRedirectLimit = 10;
constexpr std::uint32_t kAlwaysLimit = 100;
// A redirect's own body is read and dropped so its connection can carry the
// next hop; a longer one is cut off with its connection.
constexpr std::size_t kRedirectBodyLimit = 64 * 1024;

std::unexpected<xstd::Error> request_error(std::string_view text) {
  return std::unexpected(xstd::Error::format("Request error, {}", text));
}

// The worker count of the fallback runtime, announced once as it is made.
std::size_t fallback_runtime_workers() {
  XLOG_WARN_T(kLogTarget, "no async runtime is current: creating one for the HTTP client");
  return 1;
}

// The runtime a thread outside any runtime sends on, made at the first such
// send.
const xruntime::Runtime& fallback_runtime() {
  // Never destroyed: tasks may still run on it while the process exits.
  static const xstd::NoDestroy<xruntime::Runtime> runtime(fallback_runtime_workers());
  return *runtime;
}

// The runtime an exchange started on this thread runs on.
xruntime::Handle exchange_runtime() {
  if (auto current = xruntime::Handle::try_current()) return *current;
  return fallback_runtime().handle();
}

std::uint32_t redirect_limit(const RedirectPolicy& policy) {
  switch (policy.kind()) {
    case RedirectPolicy::Kind::Never: return 0;
    case RedirectPolicy::Kind::Limit: return policy.max();
    case RedirectPolicy::Kind::Always: return kAlwaysLimit;
  }
  return kDefaultRedirectLimit;
}

// The first hop's body; a reader goes to `upload`, for the first hop alone.
Hop::Body first_hop_body(AsyncBody body, std::unique_ptr<http_client::AsyncRead>& upload) {
  auto& form = body.form();
  if (auto* buffer = std::get_if<AsyncBody::Buffer>(&form)) return std::move(buffer->bytes);
  if (auto* reader = std::get_if<AsyncBody::Reader>(&form)) {
    upload = std::move(*reader);
    return Hop::Streamed{};
  }
  return std::monostate{};
}

// What the request's RedirectCheck says about the hop from `from` to `to`.
xstd::Result<void> check_redirect(const RedirectCheck& check, const Target& from, const Target& to) {
  auto from_uri = XTRY(from.uri());
  auto to_uri = XTRY(to.uri());
  return check(from_uri, to_uri);
}

Future<void> drain(Transfer transfer) {
  std::array<char, 4096> buffer;
  for (std::size_t drained = 0; drained < kRedirectBodyLimit;) {
    auto count = co_await http_client::ReadAwaiter<Transfer>(transfer, buffer);
    if (!count || *count == 0) co_return;
    drained += *count;
  }
}

Response response_of(TransferState::Head head, Transfer transfer) {
  Response response;
  response.status = head.status;
  response.version = head.version;
  response.headers = std::move(head.headers);
  response.body = AsyncBody(std::make_unique<Transfer>(std::move(transfer)));
  return response;
}

// One exchange, run as a task on `runtime`: the request's hops up to the
// reply that is not followed, whose body then streams to the caller.
Future<xstd::Result<Response>> exchange(std::shared_ptr<ClientCore> client, xruntime::Handle runtime,
                                        Request request) {
  const auto* stored_timeouts = request.extensions.get<http_client::Timeouts>();
  const http_client::Timeouts timeouts = stored_timeouts ? *stored_timeouts : http_client::Timeouts{};
  // On the runtime's clock, as the idle limits are.
  const auto deadline = zuda::executor::deadline_after(runtime.now(), timeouts.total.value_or(client->timeout()));
  const auto* stored_policy = request.extensions.get<RedirectPolicy>();
  const RedirectPolicy policy = stored_policy ? *stored_policy : RedirectPolicy::limit(kDefaultRedirectLimit);
  const std::uint32_t max_redirects = redirect_limit(policy);
  const auto* stored_check = request.extensions.get<RedirectCheck>();
  const std::optional<RedirectCheck> check = stored_check ? std::optional(*stored_check) : std::nullopt;
  const auto* stored_address_check = request.extensions.get<AddressCheck>();
  const std::optional<AddressCheck> address_check =
      stored_address_check ? std::optional(*stored_address_check) : std::nullopt;

  auto target = Target::parse(request.uri);
  if (!target) co_return request_error(target.error().message());
  std::unique_ptr<http_client::AsyncRead> upload;
  Hop hop{
      .method = std::move(request.method),
      .target = std::move(*target),
      .headers = std::move(request.headers),
      .body = first_hop_body(std::move(request.body), upload),
  };
  XLOG_DEBUG("{} {}", hop.method.text(), xstd::truncate_text(hop.target.loggable(), xstd::kLogPreviewLimit));

  const auto driver = client->driver(runtime);
  for (std::uint32_t followed = 0;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - runtime.now());
    if (left <= std::chrono::milliseconds::zero()) {
      co_return request_error(curl::api().easy_strerror(CURLE_OPERATION_TIMEDOUT));
    }
    auto transfer = driver->start_transfer(hop, std::move(upload),
                                           TransferSettings{
                                               .timeout = left,
                                               .user_agent = StreamHttpClient::kUserAgent,
                                               .connect_timeout = timeouts.connect,
                                               .idle_timeout = timeouts.idle,
                                               .address_check = address_check,
                                           });
    if (!transfer) co_return request_error(transfer.error().message());

    auto head = co_await transfer->head();
    XCO_TRY(head);
    const http_client::HeaderValue* location = head->headers.get("Location");
    if (policy.kind() == RedirectPolicy::Kind::Never || !is_followed_redirect(head->status) || location == nullptr) {
      co_return response_of(std::move(*head), std::move(*transfer));
    }
    if (followed == max_redirects) co_return request_error(fmt::format("Maximum ({}) redirects followed", max_redirects));
    ++followed;

    auto next = hop.target.follow(location->text());
    if (!next) co_return request_error(next.error().message());
    if (check) {
      if (auto allowed = check_redirect(*check, hop.target, *next); !allowed) {
        co_return request_error(allowed.error().message());
      }
    }
    co_await drain(std::move(*transfer));
    auto next_hop = redirected(std::move(hop), head->status, std::move(*next));
    if (!next_hop) co_return request_error(next_hop.error().message());
    hop = std::move(*next_hop);
    XLOG_DEBUG("redirect {} to {}", head->status, xstd::truncate_text(hop.target.loggable(), xstd::kLogPreviewLimit));
  }
}

xstd::Result<Response> cancelled_exchange() { return xstd::fail(std::string(xruntime::kTaskCancelled)); }

// The future send returns: runs the exchange on the current (or fallback)
// runtime and waits for it there. Dropping it before the head has come aborts
// the exchange, which drops its transfer: the connection closes at once and
// the server sees the client leave, instead of working on a reply nobody
// reads.
ResponseFuture run_exchange(std::shared_ptr<ClientCore> client, Request request) {
  const xruntime::Handle runtime = exchange_runtime();
  co_return co_await runtime.spawn_task(exchange(std::move(client), runtime, std::move(request)), &cancelled_exchange);
}

}  // namespace

StreamHttpClient StreamHttpClient::new_from_timeout(std::chrono::milliseconds timeout) {
  return StreamHttpClient(std::make_shared<ClientCore>(timeout));
}

http_client::ResponseFuture StreamHttpClient::send(Request request) const {
  return run_exchange(client_, std::move(request));
}

}  // namespace stream_http_client
