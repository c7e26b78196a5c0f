/*
 * Times copying and hashing an xstd::SharedString, and two index computations on UTF-8 text. Each
 * case builds its string before the loop, so only the operation itself is timed; for the copies
 * that includes destroying the copy at the end of each pass. The index cases share mixed_text,
 * whose characters differ in byte length.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "xstd/shared_string.h"
#include "xstd/string_ix.h"
#include "xstd/string_utf.h"

namespace {

void BM_CloneStatic(benchmark::State& state) {
  const xstd::SharedString text = "a static label";
  for (auto _ : state) {
    xstd::SharedString copy = text;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CloneStatic);

void BM_CloneShared(benchmark::State& state) {
  const xstd::SharedString text(std::string("a label that lives in a shared block"));
  for (auto _ : state) {
    xstd::SharedString copy = text;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CloneShared);

void BM_Hash(benchmark::State& state) {
  const xstd::SharedString text(std::string(static_cast<std::size_t>(state.range(0)), 'x'));
  for (auto _ : state) benchmark::DoNotOptimize(std::hash<xstd::SharedString>{}(text));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Hash)->Arg(8)->Arg(32)->Arg(256);

// Mixed text: ASCII, accented letters, emoji and flags.
std::string mixed_text(std::size_t repeats) {
  std::string text;
  for (std::size_t i = 0; i < repeats; ++i) {
    // One repeat is 29 bytes, 21 UTF-16 units and 16 graphemes; the accented e and the flag are
    // two code points each.
    text += "word e\xCC\x81 caf\xC3\xA9 \xF0\x9F\x98\x80 \xF0\x9F\x87\xBA\xF0\x9F\x87\xB8 ";
  }
  return text;
}

void BM_NextGraphemeAtEnd(benchmark::State& state) {
  const std::string text = mixed_text(static_cast<std::size_t>(state.range(0)));
  // The index is that of the final space, a character boundary. The text must not be empty, or
  // size() - 1 would wrap.
  for (auto _ : state) benchmark::DoNotOptimize(xstd::next_utf8_ix(text, text.size() - 1));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_NextGraphemeAtEnd)->Arg(10)->Arg(1000);

void BM_Utf16RangeOfWholeText(benchmark::State& state) {
  const std::string text = mixed_text(static_cast<std::size_t>(state.range(0)));
  // For 10 repeats, 290 bytes correspond to 210 UTF-16 units.
  for (auto _ : state) benchmark::DoNotOptimize(xstd::utf16_range_from_utf8_range(text, {0, text.size()}));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Utf16RangeOfWholeText)->Arg(10)->Arg(1000);

}  // namespace
