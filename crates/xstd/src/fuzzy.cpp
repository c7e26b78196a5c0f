#include "xstd/fuzzy.h"

#include <utf8proc.h>

#include <algorithm>
#include <limits>

#include "xstd/punctuation.h"

namespace xstd::fuzzy {

namespace {

// Below any reachable score, with room to add to it without overflow.
constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min() / 4;

// An invalid byte becomes a value no code point has, so it matches only itself.
constexpr char32_t kInvalidBase = 0x110000;

char32_t fold(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
  if (c >= kInvalidBase) return c;
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}

// The characters of `text` into `out` and, when `folded` is given, each
// folded into it: once per call rather than once per comparison.
void decode(std::string_view text, std::vector<char32_t>& out, std::vector<char32_t>* folded) {
  out.resize(text.size());  // at most one character a byte
  if (folded) folded->resize(text.size());
  std::size_t count = 0;
  const auto put = [&](char32_t c) {
    out[count] = c;
    if (folded) (*folded)[count] = fold(c);
    ++count;
  };
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    if (*bytes < 0x80) {  // ASCII, most names: no decoder call
      put(*bytes);
      ++bytes;
      --left;
      continue;
    }
    utf8proc_int32_t code_point = 0;
    const auto used = utf8proc_iterate(bytes, left, &code_point);
    if (used <= 0) {
      put(kInvalidBase + *bytes);
      ++bytes;
      --left;
      continue;
    }
    put(static_cast<char32_t>(code_point));
    bytes += used;
    left -= used;
  }
  out.resize(count);
  if (folded) folded->resize(count);
}

enum class Class : std::uint8_t { White, Delimiter, Lower, Upper, Number, Letter };

Class class_of(char32_t c) {
  if (c >= kInvalidBase) return Class::Letter;
  if (c < 0x80) {
    if (c == ' ' || (c >= '\t' && c <= '\r')) return Class::White;
    if (c >= 'a' && c <= 'z') return Class::Lower;
    if (c >= 'A' && c <= 'Z') return Class::Upper;
    if (c >= '0' && c <= '9') return Class::Number;
    return Class::Delimiter;
  }
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return Class::White;
    case UTF8PROC_CATEGORY_LL:
      return Class::Lower;
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LT:
      return Class::Upper;
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
      return Class::Number;
    default:
      return is_punctuation_or_symbol(c) ? Class::Delimiter : Class::Letter;
  }
}

bool is_word(Class c) { return c != Class::White && c != Class::Delimiter; }

// The bonus of a character of class `current` after one of class `previous`
// (White at the start of the text).
std::int64_t bonus_of(Class previous, Class current, const Config& config) {
  if (!is_word(current)) return current == Class::White ? config.head : config.break_;
  if (previous == Class::White) return config.head;
  if (previous == Class::Delimiter) return config.break_;
  if (previous == Class::Lower && current == Class::Upper) return config.camel;
  if (previous != Class::Number && current == Class::Number) return config.camel;
  return 0;
}

