#include "xhtml/bound.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace xhtml {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ascii_case(std::string_view text, std::size_t at, std::string_view lower_prefix) {
  if (text.size() - std::min(at, text.size()) < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    if (lower(text[at + i]) != lower_prefix[i]) return false;
  }
  return true;
}

bool is_one_of(std::string_view name, std::span<const std::string_view> names) {
  return std::ranges::find(names, name) != names.end();
}

// Elements the parser inserts and closes at once in HTML content.
constexpr std::string_view kVoid[] = {"area", "base",  "basefont", "bgsound", "br",    "col",  "embed",
                                                    "frame", "hr",   "image",    "img",     "input", "keygen", "link",
                                                    "meta", "param", "source",   "track",   "wbr"};
// Elements whose content the tokenizer reads as text up to their end tag.
constexpr std::string_view kRawText[] = {"script",   "style", "xmp",      "iframe",   "noembed",
                                                      "noframes", "title", "textarea", "plaintext"};
// Start tags that take the parser out of SVG or MathML content.
constexpr std::string_view kForeignBreakout[] = {
    "b",  "big", "blockquote", "body", "br",   "center", "code",    "dd",     "div",    "dl",  "dt",  "em", "embed",
    "h1", "h2",  "h3",         "h4",   "h5",   "h6",     "head",    "hr",     "i",      "img", "li",  "listing",
    "menu", "meta", "nobr",    "ol",   "p",    "pre",    "ruby",    "s",      "small",  "span", "strong", "strike",
    "sub", "sup", "table",     "tt",   "u",    "ul",     "var",     "font",   "image",  "frameset", "html", "select"};
// SVG and MathML elements whose content is HTML again.
constexpr std::string_view kHtmlIntegration[] = {"foreignobject", "desc", "title", "mi",
                                                              "mo",            "mn",   "ms",    "mtext"};

// Start tags that close an open "p" first.
constexpr std::string_view kClosesParagraph[] = {
    "address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div", "dl", "fieldset",
    "figcaption", "figure", "footer", "header", "hgroup", "main", "menu", "nav", "ol", "p", "section", "summary",
    "ul", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "listing", "li", "dd", "dt"};

// Elements an end tag of a list, table or other block closes on its way to
// that element (the ones the parser closes without their end tags).
constexpr std::string_view kImpliedEnd[] = {"dd", "dt", "li", "optgroup", "option", "p", "rb", "rp", "rt", "rtc"};
constexpr std::string_view kTableParts[] = {"td", "th", "tr", "tbody", "thead", "tfoot", "caption", "colgroup"};
// Elements whose start tag the parser always opens outside a select and a
// frameset, so that their end tag certainly finds them.
constexpr std::string_view kClosedThrough[] = {
    "ul",     "ol",     "dl",   "div",    "table",  "section", "article", "aside",      "nav",    "header",
    "footer", "main", "blockquote", "details", "fieldset", "figure", "address", "figcaption", "hgroup", "summary",
    "center", "menu", "dir"};

// How the parser reads the content of an open element, as far as the scan
// can tell.
enum class Context {
  Html,
  Foreign,
  // HTML or foreign: every tag is counted.
  Unknown,
};

struct Open {
  std::string name;
  Context content;
};

class NestingScan {
 public:
  NestingScan(std::string_view html, std::size_t max_nesting) : html_(html), max_(max_nesting) {}

  // Where the page must be cut: its size when it need not be.
  std::size_t cut() {
    while (at_ < html_.size()) {
      const std::size_t lt = html_.find('<', at_);
      if (lt == std::string_view::npos) break;
      at_ = lt;
      if (!synced_) {
        if (at_ + 1 < html_.size() && is_alpha(html_[at_ + 1])) {
          if (++unsynced_depth_ + open_.size() > max_) return lt;
        }
        ++at_;
        continue;
      }
      if (!step()) return lt;
      if (stopped_) break;
    }
    return html_.size();
  }

 private:
  Context context() const {
    const Context inner = open_.empty() ? Context::Html : open_.back().content;
    return inner == Context::Foreign && foreign_broken_ ? Context::Unknown : inner;
  }

