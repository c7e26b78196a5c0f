#pragma once

// Inputs for the property tests of the readers that take bytes from outside
// (event streams, JSON, Markdown, HTML): pieces of a corpus of valid inputs,
// each changed a few times over, and now and then bytes at random. A seed
// gives the same inputs on every machine, and a test takes a fixed number of
// them, so a run is bounded by its inputs and a failure replays.
//
//   Mutator mutator(7, "{}[]\":,\\");
//   for (int i = 0; i < 5'000; ++i) check(mutator.next(corpus));
//
// The changes: a byte of the format's own syntax inserted, any byte inserted
// (NUL and invalid UTF-8 among them), bytes deleted, a piece repeated in
// place, a run of one syntax byte, a piece of another corpus entry spliced
// in, the text cut short.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xstd::testing {

class Mutator {
 public:
  Mutator(std::uint64_t seed, std::string_view syntax) : random_(seed), syntax_(syntax) {}

  // A number in [0, n), 0 when n is 0.
  std::size_t below(std::size_t n) {
    return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random_);
  }
  bool one_in(std::size_t n) { return below(n) == 0; }

  // One input: mostly a piece of the corpus (at most `max_length` bytes)
  // changed one to eight times; one in twenty is random bytes.
  std::string next(std::span<const std::string> corpus, std::size_t max_length = 2048) {
    if (corpus.empty() || one_in(20)) return random_bytes(below(max_length + 1));
    const std::string& source = corpus[below(corpus.size())];
    const std::size_t length = std::min(source.size(), 1 + below(max_length));
    const std::size_t start = one_in(2) ? 0 : below(source.size() - length + 1);
    std::string text = source.substr(start, length);
    for (std::size_t changes = 1 + below(8); changes > 0; --changes) mutate(text, corpus);
    return text;
  }

  // `text` in pieces of 1 to `max_piece` bytes, as a network delivers it.
  std::vector<std::string> cut(std::string_view text, std::size_t max_piece) {
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t piece = std::min(text.size() - at, 1 + below(max_piece));
      pieces.emplace_back(text.substr(at, piece));
      at += piece;
    }
    return pieces;
  }

 private:
  std::string random_bytes(std::size_t count) {
    std::string bytes;
    bytes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      bytes.push_back(syntax_.empty() || one_in(2) ? static_cast<char>(below(256)) : syntax_[below(syntax_.size())]);
    }
    return bytes;
  }

  void mutate(std::string& text, std::span<const std::string> corpus) {
    const std::size_t at = below(text.size() + 1);
    switch (below(7)) {
      case 0:
        if (!syntax_.empty()) text.insert(at, 1, syntax_[below(syntax_.size())]);
        break;
      case 1: text.insert(at, 1, static_cast<char>(below(256))); break;
      case 2: text.erase(std::min(at, text.size()), 1 + below(16)); break;
      case 3: {
        const std::string piece = text.substr(below(text.size() + 1), 1 + below(32));
        for (std::size_t k = below(16); k > 0; --k) text.insert(std::min(at, text.size()), piece);
        break;
      }
      case 4:
        if (!syntax_.empty()) text.insert(at, 1 + below(300), syntax_[below(syntax_.size())]);
        break;
      case 5: {
        const std::string& other = corpus[below(corpus.size())];
        text.insert(at, other.substr(below(other.size() + 1), 1 + below(200)));
        break;
      }
      default: text.resize(at); break;
    }
  }

  std::mt19937_64 random_;
  std::string syntax_;
};

}  // namespace xstd::testing
