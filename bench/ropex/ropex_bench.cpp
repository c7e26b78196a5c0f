/*
 * Times building a rope from a 10 MiB text, whole or line by line, and reading it back in full, by
 * repeated seeks or in short ranges. The benchmarks share one generated text, made on first use
 * and fetched before the timed loop, so generating it is never measured. The read benchmarks also
 * build their rope before the loop. Summing piece sizes gives the optimizer a result it must keep.
 */
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "ropex/ropex.h"

namespace {

constexpr std::size_t kTenMegabytes = 10 * 1024 * 1024;

// Mostly ASCII source text with some multibyte characters, like code with comments.
const std::string& ten_megabytes() {
  static const std::string text = [] {
    static constexpr const char* kPieces[] = {"fn ", "main", "() ", "{\n", "    ", "let x = ", "42;", "\n",
                                              "// é → 中 ", "😀", "}\n"};
    // The fixed seed yields the same text on every run, which keeps timings comparable.
    std::mt19937 random(1);
    std::string out;
    // The loop can overshoot by at most 13 bytes, as the longest piece has 14, so the spare 16
    // avoid a reallocation.
    out.reserve(kTenMegabytes + 16);
    while (out.size() < kTenMegabytes) out += kPieces[random() % std::size(kPieces)];
    return out;
  }();
  return text;
}

void BM_BuildFromString(benchmark::State& state) {
  const std::string& text = ten_megabytes();
  for (auto _ : state) benchmark::DoNotOptimize(ropex::Ropex::from(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BuildFromString)->Unit(benchmark::kMillisecond);

// Line by line, as an editor fills a rope: every push is below the parallel threshold.
void BM_BuildByLines(benchmark::State& state) {
  const std::string_view text = ten_megabytes();
  for (auto _ : state) {
    ropex::Ropex rope;
    for (std::size_t at = 0; at < text.size();) {
      // Without a further newline, find gives npos; the min turns that into the last index, so end
      // becomes text.size() and adding 1 cannot wrap to 0. For "ab\ncd" at 3, min(npos, 4) + 1 is
      // 5.
      const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
      rope.push(text.substr(at, end - at));
      at = end;
    }
    benchmark::DoNotOptimize(rope);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BuildByLines)->Unit(benchmark::kMillisecond);

void BM_IterateAllChunks(benchmark::State& state) {
  const auto rope = ropex::Ropex::from(ten_megabytes());
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (auto iter = rope.chunk_iter(); auto piece = iter.next();) bytes += piece->size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rope.len()));
}
BENCHMARK(BM_IterateAllChunks)->Unit(benchmark::kMillisecond);

// The parser's pattern: a seek to every offset it asks for, then one piece.
void BM_SeekAndReadEveryChunk(benchmark::State& state) {
  const auto rope = ropex::Ropex::from(ten_megabytes());
  for (auto _ : state) {
    auto iter = rope.chunk_iter();
    std::size_t offset = 0;
    while (true) {
      iter.seek(offset);
      // Offset is then the sum of the pieces read, so the seek past the last one yields nothing
      // and ends the loop.
      const auto piece = iter.next();
      if (!piece) break;
      offset += piece->size();
    }
    benchmark::DoNotOptimize(offset);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rope.len()));
}
BENCHMARK(BM_SeekAndReadEveryChunk)->Unit(benchmark::kMillisecond);

void BM_RandomRanges(benchmark::State& state) {
  const auto rope = ropex::Ropex::from(ten_megabytes());
  // Seeded outside the loop, so successive iterations read different ranges.
  std::mt19937 random(2);
  for (auto _ : state) {
    const std::size_t start = random() % rope.len();
    std::size_t bytes = 0;
    for (auto iter = rope.chunk_iter_from_range(start, start + 200); auto piece = iter.next();) bytes += piece->size();
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_RandomRanges);

}  // namespace
