// Reading a streamed chat reply: 100,000 small chunk events as server-sent
// event lines, cut into lines, decoded into typed records and mapped into
// reply items, through a small record of its own and through the
// chat-completions providers' own stream; beside the line framing alone.
// Reports chunk lines (events) per second; the blank line after each is read
// too.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "ai/chat_completions/response_stream.h"
#include "ai/provider/line_reader.h"
#include "ai/provider/line_stream.h"
#include "http_client/async_body.h"
#include "stream_http_client/testing/harness.h"
#include "xstd/json/schema.h"
#include "xstd/shared_string_json.h"
#include "zuda/future/future.h"
#include "zuda/future/waker.h"

namespace {

using ai::provider::Mapped;
using zuda::future::Future;

constexpr std::int64_t kEvents = 100'000;

struct Delta {
  std::optional<xstd::SharedString> content;
};
struct Choice {
  std::uint32_t index = 0;
  Delta delta;
  std::optional<std::string> finish_reason;
};
struct Chunk {
  std::string id;
  std::string object;
  std::int64_t created = 0;
  std::string model;
  std::vector<Choice> choices;
};

constexpr auto json_schema(std::type_identity<Delta>) {
  using namespace xstd::json;
  return record(member("content", &Delta::content));
}
constexpr auto json_schema(std::type_identity<Choice>) {
  using namespace xstd::json;
  return record(member("index", &Choice::index), member("delta", &Choice::delta),
                member("finish_reason", &Choice::finish_reason));
}
constexpr auto json_schema(std::type_identity<Chunk>) {
  using namespace xstd::json;
  return record(member("id", &Chunk::id), member("object", &Chunk::object), member("created", &Chunk::created),
                member("model", &Chunk::model), member("choices", &Chunk::choices));
}

// The last choice's text, as the chat-completions mapper does.
Mapped map_chunk(Chunk chunk) {
  if (chunk.choices.empty() || !chunk.choices.back().delta.content) return {};
  return ai::provider::text_item(std::move(*chunk.choices.back().delta.content));
}

// Event lines separated by blank lines, as providers send them; with
// `unlisted_keys`, each chunk and choice also carries a key the records do
// not list, as services send them.
std::string event_body(bool unlisted_keys = false) {
  const std::string_view chunk_key = unlisted_keys ? "\"system_fingerprint\":\"fp_4a1\"," : "";
  const std::string_view choice_key = unlisted_keys ? "\"logprobs\":null," : "";
  std::string body;
  for (std::int64_t i = 0; i < kEvents; ++i) {
    body += fmt::format(
        "data: {{\"id\":\"chatcmpl-8x7\",\"object\":\"chat.completion.chunk\",\"created\":1700000000,"
        "\"model\":\"gpt-4o\",{}\"choices\":[{{\"index\":0,\"delta\":{{\"content\":\"word{} \"}},"
        "{}\"finish_reason\":null}}]}}\n\n",
        chunk_key, i % 100, choice_key);
  }
  body += "data: [DONE]\n\n";
  return body;
}

Future<std::int64_t> count_items(ai::provider::ResponseStream stream) {
  std::int64_t items = 0;
  for (;;) {
    auto item = co_await stream.next();
    if (!item) co_return items;
    if (*item) ++items;
  }
}

void BM_FramingDecodingAndMapping(benchmark::State& state) {
  const std::string body = event_body();
  stream_http_client::testing::Blocker blocker;
  for (auto _ : state) {
    auto stream = ai::provider::response_stream_from_lines(http_client::AsyncBody(std::string(body)),
                                                           &ai::provider::response_stream_from_text<Chunk>, map_chunk);
    const std::int64_t items = blocker.wait(count_items(std::move(stream)));
    if (items != kEvents) state.SkipWithError("an event was lost");
  }
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(kEvents), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FramingDecodingAndMapping)->Unit(benchmark::kMillisecond);

// The chunks as a chat-completions service sends them, through the
// providers' own stream and records.
void BM_ChatCompletionsReplyStream(benchmark::State& state) {
  const std::string body = event_body(true);
  stream_http_client::testing::Blocker blocker;
  for (auto _ : state) {
    auto stream = ai::chat_completions::response_stream(http_client::AsyncBody(std::string(body)));
    const std::int64_t items = blocker.wait(count_items(std::move(stream)));
    if (items != kEvents) state.SkipWithError("an event was lost");
  }
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(kEvents), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ChatCompletionsReplyStream)->Unit(benchmark::kMillisecond);

void BM_FramingAlone(benchmark::State& state) {
  const std::string body = event_body();
  const zuda::future::Waker waker = zuda::future::Waker::noop();
  for (auto _ : state) {
    ai::provider::LineReader lines{http_client::AsyncBody(std::string(body))};
    std::int64_t count = 0;
    for (;;) {
      auto line = lines.poll_line(waker);
      if (!line || !*line) break;
      ++count;
    }
    benchmark::DoNotOptimize(count);
  }
  state.counters["lines_per_second"] =
      benchmark::Counter(static_cast<double>(kEvents), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FramingAlone)->Unit(benchmark::kMillisecond);

}  // namespace
