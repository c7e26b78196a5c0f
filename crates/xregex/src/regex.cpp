#include "xregex/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <string>

#include <fmt/core.h>

#include "xlog/fatal.h"

namespace xregex {

namespace detail {

struct Compiled {
  struct FreeCode {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
  };
  struct FreeContext {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
  };

  std::unique_ptr<pcre2_code, FreeCode> code;
  // Holds the match limit; matching only reads it, so threads share it.
  std::unique_ptr<pcre2_match_context, FreeContext> context;
};

}  // namespace detail

namespace {

struct FreeMatchData {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using MatchData = std::unique_ptr<pcre2_match_data, FreeMatchData>;

MatchData match_data_for(const pcre2_code* code) {
  MatchData data(pcre2_match_data_create_from_pattern(code, nullptr));
  if (!data) xlog::fatal("out of memory for a regular expression's match data");
  return data;
}

std::string error_message(int code) {
  std::array<PCRE2_UCHAR, 256> buffer{};
  const int length = pcre2_get_error_message(code, buffer.data(), buffer.size());
  if (length < 0) return fmt::format("error {}", code);
  return std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(length));
}

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// One search of `subject` from `from`; none when nothing matches, the limit
// is hit or the engine fails otherwise.
std::optional<Match> search(const detail::Compiled& compiled, pcre2_match_data* data, std::string_view subject,
                            std::size_t from, std::uint32_t flags) {
  const int result = pcre2_match(compiled.code.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                                 from, flags, data, compiled.context.get());
  // Below 0: no match, a limit hit or another failure. 0 would mean too few
  // groups in the match data, which data made from the pattern never has.
  if (result <= 0) return std::nullopt;
  const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data);
  const std::uint32_t pairs = pcre2_get_ovector_count(data);
  std::vector<std::optional<xstd::Range>> groups(pairs);
  for (std::uint32_t i = 0; i < pairs; ++i) {
    // Groups past the last one that took part are unset as well.
    if (i < static_cast<std::uint32_t>(result) && offsets[2 * i] != PCRE2_UNSET) {
      groups[i] = xstd::Range{offsets[2 * i], offsets[2 * i + 1]};
    }
  }
  return Match(subject, std::move(groups));
}

}  // namespace

xstd::Result<Regex> Regex::compile(std::string_view pattern, CompileOptions options) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  // Invalid UTF-8 in a subject then matches nothing instead of failing the search.
  constexpr std::uint32_t kFlags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
  auto compiled = std::make_shared<detail::Compiled>();
  compiled->code.reset(
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), kFlags, &error, &offset, nullptr));
  if (!compiled->code) {
    return xstd::fail("the regular expression {:?} does not compile at byte {}: {}", pattern, offset,
                      error_message(error));
  }
  // Where the machine has no JIT the interpreter matches instead.
  pcre2_jit_compile(compiled->code.get(), PCRE2_JIT_COMPLETE);
  compiled->context.reset(pcre2_match_context_create(nullptr));
  if (!compiled->context) xlog::fatal("out of memory for a regular expression's match context");
  if (options.match_limit) pcre2_set_match_limit(compiled->context.get(), *options.match_limit);
  return Regex(std::move(compiled));
}

Regex Regex::fixed(std::string_view pattern, CompileOptions options) {
  auto regex = compile(pattern, options);
  if (!regex) xlog::fatal(regex.error().message());
  return std::move(*regex);
}

std::optional<Match> Regex::find(std::string_view subject, std::size_t from) const {
  if (from > subject.size()) return std::nullopt;
  const MatchData data = match_data_for(compiled_->code.get());
  return search(*compiled_, data.get(), subject, from, 0);
}

std::optional<xstd::Range> Regex::find_range(std::string_view subject, std::size_t from) const {
  if (from > subject.size()) return std::nullopt;
  // One pair holds the whole match; the engine then reports 0 ("no room for
  // the groups") for a pattern with groups, and still sets the pair. Kept per
  // thread, as the engine writes into it.
  thread_local const MatchData data(pcre2_match_data_create(1, nullptr));
  if (!data) xlog::fatal("out of memory for a regular expression's match data");
  const int result = pcre2_match(compiled_->code.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                                 from, 0, data.get(), compiled_->context.get());
  if (result < 0) return std::nullopt;
  const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(data.get());
  return xstd::Range{offsets[0], offsets[1]};
}

std::vector<Match> Regex::find_all(std::string_view subject) const {
  std::vector<Match> matches;
  const MatchData data = match_data_for(compiled_->code.get());
  std::size_t at = 0;
  bool after_empty = false;
  while (at <= subject.size()) {
    // After an empty match, first look for a non-empty one at the same place.
    std::optional<Match> match = search(*compiled_, data.get(), subject, at,
                                        after_empty ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0);
    if (!match && after_empty) {
      // None: move on one character and search normally.
      if (at == subject.size()) break;
      ++at;
      while (at < subject.size() && is_continuation_byte(subject[at])) ++at;
      after_empty = false;
      continue;
    }
    if (!match) break;
    const xstd::Range range = match->range();
    matches.push_back(std::move(*match));
    after_empty = range.empty();
    at = range.end;
  }
  return matches;
}

}  // namespace xregex
