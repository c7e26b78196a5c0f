/*
 * Recognises one "&...;" reference at a given place in a text and turns it into UTF-8.
 * match_character_reference measures and classifies without writing anything: a name is resolved
 * to table characters, a number to a code point. append_reference then writes whichever of the two
 * the match holds, and decoded_character_reference chains both for a text that has to be exactly
 * one reference.
 */
#include "entities.h"

#include "xmarkdown/character_reference.h"

#include <algorithm>
#include <iterator>

#include "chars.h"
#include "xstd/utf8.h"

namespace xmarkdown::detail {

namespace {

struct NamedReference {
  std::string_view name;
  std::string_view characters;
};

constexpr NamedReference kNamedReferences[] = {
#include "entity_table.inc"
};

constexpr std::size_t kLongestName = 32;

}  // namespace

std::size_t named_reference_count() { return std::size(kNamedReferences); }

std::string_view named_reference(std::string_view name) {
  // The binary search needs the included table sorted by name in byte order; an entry out of place
  // would make lookups miss. An empty result means an unknown name.
  const auto* found = std::lower_bound(std::begin(kNamedReferences), std::end(kNamedReferences), name,
                                       [](const NamedReference& entry, std::string_view key) { return entry.name < key; });
  return found != std::end(kNamedReferences) && found->name == name ? found->characters : std::string_view();
}

ReferenceMatch match_character_reference(std::string_view text, std::size_t at) {
  ReferenceMatch match;
  std::size_t p = at + 1;  // past "&"
  if (p < text.size() && text[p] == '#') {
    ++p;
    const bool hex = p < text.size() && (text[p] == 'x' || text[p] == 'X');
    if (hex) ++p;
    const std::size_t digits_start = p;
    // The cap also rules out overflow: seven decimal digits reach 9999999 and six hexadecimal ones
    // 0xFFFFFF. With one digit more, the loop stops on that digit, which then fails the test for
    // ";".
    const std::size_t max_digits = hex ? 6 : 7;
    char32_t value = 0;
    while (p < text.size() && p - digits_start < max_digits && (hex ? is_ascii_hex_digit(text[p]) : is_ascii_digit(text[p]))) {
      const char c = text[p];
      const unsigned digit = is_ascii_digit(c) ? static_cast<unsigned>(c - '0')
                                               : static_cast<unsigned>(ascii_lower(c) - 'a' + 10);
      value = value * (hex ? 16 : 10) + digit;
      ++p;
    }
    if (p == text.size()) {
      match.scan = Scan::NeedMore;
      return match;
    }
    if (p == digits_start || text[p] != ';') return match;
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) value = 0xFFFD;
    match.scan = Scan::Match;
    match.length = p + 1 - at;
    match.code_point = value;
    return match;
  }
  // The loop below may take 33 characters, one over the limit, so that at the end of the text a
  // name already too long is told from one of 32 that still waits for its ";".
  const std::size_t name_start = p;
  while (p < text.size() && p - name_start <= kLongestName && is_ascii_alphanumeric(text[p])) ++p;
  if (p == text.size()) {
    if (p - name_start <= kLongestName) match.scan = Scan::NeedMore;
    return match;
  }
  if (p == name_start || text[p] != ';') return match;
  const std::string_view characters = named_reference(text.substr(name_start, p - name_start));
  if (characters.empty()) return match;
  match.scan = Scan::Match;
  match.length = p + 1 - at;
  match.named = characters;
  return match;
}

void append_reference(std::string& out, const ReferenceMatch& match) {
  if (!match.named.empty())
    out += match.named;
  else
    xstd::utf8::append(out, match.code_point);
}

}  // namespace xmarkdown::detail

namespace xmarkdown {

std::optional<std::string> decoded_character_reference(std::string_view text) {
  if (text.size() < 3 || text.front() != '&') return std::nullopt;
  const detail::ReferenceMatch match = detail::match_character_reference(text, 0);
  // The length test rejects a reference with anything after it, such as "&#35;x".
  if (match.scan != detail::Scan::Match || match.length != text.size()) return std::nullopt;
  std::string decoded;
  detail::append_reference(decoded, match);
  return decoded;
}

}  // namespace xmarkdown
