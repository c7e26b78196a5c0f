/*
 * Walks an event stream once, in order, and collects a message for each rule it finds broken
 * instead of stopping at the first. Each event first has its range tested against the text, then
 * its place among the open elements, then its own content against the source it covers. A stack of
 * open Starts carries the nesting from event to event, and what remains on it at the end is
 * reported as never ended. The free functions before the class decide when a text that differs
 * from its source still counts as a faithful reading.
 */
#include "xmarkdown/testing/event_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "xstd/overloaded.h"

namespace xmarkdown::testing {

namespace {

bool is_line_ending(char c) { return c == '\n' || c == '\r'; }

// Whether `at` falls inside a well-formed multibyte character.
bool inside_character(std::string_view text, std::size_t at) {
  // Both ends of the text are boundaries, so offset 0 and the text's size never cut a character.
  if (at == 0 || at >= text.size()) return false;
  for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
    const auto lead = static_cast<unsigned char>(text[at - back]);
    // Continuation bytes (10xxxxxx) are stepped over to find the lead byte, at most three back,
    // since a UTF-8 character has at most four bytes.
    if ((lead & 0xC0) == 0x80) continue;
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // The character found must reach past `at` and fit in the text. For "é" (C3 A9) and offset 1,
    // the lead one byte back has length 2, so the offset is inside; after a plain "a" the length
    // is 1, so it is not.
    if (length <= back || at - back + length > text.size()) return false;
    for (std::size_t i = 1; i < length; ++i)
      if ((static_cast<unsigned char>(text[at - back + i]) & 0xC0) != 0x80) return false;
    // Reached only when all continuation bytes are present; malformed sequences may therefore be
    // cut anywhere without a report.
    return true;
  }
  return false;
}

// Whether `text` reads `source` where, after each line ending, the next
// line's container prefix and indentation (spaces, tabs, ">") are left out
// and the line ending itself reads as `line_ending` (as itself when empty).
// A paragraph's content never starts a line with ">" after a prefix, so the
// prefix ends where the text goes on.
bool reads_without_prefixes(std::string_view source, std::string_view text, std::string_view line_ending) {
  // Two cursors, s in the source and t in the text. With " " as line ending, the source "a\r\n> b"
  // reads as "a b": "a" matches, the two-byte ending matches the space, "> " is skipped, and "b"
  // matches.
  std::size_t s = 0;
  std::size_t t = 0;
  while (s < source.size()) {
    if (!is_line_ending(source[s])) {
      if (t >= text.size() || text[t] != source[s]) return false;
      ++s;
      ++t;
      continue;
    }
    const std::size_t eol = source[s] == '\r' && s + 1 < source.size() && source[s + 1] == '\n' ? 2 : 1;
    const std::string_view expected = line_ending.empty() ? source.substr(s, eol) : line_ending;
    // t moves only after a match and so never exceeds the text's size, which substr requires.
    if (text.substr(t, expected.size()) != expected) return false;
    s += eol;
    t += expected.size();
    // Skipping stops as soon as the text goes on with the same character, so indentation that the
    // text kept is compared rather than dropped. When the text is used up, whatever prefix is left
    // is skipped.
    while (s < source.size() && (source[s] == ' ' || source[s] == '\t' || source[s] == '>') &&
           (t >= text.size() || text[t] != source[s]))
      ++s;
  }
  // The source is used up here; text left over means it holds more than the source does.
  return t == text.size();
}

// Tests only the shape, such as "&amp;" or "&#x27;"; whether the name exists is not looked up.
bool is_entity_source(std::string_view slice) {
  if (slice.size() < 3 || slice.front() != '&' || slice.back() != ';') return false;
  return std::all_of(slice.begin() + 1, slice.end() - 1,
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '#'; });
}

