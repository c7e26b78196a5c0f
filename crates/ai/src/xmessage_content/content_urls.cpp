/*
 * Finds the web addresses in a text, both those with an http or https scheme and bare domains such
 * as "example.com/a". One pass goes from left to right; at each character it tries the scheme form
 * first and then, where a word starts, the bare domain. A match is stepped over whole, so results
 * never overlap, and they come in text order with repeats kept. Both forms end through the same
 * scan for a closing character and the same trimming of punctuation. Positions are byte offsets,
 * while characters are decoded as UTF-8.
 */
#include "ai/xmessage_content/content_urls.h"

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>

namespace ai::xmessage_content {

namespace {

#include "top_level_domains.inc"

// The lookup below is a binary search, so an unsorted list has to stop the build.
static_assert(std::ranges::is_sorted(kTopLevelDomains));

bool is_top_level_domain(std::string_view label) {
  // Lowered first, so that "COM" and "com" are looked up alike.
  std::string lower(label);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::ranges::binary_search(kTopLevelDomains, std::string_view(lower));
}

// One character of the text; invalid bytes come one at a time as code point -1.
struct Char {
  std::int32_t code_point = -1;
  std::size_t size = 1;
};

Char char_at(std::string_view text, std::size_t at) {
  utf8proc_int32_t code_point = -1;
  const auto size = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + at),
                                     static_cast<utf8proc_ssize_t>(text.size() - at), &code_point);
  // The default has size 1, so a caller that adds the size moves on even over an invalid byte.
  if (size <= 0) return Char{};
  return Char{code_point, static_cast<std::size_t>(size)};
}

// The character that ends just before `at`, none at the start.
std::optional<std::int32_t> char_before(std::string_view text, std::size_t at) {
  if (at == 0) return std::nullopt;
  // Steps back over at most three continuation bytes, since a UTF-8 character has at most four
  // bytes.
  std::size_t start = at - 1;
  while (start > 0 && at - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  const Char found = char_at(text, start);
  // The decoded character must reach exactly to `at`. For a stray continuation byte after "a", the
  // walk lands on "a", whose one byte ends too early, so the answer is -1.
  return start + found.size == at ? found.code_point : -1;
}

bool is_ascii_alnum(std::int32_t c) { return c >= 0 && c < 0x80 && std::isalnum(c); }

// Letters and digits of any script, combining marks, and "-".
bool is_label_char(std::int32_t c) {
  if (c == '-' || is_ascii_alnum(c)) return true;
  // This also turns away -1, so an invalid byte is never part of a label.
  if (c < 0x80) return false;
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO: return true;
    default: return false;
  }
}

bool ends_address(std::int32_t c) {
  // An invalid byte, code point -1, ends an address as a space does.
  if (c < 0 || c < 0x20 || c == 0x7F || c == ' ') return true;
  if (c == '<' || c == '>' || c == '"' || c == '`') return true;
  if (c < 0x80) return false;
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
    case UTF8PROC_CATEGORY_CC: return true;
    default: return false;
  }
}

// Characters before which a bare domain would continue a word or another address.
bool blocks_bare_domain(std::int32_t c) {
  return is_label_char(c) || c == '.' || c == '_' || c == '@' || c == '/' || c == ':';
}

