/*
 * Scans inline syntax forward from a given position, keeping no state between calls. A scanner
 * returns where the match ends and, for labels, destinations, titles and autolinks, the span
 * between the delimiters. Running out of text gives NeedMore rather than a rejection, so a caller
 * can tell an unfinished construct from a wrong one. scan_inline_html picks a helper by the bytes
 * after "<"; unescape stands apart and decodes text instead of finding its end.
 */
#include "scan.h"

#include "chars.h"

namespace xmarkdown::detail {

namespace {

bool escapable_at(std::string_view text, std::size_t at) {
  return at + 1 < text.size() && text[at] == '\\' && is_ascii_punctuation(text[at + 1]);
}

bool is_html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Spaces and tabs with at most one line ending among them.
std::size_t skip_html_whitespace(std::string_view text, std::size_t at) {
  return skip_spaces_and_one_line_ending(text, at);
}

bool is_tag_name_char(char c) { return is_ascii_alphanumeric(c) || c == '-'; }
bool is_attribute_name_start(char c) { return is_ascii_letter(c) || c == '_' || c == ':'; }
bool is_attribute_name_char(char c) { return is_ascii_alphanumeric(c) || c == '_' || c == '.' || c == ':' || c == '-'; }

// The first `closer` at or after `from`, for the closers of comments and the like.
ScanResult find_closer(std::string_view text, std::size_t from, std::string_view closer) {
  const std::size_t found = text.find(closer, from);
  if (found == std::string_view::npos) return need_more();
  return {Scan::Match, found + closer.size(), {}};
}

// An attribute value after "=": unquoted, or in single or double quotes.
ScanResult scan_attribute_value(std::string_view text, std::size_t at) {
  if (at >= text.size()) return need_more();
  const char quote = text[at];
  if (quote == '"' || quote == '\'') {
    // A quoted value runs to the same quote, over line endings and ">"; a backslash has no effect.
    const std::size_t close = text.find(quote, at + 1);
    if (close == std::string_view::npos) return need_more();
    return {Scan::Match, close + 1, {}};
  }
  std::size_t p = at;
  while (p < text.size()) {
    const char c = text[p];
    if (is_html_space(c) || c == '"' || c == '\'' || c == '=' || c == '<' || c == '>' || c == '`') break;
    ++p;
  }
  // An unquoted value can't be empty, and one that touches the end of the text may still go on.
  if (p == at) return no_match();
  if (p == text.size()) return need_more();
  return {Scan::Match, p, {}};
}

// The caller has already seen the letter after "<", so the name isn't checked for being empty.
// Each round of the loop takes one attribute or the tag's end.
ScanResult scan_open_tag(std::string_view text, std::size_t at) {
  std::size_t p = at + 1;
  while (p < text.size() && is_tag_name_char(text[p])) ++p;
  while (true) {
    const std::size_t after_space = skip_html_whitespace(text, p);
    if (after_space >= text.size()) return need_more();
    const char c = text[after_space];
    if (c == '>') return {Scan::Match, after_space + 1, {}};
    if (c == '/') {
      if (after_space + 1 >= text.size()) return need_more();
      return text[after_space + 1] == '>' ? ScanResult{Scan::Match, after_space + 2, {}} : no_match();
    }
    // An attribute needs white space before it: <a b="1"c> fails at the c, where nothing was
    // skipped.
    if (after_space == p || !is_attribute_name_start(c)) return no_match();
    p = after_space + 1;
    while (p < text.size() && is_attribute_name_char(text[p])) ++p;
    // An optional value: white space, "=", white space, the value.
    const std::size_t before_equals = skip_html_whitespace(text, p);
    if (before_equals >= text.size()) return need_more();
    // Without "=", `p` stays at the end of the name, so the next round skips the same white space
    // again and the c in <a b c> passes the test above.
    if (text[before_equals] == '=') {
      const ScanResult value = scan_attribute_value(text, skip_html_whitespace(text, before_equals + 1));
      if (value.scan != Scan::Match) return value;
      p = value.end;
    }
  }
}

ScanResult scan_closing_tag(std::string_view text, std::size_t at) {
  // Steps past the "</" that the caller has seen. Only white space may stand between the name and
  // ">", so an attribute here is no match.
  std::size_t p = at + 2;
  if (p >= text.size()) return need_more();
  if (!is_ascii_letter(text[p])) return no_match();
  while (p < text.size() && is_tag_name_char(text[p])) ++p;
  p = skip_html_whitespace(text, p);
  if (p >= text.size()) return need_more();
  return text[p] == '>' ? ScanResult{Scan::Match, p + 1, {}} : no_match();
}

// Whether `text` from `at` could still grow into `prefix`, or already starts with it.
Scan starts_with(std::string_view text, std::size_t at, std::string_view prefix) {
  const std::string_view rest = text.substr(at);
  // With the prefix "<!--", the text "<!-" gives NeedMore and "<!x" gives NoMatch.
  if (rest.size() < prefix.size()) return prefix.starts_with(rest) ? Scan::NeedMore : Scan::NoMatch;
  return rest.starts_with(prefix) ? Scan::Match : Scan::NoMatch;
}

}  // namespace

std::size_t skip_spaces_and_one_line_ending(std::string_view text, std::size_t at, bool* saw_line_ending) {
  std::size_t p = at;
  while (p < text.size() && is_space_or_tab(text[p])) ++p;
  if (saw_line_ending) *saw_line_ending = false;
  if (p < text.size() && is_line_ending(text[p])) {
    if (saw_line_ending) *saw_line_ending = true;
    // A carriage return and line feed count as one ending. Of two endings in a row the second
    // isn't crossed, so `p` stops there and the caller can still see the blank line.
    p += text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n' ? 2 : 1;
    while (p < text.size() && is_space_or_tab(text[p])) ++p;
  }
  return p;
}

ScanResult scan_link_label(std::string_view text, std::size_t at) {
  std::size_t p = at + 1;
  std::size_t characters = 0;
  bool blank = true;
  while (true) {
    if (p >= text.size()) return need_more();
    const char c = text[p];
    if (c == ']') break;
    if (c == '[') return no_match();
    if (c == '\\') {
      if (p + 1 >= text.size()) return need_more();
      // An escaped pair is passed as a whole, so "\]" doesn't close the label; before other
      // characters the backslash stands alone.
      p += is_ascii_punctuation(text[p + 1]) ? 2 : 1;
      blank = false;
    } else {
      if (!is_space_or_tab(c) && !is_line_ending(c)) blank = false;
      ++p;
    }
    // Counts characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are left out, so the two
    // bytes C3 A9 are one character. The 1000th character rejects the label.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++characters > 999) return no_match();
  }
  if (blank) return no_match();
  return {Scan::Match, p + 1, {at + 1, p}};
}

ScanResult scan_link_destination(std::string_view text, std::size_t at) {
  if (at >= text.size()) return need_more();
  // This form may hold spaces and may be empty, as in "<>"; when it fails, the text isn't retried
  // as a bare destination.
  if (text[at] == '<') {
    for (std::size_t p = at + 1;; ++p) {
      if (p >= text.size()) return need_more();
      const char c = text[p];
      if (c == '>') return {Scan::Match, p + 1, {at + 1, p}};
      if (c == '<' || is_line_ending(c)) return no_match();
      if (c == '\\') {
        if (p + 1 >= text.size()) return need_more();
        if (is_ascii_punctuation(text[p + 1])) ++p;
      }
    }
  }
  // `depth` counts open parentheses. In "a(b)c)" the first ")" returns it to 0 and the second ends
  // the destination without being consumed: the match is "a(b)c".
  std::size_t p = at;
  std::size_t depth = 0;
  while (true) {
    // Reaching the end is NeedMore even at depth 0, as the next byte could extend the destination.
    if (p >= text.size()) return need_more();
    const char c = text[p];
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) break;
    if (c == '\\') {
      if (p + 1 >= text.size()) return need_more();
      p += is_ascii_punctuation(text[p + 1]) ? 2 : 1;
      continue;
    }
    if (c == '(') {
      // Deeper nesting than any real destination has would only cost time.
      if (++depth > 32) return no_match();
    } else if (c == ')') {
      if (depth == 0) break;
      --depth;
    }
    ++p;
  }
  if (p == at || depth != 0) return no_match();
  return {Scan::Match, p, {at, p}};
}

