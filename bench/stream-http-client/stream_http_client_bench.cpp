// Costs of the streaming client against the local test server: small
// requests one after another over one reused connection, and the throughput
// of a large body streamed to a reader.

#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "http_client/testing/test_server.h"
#include "stream_http_client/testing/harness.h"

namespace {

using http_client::testing::Reply;
using http_client::testing::TestServer;
using stream_http_client::StreamHttpClient;
using stream_http_client::testing::Harness;
using zuda::future::Future;

// Sends `count` GETs one after another, each read to its end; the number of
// failures.
Future<std::int64_t> small_requests(StreamHttpClient client, std::string url, std::int64_t count) {
  std::int64_t failures = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    auto response = co_await client.get(url, {}, true);
    if (!response) {
      ++failures;
      continue;
    }
    auto body = co_await http_client::read_to_end(std::move(response->body), {1 << 10, "the reply"});
    if (!body || *body != "pong") ++failures;
  }
  co_return failures;
}

void BM_SmallRequestsOverOneConnection(benchmark::State& state) {
  TestServer server;
  server.route("GET", "/ping", Reply::text(200, "pong"));
  Harness harness;
  const std::string url = server.url("/ping");
  for (auto _ : state) {
    const std::int64_t failures = harness.run(small_requests(harness.client, url, state.range(0)));
    if (failures != 0) state.SkipWithError("a request failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["connections"] = static_cast<double>(server.connection_count());
}
BENCHMARK(BM_SmallRequestsOverOneConnection)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reads the whole streamed body in 64 KiB reads; the number of bytes read.
Future<std::int64_t> stream_body(StreamHttpClient client, std::string url) {
  auto response = co_await client.get(url, {}, true);
  if (!response) co_return -1;
  std::array<char, 64 * 1024> buffer;
  std::int64_t total = 0;
  for (;;) {
    auto count = co_await response->body.read(buffer);
    if (!count) co_return -1;
    if (*count == 0) co_return total;
    total += static_cast<std::int64_t>(*count);
  }
}

void BM_StreamedBodyThroughput(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0)) * 1024 * 1024;
  TestServer server;
  server.route("GET", "/large",
               Reply::stream(200, "application/octet-stream")
                   .chunks(http_client::testing::split_every(std::string(size, 'x'), 256 * 1024)));
  Harness harness;
  const std::string url = server.url("/large");
  for (auto _ : state) {
    if (harness.run(stream_body(harness.client, url)) != static_cast<std::int64_t>(size)) {
      state.SkipWithError("the body did not arrive whole");
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_StreamedBodyThroughput)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