  // Reads the markup at `at_` (a "<"); false when the page must be cut there.
  bool step() {
    const std::size_t lt = at_;
    const char next = lt + 1 < html_.size() ? html_[lt + 1] : '\0';
    if (is_alpha(next)) return start_tag();
    if (next == '/' && lt + 2 < html_.size() && is_alpha(html_[lt + 2])) {
      end_tag();
    } else if (next == '/' && lt + 2 < html_.size() && html_[lt + 2] == '>') {
      at_ = lt + 3;
    } else if (next == '!' && html_.substr(lt, 4) == "<!--") {
      comment();
    } else if (next == '!' && html_.substr(lt + 2, 7) == "[CDATA[") {
      const Context inner = context();
      if (inner == Context::Foreign) {
        skip_past(lt + 9, "]]>");
      } else if (inner == Context::Html) {
        skip_past(lt + 2, ">");
      } else {
        synced_ = false;
        at_ = lt + 1;
      }
    } else if (next == '!' || next == '?' || next == '/') {
      skip_past(lt + 2, ">");
    } else {
      at_ = lt + 1;
    }
    return true;
  }

  bool start_tag() {
    const std::size_t lt = at_;
    std::string name = tag_name(lt + 1);
    const Tag tag = attributes(at_);
    at_ = tag.end;
    const Context inner = context();

    if (name == "frameset") synced_ = false;
    if (inner == Context::Foreign && is_one_of(name, kForeignBreakout)) foreign_broken_ = true;

    if (inner == Context::Html) close_implied(name);
    if (selects_ > 0 && (name == "input" || name == "keygen")) synced_ = false;

    bool opens = true;
    if (inner == Context::Html && is_one_of(name, kVoid)) opens = false;
    if (inner == Context::Foreign && tag.self_closing) opens = false;
    if (opens) {
      if (open_.size() + 1 > max_) return false;
      Context content = inner;
      if (name == "svg" || name == "math") {
        content = Context::Foreign;
        ++foreign_roots_;
      } else if (inner == Context::Foreign && is_one_of(name, kHtmlIntegration)) {
        content = Context::Html;
      } else if (inner == Context::Foreign && name == "annotation-xml") {
        content = Context::Unknown;
      }
      if (name == "select") ++selects_;
      open_.push_back({name, content});
    }

    if (inner == Context::Html && is_one_of(name, kRawText) && synced_) {
      if (selects_ > 0 && name != "script") {
        // A select ignores most of these, and then their content is markup.
        synced_ = false;
      } else if (name == "plaintext") {
        stopped_ = true;
      } else {
        raw_text(name);
      }
    } else if (inner == Context::Unknown && is_one_of(name, kRawText)) {
      synced_ = false;
    }
    return true;
  }

  // Closes the open elements that the start tag `name` certainly closes in
  // HTML content: the parser closes them through any formatting elements it
  // reopened above them.
  void close_implied(std::string_view name) {
    for (;;) {
      if (open_.empty()) return;
      const std::string_view top = open_.back().name;
      const std::string_view below = open_.size() > 1 ? std::string_view(open_[open_.size() - 2].name) : "";
      const bool in_the_select = selects_ == 1 && (below == "select" || below == "optgroup");
      const bool closes = (top == "p" && is_one_of(name, kClosesParagraph)) || (top == "li" && name == "li") ||
                          ((top == "dd" || top == "dt") && (name == "dd" || name == "dt")) ||
                          ((top == "td" || top == "th") && (name == "td" || name == "th" || name == "tr")) ||
                          (top == "tr" && name == "tr") ||
                          (top == "option" && in_the_select && (name == "option" || name == "optgroup")) ||
                          (top == "optgroup" && below == "select" && selects_ == 1 && name == "optgroup");
      if (!closes) return;
      pop();
    }
  }

  void pop() {
    const std::string_view name = open_.back().name;
    if (name == "svg" || name == "math") --foreign_roots_;
    if (name == "select") --selects_;
    open_.pop_back();
    if (foreign_roots_ == 0) foreign_broken_ = false;
  }

  void end_tag() {
    const std::string name = tag_name(at_ + 2);
    const Tag tag = attributes(at_);
    at_ = tag.end;
    if (!tag.complete) return;
    if (context() == Context::Foreign && (name == "p" || name == "br")) foreign_broken_ = true;
    if (name == "select" && selects_ == 1 && context() == Context::Html) {
      // Only options and groups stay open inside the one select.
      while (!open_.empty() && (open_.back().name == "option" || open_.back().name == "optgroup")) pop();
    }
    if (selects_ == 0 && context() == Context::Html && is_one_of(name, kClosedThrough)) {
      std::size_t at = open_.size();
      while (at > 0 && (is_one_of(open_[at - 1].name, kImpliedEnd) ||
                        (name == "table" && is_one_of(open_[at - 1].name, kTableParts)))) {
        --at;
      }
      if (at > 0 && open_[at - 1].name == name) {
        while (open_.size() >= at) pop();
        return;
      }
    }
    if (open_.empty() || open_.back().name != name) return;
    pop();
  }