// A Text event whose text differs from its source must be one of these.
bool is_lone_replacement(std::string_view slice, std::string_view text) {
  static constexpr std::array<std::string_view, 7> kTypographic = {"\u2018", "\u2019", "\u201C", "\u201D",
                                                                   "\u2013", "\u2014", "\u2026"};
  // An entity may read as any nonempty text, since the right expansion is not worked out here.
  if (is_entity_source(slice)) return !text.empty();
  // Any of the seven characters is accepted for any of these sources; which quote or dash fits is
  // not judged.
  if (slice == "'" || slice == "\"" || slice == "--" || slice == "---" || slice == "...")
    return std::find(kTypographic.begin(), kTypographic.end(), text) != kTypographic.end();
  // A tab partly used up by indentation leaves its remaining columns as spaces, so one or more
  // spaces and nothing else.
  if (slice == "\t") return !text.empty() && text.find_first_not_of(' ') == std::string_view::npos;
  // The explicit length 1 is needed: built from the pointer alone, the view would end at the NUL
  // and be empty.
  if (slice == std::string_view("\0", 1)) return text == "\uFFFD";
  return false;
}

class Checker {
 public:
  explicit Checker(std::string_view text) : text_(text) {}

  std::vector<std::string> run(std::span<const Event> events) {
    for (std::size_t i = 0; i < events.size(); ++i) check(i, events[i]);
    // Elements still open are reported by the index of their Start, outermost first.
    for (const Open& open : stack_) fail(open.index, "is never ended");
    return std::move(problems_);
  }

 private:
  struct Open {
    std::size_t index;
    TagKind kind;
    Range range;
  };

  void fail(std::size_t index, std::string message) {
    problems_.push_back(fmt::format("event {}: {}", index, message));
  }

  // Needs a range already known to lie in the text: the length is an unsigned subtraction, and
  // substr throws for a start past the end.
  std::string_view slice(Range range) const { return text_.substr(range.start, range.end - range.start); }

