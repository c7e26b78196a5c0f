// Counting tokens with the o200k_base vocabulary: its first load (time, and
// the resident memory it adds), then `count` over a 5 MB corpus mixing
// English prose, source code, CJK text, emoji and long runs of white space,
// and over the same mix with runs that never repeat. Reports MB/s of text
// counted.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "ai/tokenizer/tokenizer.h"

namespace {

double resident_megabytes() {
  long pages = 0;
  long resident = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Registered first, so it times the process's first load.
void BM_O200kFirstLoad(benchmark::State& state) {
  const double before = resident_megabytes();
  for (auto _ : state) benchmark::DoNotOptimize(&ai::tokenizer::o200k_base());
  state.counters["resident_MB_added"] = resident_megabytes() - before;
}
BENCHMARK(BM_O200kFirstLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

// With `varied_runs`, each run of spaces and tabs has lengths of its own, so
// no long piece comes back and the encoder merges every one.
std::string mixed_corpus(std::size_t size, bool varied_runs = false) {
  const std::vector<std::string> blocks = {
      "The committee met on Tuesday to review the proposal, and after a long discussion it decided that "
      "the budget wasn't sufficient; they'll revisit it in March. ",
      "Meanwhile, 1,234 participants (about 56.7%) answered the survey — most of them said they'd come back.\n\n",
      "fn main() {\n    let values: Vec<u32> = (0..100).map(|x| x * 2).collect();\n    println!(\"{:?}\", values);\n}\n",
      "#include <vector>\nint sum(const std::vector<int>& v) {\n\tint s = 0;\n\tfor (int x : v) s += x;\n\treturn s;\n}\n",
      "東京都は日本の首都であり、世界有数の大都市です。人口は約千四百万人です。",
      "北京是中华人民共和国的首都，也是全国的政治和文化中心。",
      "서울은 대한민국의 수도이며 가장 큰 도시입니다. ",
      "Great work! 🎉🎉 Thanks 🙏 — see you soon 👋🏽 👩‍💻 🇯🇵 ",
      std::string(600, ' ') + "\n" + std::string(80, '\t') + "\n",
      "\n\n\n\n        \n    | col | col |\n    |-----|-----|\n",
  };
  constexpr std::size_t kRuns = 8;  // the block of long white-space runs
  std::mt19937 random(5);
  std::string corpus;
  std::size_t runs = 0;
  while (corpus.size() < size) {
    const std::size_t block = random() % blocks.size();
    if (block == kRuns && varied_runs) {
      corpus += std::string(300 + runs * 7919 % 600, ' ') + "\n" + std::string(40 + runs * 31 % 80, '\t') + "\n";
      ++runs;
    } else {
      corpus += blocks[block];
    }
  }
  return corpus;
}

void BM_O200kCount(benchmark::State& state) {
  const auto& tokenizer = *ai::tokenizer::o200k_base();
  const std::string corpus = mixed_corpus(5 * 1000 * 1000);
  for (auto _ : state) benchmark::DoNotOptimize(tokenizer.count(corpus));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.size()));
  state.counters["tokens"] = static_cast<double>(tokenizer.count(corpus));
}
BENCHMARK(BM_O200kCount)->Unit(benchmark::kMillisecond);

// The same mix, but its long pieces never repeat: what merging costs without
// the encoder's memory of pieces it has merged in the text.
void BM_O200kCountUnrepeatedRuns(benchmark::State& state) {
  const auto& tokenizer = *ai::tokenizer::o200k_base();
  const std::string corpus = mixed_corpus(5 * 1000 * 1000, true);
  for (auto _ : state) benchmark::DoNotOptimize(tokenizer.count(corpus));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.size()));
  state.counters["tokens"] = static_cast<double>(tokenizer.count(corpus));
}
BENCHMARK(BM_O200kCountUnrepeatedRuns)->Unit(benchmark::kMillisecond);

}  // namespace
