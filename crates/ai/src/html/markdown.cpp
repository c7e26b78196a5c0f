/*
 * Turns an HTML page into Markdown, and prepares plain text and URLs for use inside Markdown. The
 * page is bounded in size and nesting, parsed, then walked by Converter with an explicit stack:
 * enter() writes what an element opens with and returns an Exit, and leave() gets that Exit back
 * once the children are done. Both write through one Writer, which holds back breaks, spaces and
 * openers until text comes. Open lists and tables are kept in stacks beside it, so each push in
 * enter() needs its pop in leave().
 */
#include "ai/html/markdown.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <fmt/core.h>

#include "xhtml/bound.h"
#include "xhtml/document.h"

namespace ai::html {

namespace {

using xhtml::Node;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

bool is_one_of(std::string_view name, std::span<const std::string_view> names) {
  return std::ranges::find(names, name) != names.end();
}

// Dropped with everything below them.
constexpr std::string_view kDropped[] = {"head",   "script", "style",  "template", "noscript", "iframe",
                                         "frame",  "frameset", "svg",  "math",     "canvas",   "object",
                                         "title",  "textarea", "select", "button"};
// Blocks: a blank line before and after.
constexpr std::string_view kBlocks[] = {"address", "article", "aside",   "blockquote", "center", "details",
                                        "dialog",  "div",     "dl",      "fieldset",   "figcaption", "figure",
                                        "footer",  "form",    "header",  "hgroup",     "legend", "main",
                                        "nav",     "p",       "section", "summary",    "caption"};

// The longest run of backticks in `text`.
std::size_t longest_backtick_run(std::string_view text) {
  std::size_t longest = 0;
  std::size_t run = 0;
  for (const char c : text) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// The text below `from`, with line breaks for "br"; nothing of dropped elements.
std::string text_below(Node from) {
  std::string text;
  std::vector<Node> pending{from};
  while (!pending.empty()) {
    const Node node = pending.back();
    pending.pop_back();
    if (node.kind() == Node::Kind::Text) text += node.text();
    if (!node.is_element()) continue;
    const std::string tag = node.tag_name();
    if (tag == "br") text += '\n';
    if (is_one_of(tag, kDropped)) continue;
    const auto children = node.children();
    // Pushed in reverse, since the back is taken first: children a, b, c go in as c, b, a and come
    // out in document order.
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return text;
}

// Markdown text built from the page's pieces in document order. Breaks
// between blocks and the spaces between words are held back until the next
// text, so that empty elements leave nothing; so are the openers of inline
// markup ("[", "**"), which are dropped again when no text came inside.
class Writer {
 public:
  // The state at open(): the length of openers_ before the opener was added, and the flush count.
  // An unchanged count at close() means that nothing has been written since.
  struct Mark {
    std::size_t openers;
    std::uint64_t flushes;
  };

  // Page text: runs of white space become one space.
  void text(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
      if (is_space(text[at])) {
        pending_space_ = true;
        while (at < text.size() && is_space(text[at])) ++at;
        continue;
      }
      std::size_t end = at;
      while (end < text.size() && !is_space(text[end])) ++end;
      flush();
      out_.append(text.substr(at, end - at));
      at = end;
    }
  }

  // Markdown written as it is.
  void literal(std::string_view markdown) {
    flush();
    out_.append(markdown);
  }

  // A break before what comes next: 1 starts a line, 2 leaves a blank line.
  // Inside a table cell or a heading a break is a space.
  void block(int lines) {
    if (inline_only_ > 0) {
      pending_space_ = true;
      return;
    }
    // Breaks do not add up: a paragraph's closing 2 followed by a list item's 1 stays 2, one blank
    // line.
    pending_break_ = std::max(pending_break_, lines);
  }

  // Queues an opener behind those already waiting. Marks must be closed in reverse order of
  // opening, since close() cuts openers_ back to the length at its mark.
  Mark open(std::string_view opener) {
    const Mark mark{openers_.size(), flushes_};
    openers_.append(opener);
    return mark;
  }

  // Whether text came since `mark`; when it did, `closer` follows it.
  bool close(Mark mark, std::string_view closer) {
    // For a link around empty bold text, with nothing else waiting, the marks hold 0 and 1:
    // closing the bold cuts "[**" back to "[", and closing the link cuts that to nothing.
    if (flushes_ == mark.flushes && openers_.size() >= mark.openers) {
      openers_.resize(mark.openers);
      return false;
    }
    // The closer goes straight to out_, ahead of a space still pending, so white space at the end
    // of bold text lands after the closing stars.
    out_.append(closer);
    return true;
  }

  void set_line_prefix(std::string prefix) { line_prefix_ = std::move(prefix); }
  // Written at the start of the next line instead of the line prefix.
  void set_marker(std::string marker) { marker_ = std::move(marker); }
  // A counter, not a flag: a heading inside a table cell can end without ending the cell's own
  // hold on breaks.
  void begin_inline_only() { ++inline_only_; }
  void end_inline_only() { --inline_only_; }

  // Breaks and spaces still pending are left out, so the blank line asked for after the last block
  // is not written.
  std::string finish() && { return std::move(out_); }

 private:
  void flush() {
    // A break is dropped at the start of the output, so the first block has no blank lines above
    // it. Where a break is written, the pending space is not.
    if (!out_.empty() && pending_break_ > 0) {
      out_.append(static_cast<std::size_t>(pending_break_), '\n');
    } else if (pending_space_ && !out_.empty() && out_.back() != '\n' && out_.back() != ' ' &&
               !openers_.starts_with(' ')) {
      out_ += ' ';
    }
    // A line starts here, so the marker or prefix goes in before the openers: an item with bold
    // text reads "- **x**". The marker is cleared after one use, and later lines of the item get
    // the prefix.
    if (out_.empty() || out_.back() == '\n') {
      out_.append(marker_.empty() ? line_prefix_ : marker_);
      marker_.clear();
    }
    pending_break_ = 0;
    pending_space_ = false;
    out_.append(openers_);
    openers_.clear();
    ++flushes_;
  }

  std::string out_;
  int pending_break_ = 0;
  bool pending_space_ = false;
  std::string openers_;
  std::uint64_t flushes_ = 0;
  std::string line_prefix_;
  std::string marker_;
  int inline_only_ = 0;
};

class Converter {
 public:
  std::string convert(Node root) && {
    struct Frame {
      std::vector<Node> children;
      std::size_t next = 0;
      std::optional<Exit> exit;
    };
    std::vector<Frame> stack;
    stack.push_back({root.children(), 0, std::nullopt});
    while (!stack.empty()) {
      // This reference is good for one round only: the push_back below may move the frames, so it
      // is fetched anew each time.
      Frame& frame = stack.back();
      if (frame.next == frame.children.size()) {
        if (frame.exit) leave(*frame.exit);
        stack.pop_back();
        continue;
      }
      const Node node = frame.children[frame.next++];
      if (node.kind() == Node::Kind::Text) {
        writer_.text(node.text());
      } else if (node.is_element()) {
        if (auto exit = enter(node)) stack.push_back({node.children(), 0, std::move(exit)});
      }
    }
    return std::move(writer_).finish();
  }

 private:
  enum class Kind { Block, Heading, Inline, Link, List, Item, Table, Row, Cell };
  struct Exit {
    Kind kind;
    Writer::Mark mark{};
    std::string closer = {};
  };
  struct List {
    bool ordered;
    long next;
  };

  // What an element writes on the way in; none when its content is not walked.
  std::optional<Exit> enter(Node element) {
    const std::string tag = element.tag_name();
    if (is_one_of(tag, kDropped)) return std::nullopt;
    if (tag == "br") {
      writer_.block(1);
      return std::nullopt;
    }
    if (tag == "hr") {
      writer_.block(2);
      writer_.literal("---");
      writer_.block(2);
      return std::nullopt;
    }
    if (tag == "pre") {
      code_block(text_below(element));
      return std::nullopt;
    }
    if (tag == "code" || tag == "kbd" || tag == "samp") {
      inline_code(text_below(element));
      return std::nullopt;
    }
    if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6') {
      // Asked for before begin_inline_only(), which would weaken it to a space. The digit of the
      // tag then gives the opener: h3 opens with "### ".
      writer_.block(2);
      const auto mark = writer_.open(std::string(static_cast<std::size_t>(tag[1] - '0'), '#') + " ");
      writer_.begin_inline_only();
      return Exit{Kind::Heading, mark, {}};
    }
    if (tag == "a") {
      const auto href = element.attribute("href");
      if (!href || href->empty()) return Exit{Kind::Inline, writer_.open(""), {}};
      return Exit{Kind::Link, writer_.open("["), "](" + markdown_link_destination(*href) + ")"};
    }
    if (tag == "em" || tag == "i") return Exit{Kind::Inline, writer_.open("*"), "*"};
    if (tag == "strong" || tag == "b") return Exit{Kind::Inline, writer_.open("**"), "**"};
    if (tag == "ul" || tag == "ol") {
      writer_.block(lists_.empty() ? 2 : 1);
      long start = 1;
      if (const auto written = element.attribute("start")) {
        long value = 0;
        const auto [end, error] = std::from_chars(written->data(), written->data() + written->size(), value);
        // The whole attribute must be a number from 0 up: "5" starts at 5, while "5a", "-1" and an
        // overflowing value keep 1.
        if (error == std::errc() && end == written->data() + written->size() && value >= 0) start = value;
      }
      lists_.push_back({tag == "ol", start});
      return Exit{Kind::List};
    }
    if (tag == "li") {
      writer_.block(1);
      const std::size_t depth = std::min(lists_.size(), kMaxListIndent);
      // With kMaxListIndent at 2 or more, a bullet at depth 2 gets the marker "  - " and a prefix
      // of four spaces, so later lines align with its text. An li outside a list has depth 0 and a
      // plain "- ".
      const std::string outer(depth == 0 ? 0 : 2 * (depth - 1), ' ');
      std::string marker = "- ";
      if (!lists_.empty() && lists_.back().ordered) marker = fmt::format("{}. ", lists_.back().next++);
      writer_.set_marker(outer + marker);
      writer_.set_line_prefix(std::string(2 * depth, ' '));
      return Exit{Kind::Item};
    }
    if (tag == "dt" || tag == "dd") {
      writer_.block(1);
      return Exit{Kind::Item};
    }
    if (tag == "table") {
      writer_.block(2);
      rows_.push_back(0);
      return Exit{Kind::Table};
    }
    if (tag == "tr") {
      writer_.block(1);
      if (!rows_.empty()) rows_.back() = 0;
      return Exit{Kind::Row};
    }
    if (tag == "td" || tag == "th") {
      // An empty cell leaves no bar: "a", an empty cell and "b" give "a | b", as the count is
      // still 1 when the third is reached.
      const bool later_cell = !rows_.empty() && rows_.back() > 0;
      const auto mark = writer_.open(later_cell ? " | " : "");
      writer_.begin_inline_only();
      return Exit{Kind::Cell, mark, {}};
    }
    if (is_one_of(tag, kBlocks)) {
      writer_.block(2);
      return Exit{Kind::Block};
    }
    return Exit{Kind::Inline, writer_.open(""), {}};
  }

  void leave(const Exit& exit) {
    switch (exit.kind) {
      case Kind::Block:
      case Kind::Table: writer_.block(2); break;
      case Kind::Heading:
        writer_.end_inline_only();
        writer_.close(exit.mark, "");
        writer_.block(2);
        break;
      case Kind::Inline:
      case Kind::Link: writer_.close(exit.mark, exit.closer); break;
      case Kind::List: {
        lists_.pop_back();
        // Drops a marker that no text has used up, which would otherwise appear before the text
        // after the list.
        writer_.set_marker("");
        writer_.set_line_prefix(std::string(2 * std::min(lists_.size(), kMaxListIndent), ' '));
        writer_.block(lists_.empty() ? 2 : 1);
        break;
      }
      case Kind::Item: writer_.block(1); break;
      case Kind::Row: writer_.block(1); break;
      case Kind::Cell:
        writer_.end_inline_only();
        if (writer_.close(exit.mark, "") && !rows_.empty()) ++rows_.back();
        break;
    }
    if (exit.kind == Kind::Table) rows_.pop_back();
  }

  void code_block(std::string code) {
    if (!code.empty() && code.back() == '\n') code.pop_back();
    if (code.find_first_not_of(" \t\n\f\r") == std::string::npos) return;
    // The fence must be longer than any run of backticks in the code, or that run could end the
    // block: a run of 3 makes it 4.
    const std::string fence(std::max<std::size_t>(3, longest_backtick_run(code) + 1), '`');
    writer_.block(2);
    writer_.literal(fence + "\n" + code + "\n" + fence);
    writer_.block(2);
  }

  void inline_code(std::string_view raw) {
    std::string code;
    bool space = false;
    for (const char c : raw) {
      if (is_space(c)) {
        space = !code.empty();
        continue;
      }
      if (space) code += ' ';
      space = false;
      code += c;
    }
    if (code.empty()) return;
    const std::string fence(longest_backtick_run(code) + 1, '`');
    // A backtick at either end would merge with the fence, so a space keeps the two apart.
    const bool pad = code.front() == '`' || code.back() == '`';
    writer_.literal(fence + (pad ? " " : "") + code + (pad ? " " : "") + fence);
  }

  Writer writer_;
  std::vector<List> lists_;
  // For each open table, the cells with text in its current row.
  std::vector<std::size_t> rows_;
};

}  // namespace

std::string markdown_from_html(std::string_view html) {
  const auto document = xhtml::Document::parse(xhtml::bounded_page(html, xhtml::kMaxPageBytes, xhtml::kMaxPageNesting));
  return Converter().convert(document.root());
}

// Line ends become spaces, so the result stays on one line.
std::string escape_markdown_text(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    if (c == '\n' || c == '\r') {
      escaped += ' ';
      continue;
    }
    if (std::string_view("\\`*_[]()<>#!|&~").find(c) != std::string_view::npos) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string markdown_link_destination(std::string_view url) {
  std::string destination;
  destination.reserve(url.size());
  for (const char c : url) {
    // Unsigned, since a negative char would pass the <= 0x20 test below; bytes of 0x80 and up are
    // copied as they are.
    const auto byte = static_cast<unsigned char>(c);
    // These characters could end or break the destination: "a (b)" becomes "a%20%28b%29". A
    // percent sign is kept, so escapes already in the URL are not escaped twice.
    if (byte <= 0x20 || byte == 0x7F || std::string_view("()<>\\`").find(c) != std::string_view::npos) {
      destination += fmt::format("%{:02X}", byte);
    } else {
      destination += c;
    }
  }
  return destination;
}

}  // namespace ai::html
