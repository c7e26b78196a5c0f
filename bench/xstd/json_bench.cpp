// Reading a reply stream: 10,000 small tagged events, each its own JSON text,
// read into typed records beside a plain parse of the same texts; and large
// free-form objects.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "xstd/json/schema.h"
#include "xstd/json/value.h"

namespace {

struct TextDelta {
  std::string item_id;
  std::int64_t output_index = 0;
  std::int64_t content_index = 0;
  std::string delta;
  std::int64_t sequence_number = 0;
};

// std::type_identity carries the type alone, so picking this overload needs no TextDelta object.
// Each string is the JSON member's name, each pointer the field it fills.
constexpr auto json_schema(std::type_identity<TextDelta>) {
  using namespace xstd::json;
  return record(member("item_id", &TextDelta::item_id), member("output_index", &TextDelta::output_index),
                member("content_index", &TextDelta::content_index), member("delta", &TextDelta::delta),
                member("sequence_number", &TextDelta::sequence_number));
}

struct TextDone {
  std::string item_id;
  std::int64_t output_index = 0;
  std::int64_t content_index = 0;
  std::string text;
  std::int64_t sequence_number = 0;
};

constexpr auto json_schema(std::type_identity<TextDone>) {
  using namespace xstd::json;
  return record(member("item_id", &TextDone::item_id), member("output_index", &TextDone::output_index),
                member("content_index", &TextDone::content_index), member("text", &TextDone::text),
                member("sequence_number", &TextDone::sequence_number));
}

struct StreamError {
  std::string code;
  std::string message;
  // Optional, so that no value stays distinct from an empty string.
  std::optional<std::string> param;
  std::int64_t sequence_number = 0;
};

constexpr auto json_schema(std::type_identity<StreamError>) {
  using namespace xstd::json;
  return record(member("code", &StreamError::code), member("message", &StreamError::message),
                member("param", &StreamError::param), member("sequence_number", &StreamError::sequence_number));
}

// These four have no fields: only the alternative held in Event tells them apart, and the other
// members of their texts have nowhere to go.
struct Queued {};
struct RefusalDelta {};
struct ReasoningDelta {};
struct Searching {};

// Inheriting the variant's constructors lets an Event be made straight from one of its
// alternatives.
struct Event : std::variant<TextDelta, TextDone, Queued, RefusalDelta, ReasoningDelta, Searching, StreamError> {
  using variant::variant;
};

constexpr auto json_schema(std::type_identity<Event>) {
  using namespace xstd::json;
  // Each tag names its type, so this list need not follow the variant's order: Queued is first
  // here and third there. A new kind of event needs an entry in both.
  return tagged("type", tag<Queued>("response.queued"), tag<RefusalDelta>("response.refusal.delta"),
                tag<ReasoningDelta>("response.reasoning_summary_text.delta"),
                tag<Searching>("response.web_search_call.searching"), tag<TextDone>("response.output_text.done"),
                tag<TextDelta>("response.output_text.delta"), tag<StreamError>("error"));
}

// Mostly text deltas, as a real reply is, with the odd other event.
std::vector<std::string> stream_events() {
  std::vector<std::string> events;
  for (int i = 0; i < 10'000; ++i) {
    // This test must come before the one for 50: 99 % 50 is 49 too, so in the other order no done
    // event would be made. Of the 10,000 events, 100 are done (99, 199, ...), 100 are reasoning
    // deltas (49, 149, ...) and 9,800 are text deltas.
    if (i % 100 == 99) {
      events.push_back(fmt::format(
          R"({{"type":"response.output_text.done","item_id":"msg_68a1","output_index":1,"content_index":0,"text":"The whole text of the reply so far.","sequence_number":{}}})",
          i));
    } else if (i % 50 == 49) {
      events.push_back(fmt::format(
          R"({{"type":"response.reasoning_summary_text.delta","item_id":"rs_1","output_index":0,"summary_index":0,"delta":"thinking","sequence_number":{}}})",
          i));
    } else {
      // The members come in another order than in TextDelta's record, and logprobs has no field
      // there. For i = 9 the delta is " word2".
      events.push_back(fmt::format(
          R"({{"type":"response.output_text.delta","sequence_number":{},"item_id":"msg_68a1c0f2e4b08190a2","output_index":1,"content_index":0,"delta":" word{}","logprobs":[]}})",
          i, i % 7));
    }
  }
  return events;
}

void BM_ReadEventsIntoRecords(benchmark::State& state) {
  // Built before the loop, so that formatting the texts is not timed. One iteration reads all
  // 10,000, so 1 ms means 100 ns an event.
  const auto events = stream_events();
  for (auto _ : state) {
    for (const auto& text : events) {
      auto event = xstd::json::from_str<Event>(text);
      benchmark::DoNotOptimize(event);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(events.size()));
}
BENCHMARK(BM_ReadEventsIntoRecords)->Unit(benchmark::kMillisecond);

void BM_ParseEventsWithoutRecords(benchmark::State& state) {
  const auto events = stream_events();
  for (auto _ : state) {
    for (const auto& text : events) {
      // Malformed text would throw here, so stream_events must yield valid JSON.
      auto value = nlohmann::json::parse(text);
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(events.size()));
}
BENCHMARK(BM_ParseEventsWithoutRecords)->Unit(benchmark::kMillisecond);

void BM_ParseEventsIntoDocuments(benchmark::State& state) {
  const auto events = stream_events();
  for (auto _ : state) {
    for (const auto& text : events) {
      // The same texts through xstd's own parser with no Event filled, to set beside both runs
      // above.
      auto document = xstd::json::Document::parse(text);
      benchmark::DoNotOptimize(document);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(events.size()));
}
BENCHMARK(BM_ParseEventsIntoDocuments)->Unit(benchmark::kMillisecond);

// A free-form object of state.range(0) members, as a large tool schema or a
// hostile reply would bring: reading it must take time in proportion to its
// size ("BigO" below should be N).
void BM_ReadFreeFormObject(benchmark::State& state) {
  const auto members = static_cast<std::size_t>(state.range(0));
  std::string text = "{";
  // The first member gets no comma: two members give {"key0":0,"key1":1}. The keys are all
  // distinct.
  for (std::size_t i = 0; i < members; ++i) text += fmt::format(R"({}"key{}":{})", i == 0 ? "" : ",", i, i);
  text += "}";
  for (auto _ : state) {
    auto value = xstd::json::from_str<xstd::json::Value>(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// The times of both sizes are fitted to a multiple of the N given to SetComplexityN. Linear
// reading takes 8 times as long for 80,000 members as for 10,000; quadratic reading would take 64
// times.
BENCHMARK(BM_ReadFreeFormObject)->Arg(10'000)->Arg(80'000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