ScanResult scan_link_title(std::string_view text, std::size_t at) {
  if (at >= text.size()) return need_more();
  const char open = text[at];
  if (open != '"' && open != '\'' && open != '(') return no_match();
  const char close = open == '(' ? ')' : open;
  std::size_t p = at + 1;
  while (true) {
    if (p >= text.size()) return need_more();
    const char c = text[p];
    if (c == close) return {Scan::Match, p + 1, {at + 1, p}};
    if (c == '(' && open == '(') return no_match();
    if (c == '\\') {
      if (p + 1 >= text.size()) return need_more();
      p += is_ascii_punctuation(text[p + 1]) ? 2 : 1;
      continue;
    }
    if (is_line_ending(c)) {
      // No blank line inside a title.
      std::size_t next = p + (c == '\r' && p + 1 < text.size() && text[p + 1] == '\n' ? 2 : 1);
      while (next < text.size() && is_space_or_tab(text[next])) ++next;
      // With nothing but white space after the ending so far, the line may yet turn out blank, so
      // this can't be decided.
      if (next >= text.size()) return need_more();
      if (is_line_ending(text[next])) return no_match();
      p = next;
      continue;
    }
    ++p;
  }
}

ScanResult scan_inline_html(std::string_view text, std::size_t at) {
  const std::size_t p = at + 1;
  if (p >= text.size()) return need_more();
  const char c = text[p];
  if (is_ascii_letter(c)) return scan_open_tag(text, at);
  if (c == '/') return scan_closing_tag(text, at);
  // Searches from after "<?", so the "?" of "<?>" can't serve as part of the closer too.
  if (c == '?') return find_closer(text, p + 1, "?>");
  if (c != '!') return no_match();
  if (p + 1 >= text.size()) return need_more();
  const char after = text[p + 1];
  if (is_ascii_letter(after)) return find_closer(text, p + 2, ">");
  if (after == '-') {
    switch (starts_with(text, at, "<!--")) {
      case Scan::NeedMore: return need_more();
      case Scan::NoMatch: return no_match();
      case Scan::Match: break;
    }
    // "<!-->" and "<!--->" are whole comments.
    if (starts_with(text, at, "<!-->") == Scan::Match) return {Scan::Match, at + 5, {}};
    // Both short forms are tested before the search, which starts after "<!--" and would miss them
    // and run on to a later "-->". If either test gives NeedMore, the search finds nothing and
    // gives NeedMore as well.
    if (starts_with(text, at, "<!--->") == Scan::Match) return {Scan::Match, at + 6, {}};
    return find_closer(text, at + 4, "-->");
  }
  if (after == '[') {
    switch (starts_with(text, at, "<![CDATA[")) {
      case Scan::NeedMore: return need_more();
      case Scan::NoMatch: return no_match();
      case Scan::Match: break;
    }
    return find_closer(text, at + 9, "]]>");
  }
  return no_match();
}