bool has_ascii_capital(std::string_view pattern) {
  return std::any_of(pattern.begin(), pattern.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Whether an ASCII `pattern` may occur in `text`, judged on the bytes before
// anything is decoded, so that most texts a search rejects cost one pass.
// A character outside ASCII may fold into any pattern character (the Kelvin
// sign into "k"), so its first byte meets whatever the pattern needs next;
// the bytes after it, and bytes that begin nothing, meet nothing. A pattern
// outside ASCII is not judged here.
bool may_occur(std::string_view text, std::string_view pattern, bool ignore_case) {
  if (std::any_of(pattern.begin(), pattern.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
    return true;
  }
  const auto folded = [ignore_case](unsigned char c) -> unsigned char {
    return ignore_case && c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
  };
  std::size_t i = 0;
  for (const char c : text) {
    if (i == pattern.size()) break;
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0xC0 || (byte < 0x80 && folded(byte) == folded(static_cast<unsigned char>(pattern[i])))) ++i;
  }
  return i == pattern.size();
}

}  // namespace

std::optional<std::int64_t> Matcher::score(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return 0;
  const bool ignore_case = config_.case_matching == CaseMatching::Ignore ||
                           (config_.case_matching == CaseMatching::Smart && !has_ascii_capital(pattern));
  if (!may_occur(text, pattern, ignore_case)) return std::nullopt;
  decode(text, text_, ignore_case ? &folded_text_ : nullptr);
  decode(pattern, pattern_, ignore_case ? &folded_pattern_ : nullptr);
  const std::size_t n = text_.size();
  const std::size_t m = pattern_.size();
  if (m > n) return std::nullopt;

  // Unless pattern character i matches text character j, none; else the
  // case penalty it costs (0 or less).
  auto mismatch = [&](std::size_t i, std::size_t j) -> std::optional<std::int64_t> {
    if (pattern_[i] == text_[j]) return 0;
    if (ignore_case && folded_pattern_[i] == folded_text_[j]) return config_.case_mismatch;
    return std::nullopt;
  };

  // A quick subsequence check spares the table for texts that cannot match.
  // No alignment starts before the first place the pattern's first
  // character matches or ends after the last place its last one does: the
  // table spans the text between, [lo, hi), and is none outside.
  std::size_t lo = n;
  for (std::size_t i = 0, j = 0; i < m; ++j) {
    if (j == n) return std::nullopt;
    if (mismatch(i, j)) {
      if (i == 0) lo = j;
      ++i;
    }
  }
  std::size_t hi = n;
  while (!mismatch(m - 1, hi - 1)) --hi;

  bonus_.resize(n);
  Class previous = lo == 0 ? Class::White : class_of(text_[lo - 1]);
  for (std::size_t j = lo; j < hi; ++j) {
    const Class current = class_of(text_[j]);
    bonus_[j] = bonus_of(previous, current, config_);
    previous = current;
  }

  // One character: its best place, with no table.
  if (m == 1) {
    std::int64_t best = kNone;
    for (std::size_t j = lo; j < hi; ++j) {
      if (const auto penalty = mismatch(0, j)) {
        best = std::max(best, config_.match + *penalty + bonus_[j] * config_.first_char_multiplier);
      }
    }
    return best;
  }

  // Per pattern row, over the text: the best score with this pattern
  // character matched at j (matched), the bonus its run began with (run),
  // and the best score with it matched before j and a gap open through j
  // (gapped). Two rows of each, the previous and the current. Each row
  // writes [lo, hi) before the next reads it; only the column before lo is
  // read unwritten, and holds none.
  rows_.resize(6 * n);
  std::int64_t* matched = rows_.data();
  std::int64_t* run = matched + n;
  std::int64_t* gapped = run + n;
  std::int64_t* next_matched = gapped + n;
  std::int64_t* next_run = next_matched + n;
  std::int64_t* next_gapped = next_run + n;
  if (lo > 0) {
    for (std::int64_t* row : {matched, run, gapped, next_matched, next_run, next_gapped}) row[lo - 1] = kNone;
  }

  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = lo; j < hi; ++j) {
      next_matched[j] = kNone;
      next_run[j] = 0;
      const auto penalty = mismatch(i, j);
      if (penalty) {
        const std::int64_t base = config_.match + *penalty;
        if (i == 0) {
          next_matched[j] = base + bonus_[j] * config_.first_char_multiplier;
          next_run[j] = bonus_[j];
        } else if (j > 0) {
          std::int64_t best = kNone;
          std::int64_t best_run = 0;
          if (matched[j - 1] > kNone) {
            const std::int64_t carried = std::max({bonus_[j], run[j - 1], config_.consecutive});
            best = matched[j - 1] + base + carried;
            best_run = std::max(run[j - 1], bonus_[j]);
          }
          if (gapped[j - 1] > kNone && gapped[j - 1] + base + bonus_[j] > best) {
            best = gapped[j - 1] + base + bonus_[j];
            best_run = bonus_[j];
          }
          next_matched[j] = best;
          next_run[j] = best_run;
        }
      }
      std::int64_t gap = kNone;
      if (j > 0) {
        if (next_matched[j - 1] > kNone) gap = next_matched[j - 1] + config_.gap_start;
        if (next_gapped[j - 1] > kNone) gap = std::max(gap, next_gapped[j - 1] + config_.gap_extension);
      }
      next_gapped[j] = gap;
    }
    std::swap(matched, next_matched);
    std::swap(run, next_run);
    std::swap(gapped, next_gapped);
  }

  const std::int64_t best = *std::max_element(matched + lo, matched + hi);
  if (best <= kNone) return std::nullopt;
  return best;
}

}  // namespace xstd::fuzzy
