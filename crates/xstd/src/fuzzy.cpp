#include "xstd/fuzzy.h"

#include <utf8proc.h>

#include <algorithm>
#include <limits>

namespace xstd::fuzzy {

namespace {

// Below any reachable score, with room to add to it without overflow.
constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min() / 4;

// An invalid byte becomes a value no code point has, so it matches only itself.
constexpr char32_t kInvalidBase = 0x110000;

void decode(std::string_view text, std::vector<char32_t>& out) {
  out.clear();
  const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
  auto left = static_cast<utf8proc_ssize_t>(text.size());
  while (left > 0) {
    utf8proc_int32_t code_point = 0;
    const auto used = utf8proc_iterate(bytes, left, &code_point);
    if (used <= 0) {
      out.push_back(kInvalidBase + *bytes);
      ++bytes;
      --left;
      continue;
    }
    out.push_back(static_cast<char32_t>(code_point));
    bytes += used;
    left -= used;
  }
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
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO:
      return Class::Delimiter;
    default:
      return Class::Letter;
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

char32_t fold(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
  if (c >= kInvalidBase) return c;
  return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c)));
}

// Each character folded, once per call rather than once per comparison.
void fold_all(const std::vector<char32_t>& characters, std::vector<char32_t>& out) {
  out.resize(characters.size());
  std::transform(characters.begin(), characters.end(), out.begin(), fold);
}

bool has_ascii_capital(std::string_view pattern) {
  return std::any_of(pattern.begin(), pattern.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

std::optional<std::int64_t> Matcher::score(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return 0;
  const bool ignore_case = config_.case_matching == CaseMatching::Ignore ||
                           (config_.case_matching == CaseMatching::Smart && !has_ascii_capital(pattern));
  decode(text, text_);
  decode(pattern, pattern_);
  const std::size_t n = text_.size();
  const std::size_t m = pattern_.size();
  if (m > n) return std::nullopt;
  if (ignore_case) {
    fold_all(text_, folded_text_);
    fold_all(pattern_, folded_pattern_);
  }

  // Unless pattern character i matches text character j, none; else the
  // case penalty it costs (0 or less).
  auto mismatch = [&](std::size_t i, std::size_t j) -> std::optional<std::int64_t> {
    if (pattern_[i] == text_[j]) return 0;
    if (ignore_case && folded_pattern_[i] == folded_text_[j]) return config_.case_mismatch;
    return std::nullopt;
  };

  // A quick subsequence check spares the table for texts that cannot match.
  for (std::size_t i = 0, j = 0; i < m; ++j) {
    if (j == n) return std::nullopt;
    if (mismatch(i, j)) ++i;
  }

  bonus_.resize(n);
  Class previous = Class::White;
  for (std::size_t j = 0; j < n; ++j) {
    const Class current = class_of(text_[j]);
    bonus_[j] = bonus_of(previous, current, config_);
    previous = current;
  }

  // Per pattern row, over the text: the best score with this pattern
  // character matched at j (matched), the bonus its run began with (run),
  // and the best score with it matched before j and a gap open through j
  // (gapped). Two rows of each, the previous and the current.
  rows_.assign(6 * n, kNone);
  std::int64_t* matched = rows_.data();
  std::int64_t* run = matched + n;
  std::int64_t* gapped = run + n;
  std::int64_t* next_matched = gapped + n;
  std::int64_t* next_run = next_matched + n;
  std::int64_t* next_gapped = next_run + n;

  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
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

  const std::int64_t best = *std::max_element(matched, matched + n);
  if (best <= kNone) return std::nullopt;
  return best;
}

}  // namespace xstd::fuzzy
