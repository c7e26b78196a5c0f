#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "zuda/line/line_box_state_cache.h"
#include "zuda/testing/fake_text_system.h"
#include "zuda/text_system/text_shaper.h"

// Every allocation of the program is counted, so a benchmark can report how
// many its measured work made.
namespace {
std::atomic<std::uint64_t> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
// The compiler cannot see that this operator new is malloc underneath.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace {

using geometry::px;
using zuda::text_system::LineRun;
using zuda::text_system::TextShaper;

constexpr int kLines = 2'000;

// Paragraphs of prose: words of 1 to 11 letters, now and then an accented
// word, a number, punctuation or a pair of ideographs; 40 to 160 bytes each.
std::vector<std::string> prose() {
  const char* const words[] = {"the",  "conversation", "model", "é",   "answers", "quickly", "a",    "token",
                               "中文", "stream",       "of",    "12%", "text,",   "while",   "café", "window."};
  std::uint32_t seed = 7;
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  std::vector<std::string> lines;
  for (int i = 0; i < kLines; ++i) {
    std::string line;
    const std::size_t length = 40 + next() % 120;
    while (line.size() < length) {
      if (!line.empty()) line += ' ';
      line += words[next() % std::size(words)];
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

struct Frame {
  std::vector<std::string> lines = prose();
  std::shared_ptr<zuda::testing::FakeTextSystem> text_system = std::make_shared<zuda::testing::FakeTextSystem>();
  TextShaper shaper{text_system};

  // Shapes every line as its own text block, wrapped at 320 px.
  void shape_all() {
    for (const std::string& line : lines) {
      const LineRun runs[] = {{.len = line.size(), .font_size = px(16), .line_height = px(24)}};
      auto boxes = shaper.shape(line, runs, std::nullopt, px(24), px(320), std::nullopt, std::nullopt);
      benchmark::DoNotOptimize(boxes);
    }
  }
};

// A frame where every line is new: each is shaped by the platform and wrapped.
void BM_ShapeAndWrapMissFrame(benchmark::State& state) {
  Frame frame;
  for (auto _ : state) {
    frame.shape_all();
    // Two frame ends forget every line, so the next frame misses again.
    frame.shaper.line_box_state_cache().finish_frame();
    frame.shaper.line_box_state_cache().finish_frame();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}
BENCHMARK(BM_ShapeAndWrapMissFrame)->Unit(benchmark::kMicrosecond);

// The same lines frame after frame: each comes from the previous frame,
// without the platform. Reports the platform calls and allocations per line
// (both should be 0).
void BM_ShapeAndWrapHitFrame(benchmark::State& state) {
  Frame frame;
  // Two frames first, so both frames' tables have grown to hold every line.
  for (int warm_up = 0; warm_up < 2; ++warm_up) {
    frame.shape_all();
    frame.shaper.line_box_state_cache().finish_frame();
  }
  const std::size_t calls_before = frame.text_system->compute_line_calls();
  std::uint64_t allocations = 0;
  for (auto _ : state) {
    const std::uint64_t before = g_allocations.load(std::memory_order_relaxed);
    frame.shape_all();
    frame.shaper.line_box_state_cache().finish_frame();
    allocations += g_allocations.load(std::memory_order_relaxed) - before;
  }
  const double lines = static_cast<double>(state.iterations()) * kLines;
  state.SetItemsProcessed(state.iterations() * kLines);
  state.counters["platform_calls_per_line"] =
      static_cast<double>(frame.text_system->compute_line_calls() - calls_before) / lines;
  state.counters["allocations_per_line"] = static_cast<double>(allocations) / lines;
}
BENCHMARK(BM_ShapeAndWrapHitFrame)->Unit(benchmark::kMicrosecond);

// A frame that replays what the previous one laid out, as a cached view
// does: every line's key is carried over by its index, none is asked for.
// The argument is the bytes of each line (a paragraph, or one of the pieces
// a long reply is cut into); the lines hold 256 KB in all.
void BM_ReplayLineLayoutsFrame(benchmark::State& state) {
  const auto line_bytes = static_cast<std::size_t>(state.range(0));
  Frame frame;
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t at = 0; lines.size() * line_bytes < 256 * 1024; ++at) {
    const std::string& paragraph = frame.lines[at % frame.lines.size()];
    line.append(paragraph, 0, std::min(paragraph.size(), line_bytes - line.size()));
    if (line.size() == line_bytes) lines.push_back(std::exchange(line, {}));
  }
  frame.lines = std::move(lines);
  zuda::line::LineBoxStateCache& cache = frame.shaper.line_box_state_cache();
  frame.shape_all();
  const std::size_t laid_out = cache.line_layout_index();
  cache.finish_frame();
  for (auto _ : state) {
    cache.reuse_layouts({0, laid_out});
    cache.finish_frame();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(laid_out));
  state.SetBytesProcessed(state.iterations() * 256 * 1024);
}
BENCHMARK(BM_ReplayLineLayoutsFrame)->ArgName("line_bytes")->Arg(160)->Arg(16 * 1024)->Unit(benchmark::kMicrosecond);

}  // namespace