// Only `text` is lowered, so `prefix` must be given in lower case.
bool starts_with_ascii_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::ranges::equal(text.substr(0, prefix.size()), prefix,
                            [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// Where the address that goes on at `at` ends: at the first character that
// ends addresses.
std::size_t scan_rest(std::string_view text, std::size_t at) {
  while (at < text.size()) {
    const Char c = char_at(text, at);
    if (ends_address(c.code_point)) break;
    at += c.size;
  }
  return at;
}

// Drops trailing punctuation that closes the sentence rather than the address.
std::size_t trim_trailing(std::string_view text, std::size_t start, std::size_t end) {
  for (;;) {
    if (end == start) return end;
    const char last = text[end - 1];
    const std::string_view address = text.substr(start, end - start);
    if (std::string_view(".,:;!?'*").find(last) != std::string_view::npos) {
      --end;
      continue;
    }
    const std::string_view closers = ")]}";
    if (const auto kind = closers.find(last); kind != std::string_view::npos) {
      // The openers stand in the same order as the closers, so one index pairs them.
      const char opener = "([{"[kind];
      if (std::ranges::count(address, last) > std::ranges::count(address, opener)) {
        --end;
        continue;
      }
    }
    return end;
  }
}

// The end of "http(s)://host…" starting at `at`, or none.
std::optional<std::size_t> scheme_address_end(std::string_view text, std::size_t at) {
  const std::string_view rest = text.substr(at);
  std::size_t scheme = 0;
  if (starts_with_ascii_case(rest, "http://")) {
    scheme = 7;
  } else if (starts_with_ascii_case(rest, "https://")) {
    scheme = 8;
  } else {
    return std::nullopt;
  }
  if (const auto before = char_before(text, at); before && is_ascii_alnum(*before)) return std::nullopt;
  const std::size_t host = at + scheme;
  if (host >= text.size()) return std::nullopt;
  const Char first = char_at(text, host);
  // "[" admits a host written as a bracketed IPv6 address.
  if (!is_label_char(first.code_point) && first.code_point != '[') return std::nullopt;
  const std::size_t end = trim_trailing(text, at, scan_rest(text, host));
  return end > host ? std::optional(end) : std::nullopt;
}

// Where the bare domain address that starts at `at` ends, or none.
std::optional<std::size_t> bare_domain_end(std::string_view text, std::size_t at) {
  std::size_t run_end = at;
  std::size_t labels = 0;
  std::size_t last_label = at;
  bool hyphen_at_edge = false;
  std::size_t cursor = at;
  for (;;) {
    const std::size_t label_start = cursor;
    while (cursor < text.size()) {
      const Char c = char_at(text, cursor);
      if (!is_label_char(c.code_point)) break;
      cursor += c.size;
    }
    if (cursor == label_start) break;
    hyphen_at_edge = hyphen_at_edge || text[label_start] == '-' || text[cursor - 1] == '-';
    ++labels;
    last_label = label_start;
    run_end = cursor;
    // A dot joins the run only when another label follows, so the full stop in "See example.com."
    // is left out.
    if (cursor + 1 < text.size() && text[cursor] == '.' && is_label_char(char_at(text, cursor + 1).code_point)) {
      ++cursor;
      continue;
    }
    break;
  }
  std::size_t end = run_end;
  // A single label such as "localhost" is not enough, a label may not begin or end with "-", and
  // the last label must be in the list of top-level domains.
  if (labels < 2 || hyphen_at_edge || !is_top_level_domain(text.substr(last_label, end - last_label))) {
    return std::nullopt;
  }
  if (end < text.size() && text[end] == '@') return std::nullopt;
  // A colon belongs to the address only when a digit follows: "example.com:8080" keeps its port,
  // while "example.com: see" ends before the colon.
  if (end + 1 < text.size() && text[end] == ':' && std::isdigit(static_cast<unsigned char>(text[end + 1]))) {
    std::size_t port = end + 1;
    while (port < text.size() && std::isdigit(static_cast<unsigned char>(text[port]))) ++port;
    end = port;
  }
  // Without one of these three characters the address ends at the host or port, whatever follows.
  if (end < text.size() && (text[end] == '/' || text[end] == '?' || text[end] == '#')) end = scan_rest(text, end);
  return trim_trailing(text, at, end);
}

}  // namespace

std::vector<xstd::SharedString> compute_content_urls(std::string_view text) {
  std::vector<xstd::SharedString> urls;
  for (std::size_t at = 0; at < text.size();) {
    if (const auto end = scheme_address_end(text, at)) {
      urls.emplace_back(text.substr(at, *end - at));
      at = *end;
      continue;
    }
    const Char here = char_at(text, at);
    const auto before = char_before(text, at);
    // Inside a word no domain starts, so each word is looked at once.
    if (is_label_char(here.code_point) && !(before && blocks_bare_domain(*before))) {
      if (const auto end = bare_domain_end(text, at)) {
        urls.emplace_back(text.substr(at, *end - at));
        at = *end;
        continue;
      }
    }
    // Moves by a whole character, so the next round does not start inside a multi-byte one.
    at += here.size;
  }
  return urls;
}

}  // namespace ai::xmessage_content