  // The lower-case tag name starting at `from`; leaves `at_` after it.
  std::string tag_name(std::size_t from) {
    std::string name;
    at_ = from;
    while (at_ < html_.size() && !is_space(html_[at_]) && html_[at_] != '/' && html_[at_] != '>') {
      name += lower(html_[at_++]);
    }
    return name;
  }

  struct Tag {
    std::size_t end;
    bool self_closing = false;
    // The ">" came before the page ended.
    bool complete = false;
  };

  // Reads the attributes from `from` to the tag's ">".
  Tag attributes(std::size_t from) const {
    std::size_t at = from;
    const std::size_t size = html_.size();
    const auto skip_spaces = [&] {
      while (at < size && is_space(html_[at])) ++at;
    };
    while (at < size) {
      const char c = html_[at];
      if (is_space(c)) {
        ++at;
      } else if (c == '>') {
        return {at + 1, false, true};
      } else if (c == '/') {
        if (at + 1 < size && html_[at + 1] == '>') return {at + 2, true, true};
        ++at;
      } else {
        ++at;  // the name's first character, "=" included
        while (at < size && !is_space(html_[at]) && html_[at] != '/' && html_[at] != '>' && html_[at] != '=') ++at;
        skip_spaces();
        if (at < size && html_[at] == '=') {
          ++at;
          skip_spaces();
          if (at < size && (html_[at] == '"' || html_[at] == '\'')) {
            const std::size_t close = html_.find(html_[at], at + 1);
            if (close == std::string_view::npos) return {size};
            at = close + 1;
          } else {
            while (at < size && !is_space(html_[at]) && html_[at] != '>') ++at;
          }
        }
      }
    }
    return {size};
  }

  void comment() {
    const std::size_t body = at_ + 4;
    if (body < html_.size() && html_[body] == '>') {
      at_ = body + 1;
    } else if (html_.substr(body, 2) == "->") {
      at_ = body + 2;
    } else {
      const std::size_t end = std::min(html_.find("-->", body), html_.find("--!>", body));
      at_ = end == std::string_view::npos ? html_.size() : end + (html_.substr(end, 3) == "-->" ? 3 : 4);
    }
  }

  void skip_past(std::size_t from, std::string_view end) {
    const std::size_t found = html_.find(end, std::min(from, html_.size()));
    at_ = found == std::string_view::npos ? html_.size() : found + end.size();
  }

  // Moves to the end tag that ends the raw text of `name`, which the next
  // step reads; to the page's end when there is none.
  void raw_text(std::string_view name) {
    const std::size_t content = at_;
    std::size_t end = content;
    for (;;) {
      end = html_.find("</", end);
      if (end == std::string_view::npos) {
        end = html_.size();
        break;
      }
      const std::size_t after = end + 2 + name.size();
      if (starts_with_ascii_case(html_, end + 2, name) &&
          (after >= html_.size() || is_space(html_[after]) || html_[after] == '/' || html_[after] == '>')) {
        break;
      }
      end += 2;
    }
    if (name == "script") {
      // "<!--" and then "<script" inside a script make its first "</script>"
      // part of the script; the scan does not follow that far.
      const std::string_view text = html_.substr(content, end - content);
      const std::size_t escape = text.find("<!--");
      if (escape != std::string_view::npos) {
        for (std::size_t at = text.find('<', escape + 4); at != std::string_view::npos; at = text.find('<', at + 1)) {
          if (starts_with_ascii_case(text, at + 1, "script")) synced_ = false;
        }
      }
    }
    at_ = end;
  }

  std::string_view html_;
  std::size_t max_;
  std::size_t at_ = 0;
  std::vector<Open> open_;
  int foreign_roots_ = 0;
  int selects_ = 0;
  // A start tag left SVG or MathML content while the scan still counts it open.
  bool foreign_broken_ = false;
  bool synced_ = true;
  bool stopped_ = false;
  std::size_t unsynced_depth_ = 0;
};

// The longest prefix of at most `max_bytes` bytes that ends on a character boundary.
std::string_view cut_at_boundary(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

std::string_view bounded_page(std::string_view html, std::size_t max_bytes, std::size_t max_nesting) {
  const std::string_view sized = cut_at_boundary(html, max_bytes);
  return sized.substr(0, NestingScan(sized, max_nesting).cut());
}

}  // namespace xhtml
