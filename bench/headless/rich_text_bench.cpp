#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "headless/rich_text/markdown.h"
#include "headless/rich_text/rich_text_layout.h"
#include "headless/testing/rich_text.h"
#include "xmarkdown/testing/chat_corpus.h"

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

// One more 40-byte piece appended to a reply that has reached the
// argument's length, for four shapes of reply: the chat corpus (many short
// blocks), one paragraph that never ends (the corpus's sentences on one
// line), the same after an emphasis, a code span and a bracket opened at its
// start and never closed, and one code fence that never closes. The
// converter's cost per piece should not grow with the reply; with the
// openers the parser still reads the paragraph again from the first of them.
enum class ReplyShape { Corpus, EndlessParagraph, OpenersNeverClosed, EndlessFence };

std::string shaped_reply(ReplyShape shape, std::size_t bytes) {
  std::string text;
  switch (shape) {
    case ReplyShape::Corpus: return headless::testing::rich_text_corpus(11, bytes);
    case ReplyShape::OpenersNeverClosed:
      text = "Note *this, ` and [that ";
      [[fallthrough]];
    case ReplyShape::EndlessParagraph:
      // The corpus's paragraph lines (they start with a capital letter), joined by spaces.
      for (std::uint32_t seed = 3; text.size() < bytes; ++seed) {
        const std::string corpus = xmarkdown::testing::chat_corpus(seed, 16 * 1024);
        for (std::size_t at = 0; at < corpus.size() && text.size() < bytes;) {
          const std::size_t end = std::min(corpus.find('\n', at), corpus.size());
          if (std::isupper(static_cast<unsigned char>(corpus[at]))) (text += corpus.substr(at, end - at)) += ' ';
          at = end + 1;
        }
      }
      return text;
    case ReplyShape::EndlessFence:
      text = "```cpp\n";
      for (std::size_t line = 0; text.size() < bytes; ++line) {
        text += "    let value_" + std::to_string(line) + " = compute(" + std::to_string(line % 97) + "); // and so on\n";
      }
      return text;
  }
  return text;
}

void BM_StreamPiece(benchmark::State& state, ReplyShape shape) {
  constexpr std::size_t kPiece = 40;
  constexpr std::size_t kPieces = 256;
  const auto length = static_cast<std::size_t>(state.range(0));
  const std::string text = shaped_reply(shape, length + kPiece * kPieces);
  const auto start = [&] {
    IncrementalConverter converter;
    converter.append(std::string_view(text).substr(0, length));
    return converter;
  };
  IncrementalConverter converter = start();
  std::size_t at = length;
  for (auto _ : state) {
    if (at + kPiece > text.size()) {
      state.PauseTiming();
      converter = start();
      at = length;
      state.ResumeTiming();
    }
    converter.append(std::string_view(text).substr(at, kPiece));
    at += kPiece;
    benchmark::DoNotOptimize(converter.markups()->size());
  }
  state.counters["reply_bytes"] = static_cast<double>(length);
}
BENCHMARK_CAPTURE(BM_StreamPiece, Corpus, ReplyShape::Corpus)
    ->Arg(2 * 1024)->Arg(16 * 1024)->Arg(64 * 1024)->Arg(256 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StreamPiece, EndlessParagraph, ReplyShape::EndlessParagraph)
    ->Arg(2 * 1024)->Arg(16 * 1024)->Arg(64 * 1024)->Arg(256 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StreamPiece, OpenersNeverClosed, ReplyShape::OpenersNeverClosed)
    ->Arg(2 * 1024)->Arg(16 * 1024)->Arg(64 * 1024)->Arg(256 * 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_StreamPiece, EndlessFence, ReplyShape::EndlessFence)
    ->Arg(2 * 1024)->Arg(16 * 1024)->Arg(64 * 1024)->Arg(256 * 1024)->Unit(benchmark::kMicrosecond);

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