  void check(std::size_t index, const Event& event) {
    const Range range = event.range;
    if (range.start > range.end || range.end > text_.size()) {
      fail(index, fmt::format("{} does not lie in the text of {} bytes", debug_form(event), text_.size()));
      // The checks below slice the text with this range, so they must not run. A Start left here
      // is not pushed, and its End with the same range leaves here too, which keeps the stack in
      // step.
      return;
    }
    if (inside_character(text_, range.start) || inside_character(text_, range.end))
      fail(index, fmt::format("{} cuts a character", debug_form(event)));
    const bool is_end = std::holds_alternative<End>(event.body);
    // Ends are exempt because an End repeats the range of its whole element, whose start lies
    // before the content just seen.
    if (!is_end) {
      if (range.start < last_start_) fail(index, fmt::format("{} starts before the event before it", debug_form(event)));
      last_start_ = range.start;
      // Comparing with the innermost element is enough, since each element was compared with its
      // own parent before it was pushed. A Start is checked here before its push, so never against
      // itself.
      if (!stack_.empty() && (range.start < stack_.back().range.start || range.end > stack_.back().range.end))
        fail(index, fmt::format("{} lies outside the element around it, {}..{}", debug_form(event),
                                stack_.back().range.start, stack_.back().range.end));
    }
    std::visit(xstd::Overloaded{
                   [&](const Start& start) { stack_.push_back({index, kind_of(start.tag), range}); },
                   [&](const End& end) {
                     if (stack_.empty()) return fail(index, fmt::format("{} ends nothing", debug_form(event)));
                     const Open open = stack_.back();
                     // Popped even when kind or range do not match, so the check goes on with the
                     // next element out.
                     stack_.pop_back();
                     if (open.kind != end.kind || open.range != range)
                       fail(index, fmt::format("{} does not match its start, event {} ({} {}..{})", debug_form(event),
                                               open.index, name_of(open.kind), open.range.start, open.range.end));
                   },
                   [&](const Text& t) {
                     if (t.text != slice(range) && !is_lone_replacement(slice(range), t.text))
                       fail(index, fmt::format("{} reads differently from its source {:?}", debug_form(event),
                                               std::string(slice(range))));
                   },
                   [&](const Code& c) {
                     // Tested before the content is sliced; lying inside the event's range also
                     // puts it inside the text.
                     if (c.content.start < range.start || c.content.end > range.end || c.content.start > c.content.end)
                       return fail(index, fmt::format("{}: its content lies outside it", debug_form(event)));
                     // In table cells "\|" reads as "|".
                     std::string unpiped;
                     // The content is tried as written first and with "\|" read as "|" second.
                     // Either match passes, because the check does not track whether the code
                     // stands in a table cell.
                     const std::string_view content = slice(c.content);
                     for (std::size_t i = 0; i < content.size(); ++i) {
                       if (content[i] == '\\' && i + 1 < content.size() && content[i + 1] == '|') continue;
                       unpiped += content[i];
                     }
                     if (!reads_without_prefixes(content, c.text, " ") &&
                         !reads_without_prefixes(unpiped, c.text, " "))
                       fail(index, fmt::format("{} does not read its content {:?}", debug_form(event),
                                               std::string(slice(c.content))));
                   },
                   [&](const InlineMath& m) { check_delimited(index, event, m.text, 1); },
                   [&](const DisplayMath& m) { check_delimited(index, event, m.text, 2); },
                   [&](const InlineHtml& h) { check_delimited(index, event, h.text, 0); },
                   [&](const Html& h) {
                     if (h.text != slice(range) && !is_lone_replacement(slice(range), h.text))
                       fail(index, fmt::format("{} reads differently from its source", debug_form(event)));
                   },
                   [&](const FootnoteReference& f) {
                     // For the label "1" the source must be exactly "[^1]".
                     if (slice(range) != "[^" + std::string(f.label.view()) + "]")
                       fail(index, fmt::format("{} does not cover its brackets", debug_form(event)));
                   },
                   [&](const SoftBreak&) {
                     const std::string_view s = slice(range);
                     if (s != "\n" && s != "\r\n" && s != "\r")
                       fail(index, fmt::format("{} is not a line ending", debug_form(event)));
                   },
                   [&](const HardBreak&) {
                     const std::string_view s = slice(range);
                     // The range takes in what makes the break hard: the spaces before the line
                     // ending, or the backslash, as in "  \n" or "\\\n".
                     if (s.empty() || !is_line_ending(s.back()) || (s.front() != ' ' && s.front() != '\\'))
                       fail(index, fmt::format("{} covers no break", debug_form(event)));
                   },
                   [&](const Rule&) {
                     if (range.start == range.end) fail(index, fmt::format("{} is empty", debug_form(event)));
                   },
                   [&](const TaskListMarker&) {
                     const std::string_view s = slice(range);
                     if (s != "[ ]" && s != "[x]" && s != "[X]")
                       fail(index, fmt::format("{} does not cover its brackets", debug_form(event)));
                   },
               },
               event.body);
  }

  // Inline HTML (no delimiters of its own beyond its text) and math ("$", "$$").
  void check_delimited(std::size_t index, const Event& event, std::string_view text, std::size_t delimiter) {
    const Range range = event.range;
    // Guards the unsigned subtraction below: "$" alone has length 1, less than the 2 bytes its
    // delimiters need.
    if (range.end - range.start < 2 * delimiter)
      return fail(index, fmt::format("{} is too short for its delimiters", debug_form(event)));
    const std::string_view inside =
        text_.substr(range.start + delimiter, range.end - range.start - 2 * delimiter);
    // The empty line ending asks for line breaks just as the source has them; only prefixes after
    // them may be missing.
    if (!reads_without_prefixes(inside, text, ""))
      fail(index, fmt::format("{} does not read its source {:?}", debug_form(event), std::string(inside)));
  }

  std::string_view text_;
  std::vector<Open> stack_;
  // The highest bar for order: the start of the latest event that is not an End.
  std::size_t last_start_ = 0;
  std::vector<std::string> problems_;
};

}  // namespace

std::vector<std::string> check_events(std::string_view text, std::span<const Event> events) {
  return Checker(text).run(events);
}

}  // namespace xmarkdown::testing
