#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "xmarkdown/incremental_parser.h"
#include "xmarkdown/parser.h"
#include "xmarkdown/testing/chat_corpus.h"
#include "xmarkdown/testing/spec_examples.h"

namespace {

constexpr std::size_t kFiveMegabytes = 5 * 1024 * 1024;

// The specification's own text, repeated to about 5 MB.
const std::string& spec_corpus() {
  static const std::string text = [] {
    std::string out;
    while (out.size() < kFiveMegabytes) out += xmarkdown::testing::spec_text();
    return out;
  }();
  return text;
}

const std::string& chat_corpus() {
  static const std::string text = xmarkdown::testing::chat_corpus(1, kFiveMegabytes);
  return text;
}

std::size_t pull_all(std::string_view text) {
  xmarkdown::Parser parser(text, xmarkdown::Options::all());
  std::size_t events = 0;
  while (parser.next()) ++events;
  return events;
}

// A full parse with every extension on, the events pulled one by one.
void BM_FullParseSpecText(benchmark::State& state) {
  const std::string& text = spec_corpus();
  for (auto _ : state) benchmark::DoNotOptimize(pull_all(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FullParseSpecText)->Unit(benchmark::kMillisecond);

void BM_FullParseChatCorpus(benchmark::State& state) {
  const std::string& text = chat_corpus();
  for (auto _ : state) benchmark::DoNotOptimize(pull_all(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FullParseChatCorpus)->Unit(benchmark::kMillisecond);

// A reply of the chat corpus (state.range(0) bytes) streamed in 20-byte
// appends. "full_parses" compares the total with one full parse of the
// whole reply pulled event by event (which never holds more than a block's
// events); "full_parses_kept" with one that keeps every event, as the
// incremental parser does. The other counters give the appends' times.
void BM_StreamChatReply(benchmark::State& state) {
  const std::string reply = xmarkdown::testing::chat_corpus(2, static_cast<std::size_t>(state.range(0)));
  constexpr std::size_t kChunk = 20;
  using Clock = std::chrono::steady_clock;
  const auto seconds_since = [](Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  std::vector<double> append_seconds;
  double stream_seconds = 0;
  double pull_seconds = 0;
  double kept_seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto start = Clock::now();
    benchmark::DoNotOptimize(pull_all(reply));
    pull_seconds += seconds_since(start);
    start = Clock::now();
    benchmark::DoNotOptimize(xmarkdown::parse(reply, xmarkdown::Options::all()).size());
    kept_seconds += seconds_since(start);
    state.ResumeTiming();
    xmarkdown::IncrementalParser parser(xmarkdown::Options::all());
    for (std::size_t at = 0; at < reply.size(); at += kChunk) {
      start = Clock::now();
      parser.append(std::string_view(reply).substr(at, kChunk));
      append_seconds.push_back(seconds_since(start));
      stream_seconds += append_seconds.back();
    }
    benchmark::DoNotOptimize(parser.events().size());
  }
  std::sort(append_seconds.begin(), append_seconds.end());
  state.counters["full_parses"] = stream_seconds / pull_seconds;
  state.counters["full_parses_kept"] = stream_seconds / kept_seconds;
  state.counters["p50_append_us"] = append_seconds[append_seconds.size() / 2] * 1e6;
  state.counters["p99_append_us"] = append_seconds[append_seconds.size() * 99 / 100] * 1e6;
  state.counters["max_append_us"] = append_seconds.back() * 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
}
BENCHMARK(BM_StreamChatReply)->Arg(8 * 1024)->Arg(64 * 1024)->Arg(512 * 1024)->Unit(benchmark::kMillisecond);

// Pathological inputs at n and 10n: the time per byte stays about the same.
std::string pathological(int kind, std::size_t n) {
  std::string text;
  switch (kind) {
    case 0: text = std::string(n, '>') + " a\n"; break;                      // nested quotes
    case 1: text = std::string(n, '['); break;                                // opening brackets
    case 2: text = std::string(n, '*') + "a"; break;                          // a run of asterisks
    case 3:
      for (std::size_t i = 0; text.size() < n; ++i) text += "*a _a ";  // openers that never close
      break;
    case 4:
      for (std::size_t i = 1; text.size() < n; ++i) text += std::string(i % 200 + 1, '`') + "a";  // backtick runs
      break;
    case 5:
      for (std::size_t i = 0; text.size() < n; ++i) text += "- ";  // nested lists
      text += "a\n";
      break;
    default:
      for (std::size_t i = 0; text.size() < n; ++i) text += "[a](b ";  // unclosed links
      break;
  }
  return text;
}

void BM_Pathological(benchmark::State& state) {
  const std::string text = pathological(static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(pull_all(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Pathological)
    ->ArgNames({"kind", "n"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {10'000, 100'000}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
