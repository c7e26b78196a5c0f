#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "headless/rich_text/markdown.h"
#include "headless/rich_text/rich_text_layout.h"
#include "headless/testing/rich_text.h"

namespace {

using headless::rich_text::IncrementalConverter;
using headless::rich_text::rich_text_markups_from_markdown;
using headless::rich_text::RichTextRangeBound;

constexpr std::size_t kReplyBytes = 100 * 1024;

// A reply of the chat corpus with the rich text fixtures (embedded HTML,
// code in lists and quotes, links, tables) between its blocks.
const std::string& reply() {
  static const std::string text = headless::testing::rich_text_corpus(1, kReplyBytes);
  return text;
}

void BM_FullConversion(benchmark::State& state) {
  const std::string& text = reply();
  for (auto _ : state) benchmark::DoNotOptimize(rich_text_markups_from_markdown(text).size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FullConversion)->Unit(benchmark::kMillisecond);

// The reply streamed in 20-byte appends, as a streamed message grows.
// "full_conversions" compares the stream's total with one full conversion of
// the whole reply; the other counters give the appends' times.
void BM_StreamReply(benchmark::State& state) {
  const std::string& text = reply();
  constexpr std::size_t kChunk = 20;
  using Clock = std::chrono::steady_clock;
  const auto seconds_since = [](Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  // The full conversion it is compared with, timed before the stream: one
  // between the streams would hand its memory back and leave the next stream
  // to fault it in again, which a reply streamed in the application does not.
  double full_seconds = 0;
  constexpr int kFullRuns = 5;
  for (int i = 0; i < kFullRuns; ++i) {
    const auto start = Clock::now();
    benchmark::DoNotOptimize(rich_text_markups_from_markdown(text).size());
    full_seconds += seconds_since(start) / kFullRuns;
  }
  std::vector<double> append_seconds;
  double stream_seconds = 0;
  for (auto _ : state) {
    IncrementalConverter converter;
    for (std::size_t at = 0; at < text.size(); at += kChunk) {
      const auto start = Clock::now();
      converter.append(std::string_view(text).substr(at, kChunk));
      append_seconds.push_back(seconds_since(start));
      stream_seconds += append_seconds.back();
    }
    benchmark::DoNotOptimize(converter.markups()->size());
  }
  std::sort(append_seconds.begin(), append_seconds.end());
  state.counters["full_conversions"] = stream_seconds / static_cast<double>(state.iterations()) / full_seconds;
  state.counters["p50_append_us"] = append_seconds[append_seconds.size() / 2] * 1e6;
  state.counters["p99_append_us"] = append_seconds[append_seconds.size() * 99 / 100] * 1e6;
  state.counters["max_append_us"] = append_seconds.back() * 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_StreamReply)->Unit(benchmark::kMillisecond);

// A laid-out document of about 10,000 markups (one span per block of text).
const headless::testing::LaidOutRichText& document() {
  static const headless::testing::LaidOutRichText laid_out = [] {
    std::size_t bytes = 16 * 1024;
    while (rich_text_markups_from_markdown(headless::testing::rich_text_corpus(2, bytes)).size() < 10'000) {
      bytes += bytes / 4;
    }
    return headless::testing::lay_out_rich_text(headless::testing::rich_text_corpus(2, bytes));
  }();
  return laid_out;
}

// Offsets spread over the whole document, the same on every run.
std::vector<std::size_t> spread(std::size_t end, std::size_t count) {
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < count; ++i) offsets.push_back(end * i / count);
  return offsets;
}

std::size_t rich_text_length() {
  return document().layout.text_rich_text_ranges().back().end.rich_text_utf8_ix;
}

// Each iteration answers one query per offset of a spread of 1,000.
template <typename Query>
void run_queries(benchmark::State& state, std::size_t end, Query query) {
  const std::vector<std::size_t> offsets = spread(end, 1000);
  for (auto _ : state) {
    for (const std::size_t x : offsets) benchmark::DoNotOptimize(query(x));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * offsets.size()));
  state.counters["markups"] = static_cast<double>(rich_text_markups_from_markdown(document().markdown).size());
}

void BM_RichToSourceOffset(benchmark::State& state) {
  const auto& layout = document().layout;
  run_queries(state, rich_text_length(),
              [&](std::size_t x) { return layout.tag_text_utf8_ix_from_rich_text_utf8_ix(x, RichTextRangeBound::End); });
}
BENCHMARK(BM_RichToSourceOffset);

void BM_SourceToRichOffset(benchmark::State& state) {
  const auto& layout = document().layout;
  run_queries(state, document().markdown.size(),
              [&](std::size_t t) { return layout.text_rich_text_utf8_ix_from_utf8_ix(t, false); });
}
BENCHMARK(BM_SourceToRichOffset);

void BM_PointToRichOffsetAndLink(benchmark::State& state) {
  const auto& doc = document();
  const std::size_t spans = doc.span_texts.size();
  run_queries(state, spans, [&](std::size_t span) {
    return doc.layout.span_link_from_position(doc.point(span, 1)).has_value();
  });
}
BENCHMARK(BM_PointToRichOffsetAndLink);

void BM_Caret(benchmark::State& state) {
  const auto& layout = document().layout;
  run_queries(state, rich_text_length(),
              [&](std::size_t x) { return layout.position_height_from_rich_text_utf8_ix(x).has_value(); });
}
BENCHMARK(BM_Caret);

void BM_Word(benchmark::State& state) {
  const auto& doc = document();
  run_queries(state, rich_text_length(),
              [&](std::size_t x) { return doc.layout.word_range_from_rich_text_utf8_ix(doc.markdown, x).end; });
}
BENCHMARK(BM_Word);

// Both copies of a selection of about 200 bytes.
void BM_CopySelection(benchmark::State& state) {
  const auto& doc = document();
  run_queries(state, rich_text_length(), [&](std::size_t x) {
    const xstd::Range range{x, x + 200};
    return doc.layout.text_from_rich_text_utf8_range(doc.markdown, range).size() +
           doc.layout.rich_text_from_rich_text_utf8_range(doc.markdown, range).size();
  });
}
BENCHMARK(BM_CopySelection);

}  // namespace
