/*
 * Finds bare URLs and email addresses in plain text, from left to right. A ':' or '@' triggers a
 * try: the code looks back from it for a scheme or local part, then forward for the rest. `floor`,
 * the end of the last link, bounds each look back, and the loop resumes there, so links come out
 * in order and apart.
 */
#include "xmarkdown/links.h"

#include <algorithm>
#include <string_view>

#include "chars.h"

namespace xmarkdown {

namespace {

using detail::ascii_lower;
using detail::is_ascii_alphanumeric;
using detail::is_ascii_letter;

bool is_scheme_char(char c) { return is_ascii_alphanumeric(c) || c == '+' || c == '-' || c == '.'; }
bool is_local_char(char c) {
  return is_ascii_alphanumeric(c) || std::string_view(".!#$%&'*+/=?^_`{|}~-").find(c) != std::string_view::npos;
}
bool is_label_char(char c) { return is_ascii_alphanumeric(c) || c == '-'; }

// Where a URL's characters end: at white space, a control character or `<>"`.
std::size_t url_end(std::string_view text, std::size_t from) {
  std::size_t p = from;
  while (p < text.size()) {
    const auto byte = static_cast<unsigned char>(text[p]);
    if (byte <= 0x20 || byte == 0x7f || text[p] == '<' || text[p] == '>' || text[p] == '"') break;
    ++p;
  }
  return p;
}

// Trailing punctuation, and closing brackets without their opening partner, stay outside.
std::size_t trim_url(std::string_view text, std::size_t start, std::size_t end) {
  // Each round can expose a new last character: "b/c_(d))." loses the dot, then one bracket as 2
  // closing outnumber 1 opening, and stops at "b/c_(d)". Brackets are counted, not paired in
  // order.
  while (end > start) {
    const char last = text[end - 1];
    if (std::string_view(".,:;!?'*_").find(last) != std::string_view::npos) {
      --end;
      continue;
    }
    const char open = last == ')' ? '(' : last == ']' ? '[' : last == '}' ? '{' : '\0';
    if (open != '\0') {
      const std::string_view url = text.substr(start, end - start);
      if (std::count(url.begin(), url.end(), last) > std::count(url.begin(), url.end(), open)) {
        --end;
        continue;
      }
    }
    break;
  }
  return end;
}

// The scheme ending at `colon`: its start, or npos.
std::size_t scheme_start(std::string_view text, std::size_t colon, std::size_t floor) {
  // Goes back over scheme characters, then forward to the first letter, as a scheme starts with
  // one: "1http:" gives "http".
  std::size_t start = colon;
  while (start > floor && is_scheme_char(text[start - 1])) --start;
  while (start < colon && !is_ascii_letter(text[start])) ++start;
  const std::size_t length = colon - start;
  if (length < 2 || length > 32) return std::string_view::npos;
  return start;
}

}  // namespace

std::vector<FoundLink> find_links(std::string_view text) {
  std::vector<FoundLink> links;
  std::size_t floor = 0;  // links do not overlap
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') {
      const std::size_t start = scheme_start(text, i, floor);
      if (start == std::string_view::npos) continue;
      std::string scheme(text.substr(start, i - start));
      std::transform(scheme.begin(), scheme.end(), scheme.begin(), ascii_lower);
      std::size_t rest = i + 1;
      if (text.substr(rest, 2) == "//")
        rest += 2;
      else if (scheme != "mailto")
        continue;
      const std::size_t end = trim_url(text, rest, url_end(text, rest));
      if (end == rest) continue;
      links.push_back({{start, end}, FoundLinkKind::Url});
      floor = end;
      i = end - 1;
    } else if (c == '@') {
      std::size_t start = i;
      while (start > floor && is_local_char(text[start - 1])) --start;
      while (start < i && text[start] == '.') ++start;
      if (start == i) continue;
      // Labels of letters, digits and hyphens joined by dots; at least two.
      std::size_t end = i + 1;
      std::size_t labels = 0;
      while (true) {
        std::size_t label_end = end;
        while (label_end < text.size() && is_label_char(text[label_end])) ++label_end;
        // The test for an empty label comes first: `end` can equal the text's size, where there is
        // no byte to look at.
        if (label_end == end || text[end] == '-' || text[label_end - 1] == '-') break;
        ++labels;
        end = label_end;
        if (end + 1 < text.size() && text[end] == '.' && is_label_char(text[end + 1]))
          ++end;
        else
          break;
      }
      if (labels < 2) continue;
      links.push_back({{start, end}, FoundLinkKind::Email});
      floor = end;
      i = end - 1;
    }
  }
  return links;
}

}  // namespace xmarkdown
