/*
 * Feeds damaged Markdown to the parser and checks that its events still keep the range rules. A
 * corpus of chat text and spec examples is built once; a Mutator cuts pieces from it and changes
 * them, and the test parses each result. Everything random comes from one seeded generator per
 * shard, cuts included, so a failure repeats, but an added or removed draw changes every mutation
 * after it.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "xmarkdown/parser.h"
#include "xmarkdown/testing/chat_corpus.h"
#include "xmarkdown/testing/event_checks.h"
#include "xmarkdown/testing/incremental_check.h"
#include "xmarkdown/testing/spec_examples.h"

namespace xmarkdown {
namespace {

// 200,000 seeded mutations of the corpus in four shards (fewer under
// AddressSanitizer, which CI runs too): pieces of it with bytes inserted,
// deleted and repeated, and runs of syntax characters. Every parse keeps the
// range rules; every fiftieth is also appended in random pieces and must
// follow the full parse.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kMutationsPerShard = 5'000;
#else
constexpr int kMutationsPerShard = 50'000;
#endif

const std::string& mutation_corpus() {
  static const std::string corpus = [] {
    std::string text = testing::chat_corpus(11, 20'000);
    for (const testing::SpecExample& example : testing::spec_examples()) text += example.markdown;
    return text;
  }();
  return corpus;
}

class Mutator {
 public:
  explicit Mutator(std::uint32_t seed) : random_(seed) {}

  // Takes up to 599 bytes and applies 1 to 6 changes, each to the outcome of the one before. The
  // corpus must be at least as long as the piece, or the unsigned subtraction wraps.
  std::string next(const std::string& corpus) {
    const std::size_t length = pick(600);
    const std::size_t start = pick(corpus.size() - length);
    std::string text = corpus.substr(start, length);
    const std::size_t changes = 1 + pick(6);
    for (std::size_t i = 0; i < changes; ++i) mutate(text);
    return text;
  }

  // Gives 0 to n - 1. Zero is handled apart because n - 1 would wrap to the largest size.
  std::size_t pick(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

 private:
  void mutate(std::string& text) {
    static constexpr std::string_view kSyntax = "*_[]>`!<&\\$~|:-#\n \t'\".()^{}=+0123456789";
    static constexpr std::string_view kRuns = "*_[]>`";
    // May equal the size, which inserts at the end and makes an erase there remove nothing.
    const std::size_t at = pick(text.size() + 1);
    switch (pick(5)) {
      case 0: text.insert(at, 1, kSyntax[pick(kSyntax.size())]); break;
      case 1: text.insert(at, 1, static_cast<char>(pick(256))); break;  // any byte, invalid UTF-8 and NUL too
      case 2: text.erase(std::min(at, text.size()), 1 + pick(8)); break;
      case 3: {
        // The piece is copied out before the text changes, is empty when from is the end, and goes
        // in 0 to 7 times.
        const std::size_t from = pick(text.size() + 1);
        const std::string piece = text.substr(from, 1 + pick(20));
        for (std::size_t k = pick(8); k > 0; --k) text.insert(std::min(at, text.size()), piece);
        break;
      }
      default: text.insert(at, 1 + pick(200), kRuns[pick(kRuns.size())]); break;
    }
  }

  std::mt19937 random_;
};

class Mutations : public ::testing::TestWithParam<int> {};

TEST_P(Mutations, NeverBreakTheRangeRules) {
  const std::string& corpus = mutation_corpus();
  Mutator mutator(static_cast<std::uint32_t>(1000 + GetParam()));
  for (int i = 0; i < kMutationsPerShard; ++i) {
    const std::string text = mutator.next(corpus);
    // Every fourth text is parsed without extensions. As 50 is not a multiple of 4 but 100 is, the
    // appended texts below alternate between the two option sets.
    const Options options = i % 4 == 0 ? Options{} : Options::all();
    const std::vector<std::string> problems = testing::check_events(text, parse(text, options));
    if (!problems.empty()) {
      ADD_FAILURE() << "mutation " << i << ": " << problems.front() << "\n-- text:\n" << text;
      return;
    }
    if (i % 50 == 0) {
      std::vector<std::size_t> cuts;
      // Pieces are 1 to 30 bytes long and may split a character.
      for (std::size_t at = mutator.pick(30) + 1; at < text.size(); at += 1 + mutator.pick(30)) cuts.push_back(at);
      if (const auto difference = testing::incremental_difference(text, cuts, options)) {
        ADD_FAILURE() << "mutation " << i << ", appended in pieces: " << *difference;
        return;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, Mutations, ::testing::Range(0, 4));

}  // namespace
}  // namespace xmarkdown