ScanResult scan_uri_autolink(std::string_view text, std::size_t at) {
  std::size_t p = at + 1;
  if (p >= text.size()) return need_more();
  if (!is_ascii_letter(text[p])) return no_match();
  ++p;
  // `p - at - 1` is the number of scheme characters taken. After 32 the loop stops, so a longer
  // scheme fails below for want of a ":".
  while (p < text.size() && p - at - 1 < 32 && (is_ascii_alphanumeric(text[p]) || text[p] == '+' || text[p] == '.' || text[p] == '-'))
    ++p;
  if (p >= text.size()) return need_more();
  const std::size_t scheme_length = p - at - 1;
  if (text[p] != ':' || scheme_length < 2 || scheme_length > 32) return no_match();
  ++p;
  while (true) {
    if (p >= text.size()) return need_more();
    const auto byte = static_cast<unsigned char>(text[p]);
    if (text[p] == '>') return {Scan::Match, p + 1, {at + 1, p}};
    if (byte <= 0x20 || byte == 0x7f || text[p] == '<') return no_match();
    ++p;
  }
}

ScanResult scan_email_autolink(std::string_view text, std::size_t at) {
  static constexpr std::string_view kLocalPunctuation = ".!#$%&'*+/=?^_`{|}~-";
  std::size_t p = at + 1;
  while (p < text.size() && (is_ascii_alphanumeric(text[p]) || kLocalPunctuation.find(text[p]) != std::string_view::npos))
    ++p;
  if (p >= text.size()) return need_more();
  if (p == at + 1 || text[p] != '@') return no_match();
  ++p;
  // Labels of letters, digits and hyphens, joined by dots, none starting or
  // ending with a hyphen, at most 63 characters each.
  while (true) {
    const std::size_t label_start = p;
    while (p < text.size() && (is_ascii_alphanumeric(text[p]) || text[p] == '-') && p - label_start < 63) ++p;
    if (p >= text.size()) return need_more();
    if (p == label_start || text[label_start] == '-' || text[p - 1] == '-') return no_match();
    // One label is enough here: "<a@b>" matches, while find_links asks for two.
    if (text[p] == '>') return {Scan::Match, p + 1, {at + 1, p}};
    // The loop stops at 63 characters, so in a longer label `p` is on a further label character,
    // which is neither ">" nor "." and gives no match.
    if (text[p] != '.') return no_match();
    ++p;
  }
}

std::string unescape(std::string_view text, bool* changed) {
  std::string out;
  out.reserve(text.size());
  bool any = false;
  // Decoded output isn't read again: "\&amp;" becomes "&amp;", as the escape uses up the "&" and
  // "amp;" is copied as it stands.
  for (std::size_t p = 0; p < text.size();) {
    if (escapable_at(text, p)) {
      out += text[p + 1];
      p += 2;
      any = true;
      continue;
    }
    if (text[p] == '&') {
      const ReferenceMatch match = match_character_reference(text, p);
      if (match.scan == Scan::Match) {
        append_reference(out, match);
        p += match.length;
        any = true;
        continue;
      }
    }
    out += text[p++];
  }
  if (changed) *changed = any;
  return out;
}

}  // namespace xmarkdown::detail
