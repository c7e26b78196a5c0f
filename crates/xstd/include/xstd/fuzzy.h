#pragma once

// Fuzzy matching: does a pattern occur in a text as a subsequence, and how
// well? The sidebar's search, the model picker and the prompt search rank
// their entries with it.
//
//   xstd::fuzzy::Matcher matcher;                 // the default settings below
//   matcher.score("Translate to French", "tf");    // some score: T...F
//   matcher.score("Translate", "xyz");            // none
//
// Scoring. Every pattern character must match a text character, in order.
// The best alignment is chosen; its score adds, per matched character,
// `match` plus a bonus for where it sits in the text:
//   - `head`        at the start of the text or after white space,
//   - `break_`      after a delimiter (/ - _ . : , and the like),
//   - `camel`       at a lower-to-upper case hump or a letter-to-digit step,
//   - `consecutive` (at least) right after the previous matched character,
//     which also carries the bonus its run began with;
// the first pattern character's bonus counts `first_char_multiplier` times.
// A gap between two matched characters costs `gap_start` plus
// `gap_extension` for each text character after the first; text before the
// first match and after the last costs nothing. Matching a letter of the
// other case, where case is ignored, costs `case_mismatch`.
//
// Case. Smart matching ignores case unless the pattern holds an ASCII
// capital A-Z; other capitals (an accented "É") never switch it on. Ignoring
// case folds letters by their Unicode lower-case mapping, one code point
// each.
//
// Texts are UTF-8; invalid bytes match only themselves. An empty pattern
// matches every text with score 0. A Matcher keeps its working rows between
// calls, so one matcher scores a list without allocating per entry; it is not
// shared between threads.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace xstd::fuzzy {

enum class CaseMatching : std::uint8_t {
  Respect,
  Ignore,
  Smart,
};

struct Config {
  std::int64_t match = 16;
  std::int64_t gap_start = -3;
  std::int64_t gap_extension = -1;
  std::int64_t first_char_multiplier = 2;
  std::int64_t head = 8;
  std::int64_t break_ = 7;
  std::int64_t camel = 6;
  std::int64_t consecutive = 4;
  std::int64_t case_mismatch = -2;
  CaseMatching case_matching = CaseMatching::Smart;
};

class Matcher {
 public:
  explicit Matcher(Config config = {}) : config_(config) {}

  const Config& config() const { return config_; }

  // The score of the best alignment of `pattern` in `text`, or none when it
  // does not occur. Higher is better.
  std::optional<std::int64_t> score(std::string_view text, std::string_view pattern);

 private:
  Config config_;
  // Working storage, reused from call to call.
  std::vector<char32_t> text_;
  std::vector<char32_t> pattern_;
  std::vector<char32_t> folded_text_;  // when case is ignored
  std::vector<char32_t> folded_pattern_;
  std::vector<std::int64_t> bonus_;
  std::vector<std::int64_t> rows_;
};

}  // namespace xstd::fuzzy
