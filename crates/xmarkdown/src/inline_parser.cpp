/*
 * Parses the inline content of a block into events in two passes. The scan cuts the content into
 * items in text order and keeps their details in side arrays; emphasis and link matching then
 * annotates items already pushed, and emit walks the items to produce the events. For growing
 * text, a checkpoint records the array sizes at a place that later text cannot change, and the
 * next run truncates to them and goes on from there. Positions are offsets into the content,
 * translated to source ranges as events are made.
 */
#include "inline_parser.h"

#include <algorithm>

#include "chars.h"
#include "entities.h"
#include "scan.h"

namespace xmarkdown::detail {

namespace {

// The quotes are plain pointers because a delimiter stores one of them in its quote field, which
// emit tests for null.
constexpr const char* kLeftDoubleQuote = "\u201C";
constexpr const char* kRightDoubleQuote = "\u201D";
constexpr const char* kLeftSingleQuote = "\u2018";
constexpr const char* kRightSingleQuote = "\u2019";
constexpr std::string_view kEnDash = "\u2013";
constexpr std::string_view kEmDash = "\u2014";
constexpr std::string_view kEllipsis = "\u2026";
constexpr std::string_view kReplacementCharacter = "\uFFFD";

// Describes how a run of delimiters touches its neighbours. Both sides can hold at once: the "*"
// in "a*b" is left and right flanking, in " *b" it is left flanking, and in " * " neither.
struct Flanking {
  bool left;
  bool right;
  bool prev_punctuation;
  bool next_punctuation;
};

// The bytes at the end of `text` that begin a character more text would complete.
std::uint32_t incomplete_character_at_end(std::string_view text) {
  // Walks back over continuation bytes to the lead byte and compares the length it announces with
  // the bytes present. For a text ending in E2 80, the lead byte is found at back = 2 and
  // announces 3, so 2 is returned. A complete four-byte character has three continuation bytes at
  // its end, so the loop runs out and 0 is returned.
  const auto n = static_cast<std::uint32_t>(text.size());
  for (std::uint32_t back = 1; back <= 3 && back <= n; ++back) {
    const auto byte = static_cast<unsigned char>(text[n - back]);
    if ((byte & 0xC0) == 0x80) continue;
    const std::uint32_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

// Punctuation next to a run counts against it unless the other side is white space or punctuation
// too. In "a*(b" the "*" is followed by punctuation and preceded by a letter, so it is right
// flanking and not left flanking.
Flanking flanking(std::string_view content, std::uint32_t start, std::uint32_t end) {
  const char32_t before = char_before(content, start);
  const char32_t after = char_at(content, end);
  const bool before_space = is_unicode_whitespace(before);
  const bool after_space = is_unicode_whitespace(after);
  const bool before_punctuation = is_unicode_punctuation(before);
  const bool after_punctuation = is_unicode_punctuation(after);
  return {!after_space && (!after_punctuation || before_space || before_punctuation),
          !before_space && (!before_punctuation || after_space || after_punctuation), before_punctuation,
          after_punctuation};
}

}  // namespace

InlineParser::InlineParser(const Options& options) : options_(options) {
  // This table decides where scan_text stops, so a character that has a case in scan must be
  // marked here to reach it. Characters of options that are off stay unmarked and run through as
  // plain text.
  for (const char c : std::string_view("\n\r\\`*_[]!<&")) special_[static_cast<unsigned char>(c)] = true;
  // Set on its own because a string_view made from a literal ends at the first NUL.
  special_[0] = true;
  if (options.strikethrough) special_['~'] = true;
  if (options.math) special_['$'] = true;
  if (options.smart_punctuation)
    for (const char c : std::string_view("'\".-")) special_[static_cast<unsigned char>(c)] = true;
}

void InlineParser::reset() {
  // Dropping the checkpoint is enough: without one, the next run clears the arrays itself.
  has_checkpoint_ = false;
  parsed_length_ = 0;
}

// Strings held by events, links and replacements may view the source bytes, so they have to follow
// when the buffer moves. Items, delimiters, matches and code spans hold offsets and need nothing.
void InlineParser::move_source(const SourceMove& move) {
  move(std::span<Event>(events_));
  for (LinkData& link : links_) {
    move(link.destination);
    move(link.title);
    move(link.id);
  }
  for (CowStr& text : replacements_) move(text);
}

// ---------------------------------------------------------------------------
// The parse
// ---------------------------------------------------------------------------

void InlineParser::parse(const InlineText& text, const LabelResolver& resolver, std::vector<Event>& out,
                         bool table_cell) {
  out_ = &out;
  run(text, resolver, false, table_cell);
}

// Keeps its events in events_ so that a later call can reuse the front of them. Successive calls
// must pass content that extends the previous one; for another text, reset has to come first,
// since run does not compare the earlier bytes.
void InlineParser::parse_growing(const InlineText& text, const LabelResolver& resolver) {
  out_ = &events_;
  run(text, resolver, true, false);
}

// The order of the steps matters: first decide whether the checkpoint still holds, then cut back
// or clear the arrays, then reset what belongs to a single run, and after that scan, finish and
// emit. Emitting has to come last, because an opening delimiter or bracket learns what it stands
// for when its closer is found.
void InlineParser::run(const InlineText& text, const LabelResolver& resolver, bool growing, bool table_cell) {
  text_ = &text;
  content_ = text.content();
  resolver_ = &resolver;
  table_cell_ = table_cell;
  growing_ = growing;
  // Once set, this blocks both places that take checkpoints, since a construct still waiting for
  // its end may change the reading of what follows. A checkpoint taken before that point remains
  // usable.
  tentative_ = false;

  // Content that became shorter, or a checkpoint position that now maps to another place in the
  // source, forces a full parse.
  bool resume = growing && has_checkpoint_ && content_.size() >= parsed_length_ &&
                checkpoint_.position <= content_.size() && text.to_source(checkpoint_.position) == checkpoint_source_;
  if (resume) {
    // The labels looked up before the checkpoint must still resolve as they did.
    for (std::uint32_t i = 0; i < checkpoint_.lookups && resume; ++i)
      resume = resolver.serial(lookups_[i].label) == lookups_[i].found;
  }
  std::uint32_t from = 0;
  if (resume) {
    // Truncating drops what was pushed after the checkpoint, including the events built from it.
    // The pending text is restored along with the sizes, because a run of text may reach across
    // the checkpoint without having become an event yet.
    items_.resize(checkpoint_.items);
    replacements_.resize(checkpoint_.replacements);
    codes_.resize(checkpoint_.codes);
    delimiters_.resize(checkpoint_.delimiters);
    matches_.resize(checkpoint_.matches);
    links_.resize(checkpoint_.links);
    lookups_.resize(checkpoint_.lookups);
    events_.resize(checkpoint_.events);
    kept_events_ = checkpoint_.events;
    pending_text_ = checkpoint_.pending_text;
    pending_start_ = checkpoint_.pending_text_start;
    pending_end_ = checkpoint_.pending_text_end;
    from = checkpoint_.position;
  } else {
    items_.clear();
    replacements_.clear();
    codes_.clear();
    delimiters_.clear();
    matches_.clear();
    links_.clear();
    lookups_.clear();
    // A parse into the caller's vector leaves events_ alone, though it still gives up the
    // checkpoint below.
    if (growing) events_.clear();
    kept_events_ = 0;
    pending_text_ = false;
    checkpoint_ = Checkpoint{};
  }
  // A copy is needed because note_checkpoint overwrites checkpoint_ during the scan, while emit
  // must still start at the item where this run began.
  const Checkpoint start_checkpoint = checkpoint_;
  has_checkpoint_ = false;
  // The delimiter stack restarts empty although delimiters from before the checkpoint stay in the
  // array. The first new one gets no prev link, so a walk for openers cannot reach the old ones,
  // and unprocessed_ starts past them.
  brackets_.clear();
  stack_top_ = kNoDelimiter;
  unprocessed_ = static_cast<std::uint32_t>(delimiters_.size());
  openers_bottom_.fill(-1);
  // Both indexes hold positions found in the current content, so they are rebuilt on first use in
  // each run. UINT32_MAX below means that no search for an HTML closer has failed yet.
  backtick_runs_.built = false;
  dollar_runs_.built = false;
  no_html_closer_from_.fill(UINT32_MAX);

  if (growing && resume) {
    // The checkpoint we start from stands until a later one replaces it.
    checkpoint_ = start_checkpoint;
    has_checkpoint_ = true;
  }
  scan_start_ = from;
  // What follows a delimiter decides its flanking; a character cut in two
  // at the end is not known yet.
  known_end_ = static_cast<std::uint32_t>(content_.size()) - incomplete_character_at_end(content_);
  scan(from);
  finish();
  emit(resume ? start_checkpoint.items : 0);
  parsed_length_ = static_cast<std::uint32_t>(content_.size());
}

// Records the sizes of the arrays the scan fills. The event count and the pending text are not
// known yet; emit adds them when it reaches the item at which the checkpoint stands.
void InlineParser::note_checkpoint(std::uint32_t position) {
  checkpoint_.position = position;
  checkpoint_.items = static_cast<std::uint32_t>(items_.size());
  checkpoint_.replacements = static_cast<std::uint32_t>(replacements_.size());
  checkpoint_.codes = static_cast<std::uint32_t>(codes_.size());
  checkpoint_.delimiters = static_cast<std::uint32_t>(delimiters_.size());
  checkpoint_.matches = static_cast<std::uint32_t>(matches_.size());
  checkpoint_.links = static_cast<std::uint32_t>(links_.size());
  checkpoint_.lookups = static_cast<std::uint32_t>(lookups_.size());
  checkpoint_source_ = text_->to_source(position);
  has_checkpoint_ = true;
}

// Each scan function pushes the items for what it consumed and returns the position after it,
// which has to be past the one it was given or this loop would not end.
void InlineParser::scan(std::uint32_t from) {
  const auto n = static_cast<std::uint32_t>(content_.size());
  std::uint32_t at = from;
  while (at < n) {
    // A settled place: nothing open that text to come could still close,
    // and no trailing space that a hard break could take back.
    if (growing_ && !tentative_ && at > from && clean() && content_[at - 1] != ' ') note_checkpoint(at);
    const char c = content_[at];
    if (!special_[static_cast<unsigned char>(c)]) {
      at = scan_text(at);
      continue;
    }
    switch (c) {
      case '\n':
      case '\r': at = scan_line_ending(at); break;
      case '\\': at = scan_backslash(at); break;
      case '`': at = scan_code_span(at); break;
      case '$': at = scan_math(at); break;
      case '*':
      case '_':
      case '~': at = scan_delimiter_run(at); break;
      case '\'':
      case '"': at = scan_quote(at); break;
      case '[': at = scan_open_bracket(at, false); break;
      case '!':
        if (at + 1 < n && content_[at + 1] == '[') {
          at = scan_open_bracket(at, true);
        } else {
          // At the end of the content, a "[" may still arrive and turn this into an image.
          if (at + 1 == n) mark_tentative();
          push_item(ItemKind::Text, at, at + 1);
          ++at;
        }
        break;
      case ']': at = scan_close_bracket(at); break;
      case '<': at = scan_angle(at); break;
      case '&': at = scan_entity(at); break;
      case '-': at = scan_dashes(at); break;
      case '.': at = scan_dots(at); break;
      case '\0':
        push_replacement(at, at + 1, CowStr::constant(kReplacementCharacter));
        ++at;
        break;
      default:
        push_item(ItemKind::Text, at, at + 1);
        ++at;
        break;
    }
  }
}

// Takes the text up to the next special character. When growing text ends in plain text, it splits
// the run in two so that the next call need not rescan the first part.
std::uint32_t InlineParser::scan_text(std::uint32_t at) {
  const auto n = static_cast<std::uint32_t>(content_.size());
  std::uint32_t end = at + 1;
  while (end < n && !special_[static_cast<unsigned char>(content_[end])]) ++end;
  if (growing_ && end == n && !tentative_ && clean()) {
    // The text runs to the end: settle inside it, where no space precedes,
    // so that more text goes on from there.
    std::uint32_t settle = char_boundary_at_or_before(content_, n - 1);
    while (settle > at && is_space_or_tab(content_[settle - 1])) --settle;
    // For "hello wor", the text splits at 8: the item 0..8 lies before the checkpoint and 8..9
    // after it, to be dropped and scanned again next time. For "ab c" the split moves back to 2,
    // because the space could still turn out to stand before a line ending, which would strip it.
    // The last character is left out because more of its bytes may follow.
    if (settle > at) {
      push_item(ItemKind::Text, at, settle);
      note_checkpoint(settle);
      push_item(ItemKind::Text, settle, n);
      return n;
    }
  }
  push_item(ItemKind::Text, at, end);
  return end;
}

std::uint32_t InlineParser::scan_line_ending(std::uint32_t at) {
  const auto n = static_cast<std::uint32_t>(content_.size());
  // "\r\n" counts as one line ending.
  const std::uint32_t eol_end = at + (content_[at] == '\r' && at + 1 < n && content_[at + 1] == '\n' ? 2 : 1);
  // Spaces before the line ending: two or more make it a hard break; either
  // way they show nothing.
  std::uint32_t spaces_start = at;
  while (spaces_start > 0 && content_[spaces_start - 1] == ' ') --spaces_start;
  // Spaces are taken back from the text item that ends here. For "a  \n", the item shrinks to 0..1
  // and a hard break covers 1..4; for "a \n", the item shrinks too but a soft break covers 2..3.
  // The item may become empty, which add_text ignores. If the last item is not text ending here,
  // as when the spaces were skipped after an earlier line ending, there is nothing to trim and the
  // break is soft.
  if (spaces_start < at && !items_.empty() && items_.back().kind == ItemKind::Text && items_.back().end == at) {
    Item& text = items_.back();
    spaces_start = std::max(spaces_start, text.start);
    text.end = spaces_start;
  } else {
    spaces_start = at;
  }
  if (at - spaces_start >= 2)
    push_item(ItemKind::HardBreak, spaces_start, eol_end);
  else
    push_item(ItemKind::SoftBreak, at, eol_end);
  // Indentation of the next line is skipped without an item, so it appears in no event.
  std::uint32_t next = eol_end;
  while (next < n && is_space_or_tab(content_[next])) ++next;
  return next;
}

std::uint32_t InlineParser::scan_backslash(std::uint32_t at) {
  const auto n = static_cast<std::uint32_t>(content_.size());
  // What a final backslash does depends on the next character, which has not arrived.
  if (at + 1 >= n) {
    mark_tentative();
    push_item(ItemKind::Text, at, at + 1);
    return at + 1;
  }
  const char next = content_[at + 1];
  if (is_line_ending(next)) {
    const std::uint32_t eol_end = at + 1 + (next == '\r' && at + 2 < n && content_[at + 2] == '\n' ? 2 : 1);
    push_item(ItemKind::HardBreak, at, eol_end);
    std::uint32_t after = eol_end;
    while (after < n && is_space_or_tab(content_[after])) ++after;
    return after;
  }
  if (is_ascii_punctuation(next)) {
    // The item leaves out the backslash, so neither the text nor the range of its event includes
    // it. Returning past the escaped character keeps the scan from seeing it as special.
    push_item(ItemKind::Escaped, at + 1, at + 2);
    return at + 2;
  }
  push_item(ItemKind::Text, at, at + 1);
  return at + 1;
}

// Collects the runs of one character as pairs of length and position and sorts them, so that
// finding a closer is a binary search instead of a fresh walk for each opener. For "` `` `", the
// sorted pairs are (1, 0), (1, 5), (2, 2). Backtick runs need no further test: a backslash before
// one does not keep it from closing.
void InlineParser::build_run_index(RunIndex& index, char c, bool math) {
  index.built = true;
  index.runs.clear();
  const auto n = static_cast<std::uint32_t>(content_.size());
  // Closers are only ever looked for after where this parse started.
  for (std::uint32_t p = scan_start_; p < n;) {
    if (content_[p] != c) {
      const auto next = content_.find(c, p);
      if (next == std::string_view::npos) break;
      p = static_cast<std::uint32_t>(next);
      continue;
    }
    std::uint32_t end = p;
    while (end < n && content_[end] == c) ++end;
    const std::uint32_t length = end - p;
    bool closer = true;
    if (math) {
      // A closing "$" follows no white space or backslash and comes before no digit.
      const char before = p > 0 ? content_[p - 1] : ' ';
      // The white space and digit rules apply to a single "$"; a run of two is held back by a
      // backslash alone.
      closer = before != '\\' && (length == 2 || (!is_unicode_whitespace(char_before(content_, p)) &&
                                                   !(end < n && is_ascii_digit(content_[end]))));
    }
    if (closer) index.runs.push_back({length, p});
    p = end;
  }
  std::sort(index.runs.begin(), index.runs.end());
}

std::optional<std::uint32_t> InlineParser::next_run(RunIndex& index, char c, bool math, std::uint32_t length,
                                                    std::uint32_t after) {
  if (!index.built) build_run_index(index, c, math);
  // Finds the first pair greater than (length, after), which is the next run of that length if
  // there is one. In "` `` `", length 1 after position 0 gives the run at 5. Past the last run of
  // that length the search lands on a longer run or the end, and both mean there is no closer.
  const auto found = std::upper_bound(index.runs.begin(), index.runs.end(), std::pair{length, after});
  if (found == index.runs.end() || found->first != length) return std::nullopt;
  return found->second;
}

std::uint32_t InlineParser::scan_code_span(std::uint32_t at) {
  const auto n = static_cast<std::uint32_t>(content_.size());
  std::uint32_t open_end = at;
  while (open_end < n && content_[open_end] == '`') ++open_end;
  const std::uint32_t length = open_end - at;
  const auto close = next_run(backtick_runs_, '`', false, length, open_end - 1);
  if (!close || *close < open_end) {
    // No closer yet: the backticks are text, unless more text brings one.
    mark_tentative();
    // The whole run becomes text at once, so a shorter opener is not tried inside it: in "```a``"
    // the three backticks are text, and the two at the end are then looked at on their own.
    push_item(ItemKind::Text, at, open_end);
    return open_end;
  }
  std::uint32_t content_start = open_end;
  std::uint32_t content_end = *close;
  // One space (or line ending) at each end goes, when both ends have one and
  // the code is not all spaces.
  const auto is_space_like = [&](char c) { return c == ' ' || is_line_ending(c); };
  if (content_end - content_start >= 2 && is_space_like(content_[content_start]) &&
      is_space_like(content_[content_end - 1])) {
    // For "`` ` ``", the code is 2..5, a backtick between two spaces, and it shrinks to 3..4. A
    // "\r\n" at either end goes as a single character would.
    const std::string_view inside = content_.substr(content_start, content_end - content_start);
    if (!std::all_of(inside.begin(), inside.end(), is_space_like)) {
      content_start += content_[content_start] == '\r' && content_[content_start + 1] == '\n' ? 2 : 1;
      content_end -= content_[content_end - 1] == '\n' && content_end - 2 >= content_start &&
                             content_[content_end - 2] == '\r'
                         ? 2
                         : 1;
    }
  }
  // The item covers the span with its backticks and points by index at this inner range, from
  // which emit reads the code.
  codes_.push_back({content_start, content_end});
  push_item(ItemKind::Code, at, *close + length, static_cast<std::uint32_t>(codes_.size() - 1));
  return *close + length;
}

std::uint32_t InlineParser::scan_math(std::uint32_t at) {
  const auto n = static_cast<std::uint32_t>(content_.size());
  std::uint32_t open_end = at;
  while (open_end < n && content_[open_end] == '$') ++open_end;
  const std::uint32_t length = open_end - at;
  // The character after the run decides whether it opens, and that character is absent or
  // incomplete here.
  if (open_end >= known_end_) mark_tentative();
  // A single "$" opens before anything but white space, a double one before any content, and
  // longer runs are text. In "$5 and $6", the first "$" may open, but the second follows a space
  // and so is no closer; both end up as text.
  const bool opens = (length == 1 && open_end < n && !is_unicode_whitespace(char_at(content_, open_end))) ||
                     (length == 2 && open_end < n);
  if (opens) {
    const auto close = next_run(dollar_runs_, '$', true, length, open_end - 1);
    if (close && *close > open_end) {
      codes_.push_back({open_end, *close});
      push_item(length == 1 ? ItemKind::InlineMath : ItemKind::DisplayMath, at, *close + length,
                static_cast<std::uint32_t>(codes_.size() - 1));
      return *close + length;
    }
    mark_tentative();
  }
  push_item(ItemKind::Text, at, open_end);
  return open_end;
}

void InlineParser::push_replacement(std::uint32_t start, std::uint32_t end, CowStr text) {
  // The string has to be stored before the item is pushed, because the item's index is taken from
  // the new size.
  replacements_.push_back(std::move(text));
  push_item(ItemKind::Replacement, start, end, static_cast<std::uint32_t>(replacements_.size() - 1));
}

std::uint32_t InlineParser::scan_delimiter_run(std::uint32_t at) {
  const auto n = static_cast<std::uint32_t>(content_.size());
  const char c = content_[at];
  std::uint32_t end = at;
  while (end < n && content_[end] == c) ++end;
  if (end >= known_end_) mark_tentative();  // its flanking depends on what follows
  // One or two tildes can strike text out; longer runs never do.
  if (c == '~' && end - at > 2) {
    push_item(ItemKind::Text, at, end);
    return end;
  }
  const Flanking f = flanking(content_, at, end);
  bool can_open = f.left;
  bool can_close = f.right;
  if (c == '_') {
    // An underscore inside a word does neither job: in "snake_case" it flanks on both sides
    // without punctuation next to it, so it stays text. An asterisk in the same place could open
    // or close.
    can_open = f.left && (!f.right || f.prev_punctuation);
    can_close = f.right && (!f.left || f.next_punctuation);
  }
  if (!can_open && !can_close) {
    push_item(ItemKind::Text, at, end);
    return end;
  }
  push_delimiter(c, at, end, can_open, can_close);
  return end;
}

std::uint32_t InlineParser::scan_quote(std::uint32_t at) {
  const char c = content_[at];
  if (at + 1 >= known_end_) mark_tentative();
  const char32_t before = char_before(content_, at);
  const char32_t after = char_at(content_, at + 1);
  if (c == '\'' && is_unicode_alphanumeric(before) && is_unicode_alphanumeric(after)) {
    // An apostrophe inside a word.
    push_replacement(at, at + 1, CowStr::constant(kRightSingleQuote));
    return at + 1;
  }
  const Flanking f = flanking(content_, at, at + 1);
  const bool can_open = f.left && (!f.right || f.prev_punctuation);
  const bool can_close = f.right && (!f.left || f.next_punctuation);
  if (!can_open && !can_close) {
    // A single quote that touches a word but can neither open nor close still becomes a
    // typographic apostrophe. A double quote in that position, as in a"b, stays as typed.
    if (c == '\'' && (f.left || f.right))
      push_replacement(at, at + 1, CowStr::constant(kRightSingleQuote));
    else
      push_item(ItemKind::Text, at, at + 1);
    return at + 1;
  }
  push_delimiter(c, at, at + 1, can_open, can_close);
  return at + 1;
}

// Appends a run to the array and to the top of the stack, which is threaded through the array by
// index. Matching later narrows lo..hi and lowers count, while original keeps the first length for
// the rules that compare lengths.
void InlineParser::push_delimiter(char c, std::uint32_t start, std::uint32_t end, bool can_open, bool can_close) {
  const auto index = static_cast<std::uint32_t>(delimiters_.size());
  Delimiter d{};
  d.c = c;
  d.item = static_cast<std::uint32_t>(items_.size());
  d.original = end - start;
  d.count = end - start;
  d.lo = start;
  d.hi = end;
  d.can_open = can_open;
  d.can_close = can_close;
  d.prev = stack_top_;
  d.next = kNoDelimiter;
  d.opener_matches = kNoDelimiter;
  d.closer_matches = kNoDelimiter;
  d.closer_matches_tail = kNoDelimiter;
  // Unmatched, a quote still takes its typographic form.
  if (c == '\'') d.quote = kRightSingleQuote;
  if (c == '"') d.quote = can_open ? kLeftDoubleQuote : kRightDoubleQuote;
  if (stack_top_ != kNoDelimiter) delimiters_[stack_top_].next = index;
  stack_top_ = index;
  delimiters_.push_back(d);
  push_item(ItemKind::Delimiter, start, end, index);
  // Outside brackets, closers are resolved at once. Inside an open bracket they wait, because if
  // it becomes a link the emphasis within it has to be matched first.
  if (brackets_.empty()) process_closers();
}

// Takes a delimiter out of the stack but not out of the array, so its matches and leftover
// characters are still there for emit. A second call on the same one does nothing, which lets
// callers unlink without checking.
void InlineParser::unlink(std::uint32_t index) {
  Delimiter& d = delimiters_[index];
  if (!d.in_stack) return;
  d.in_stack = false;
  if (d.prev != kNoDelimiter) delimiters_[d.prev].next = d.next;
  if (d.next != kNoDelimiter)
    delimiters_[d.next].prev = d.prev;
  else
    stack_top_ = d.prev;
}

// Delimiters between a matched pair can no longer match anything outside it, or the spans would
// cross. In "*a _b* c_", the match of the asterisks drops the first "_", and the last one finds no
// opener and stays text.
void InlineParser::unlink_between(std::uint32_t opener, std::uint32_t closer) {
  for (std::uint32_t i = delimiters_[closer].prev; i != kNoDelimiter && i != opener;) {
    const std::uint32_t prev = delimiters_[i].prev;
    unlink(i);
    i = prev;
  }
}

void InlineParser::process_closers() {
  for (std::uint32_t i = unprocessed_; i < delimiters_.size(); ++i)
    if (delimiters_[i].in_stack && delimiters_[i].can_close) process_closer(i, -1, openers_bottom_);
  unprocessed_ = static_cast<std::uint32_t>(delimiters_.size());
}

// Matches one closer against the openers below it, nearest first, until its characters are used up
// or no opener fits. Only openers with an index above `bottom` are considered, which confines a
// link's emphasis to the link. openers_bottom remembers, for each sort of closer, how far down an
// earlier search found nothing, so that later closers of the same sort do not walk there again.
void InlineParser::process_closer(std::uint32_t closer_index, std::int64_t bottom,
                                  std::array<std::int64_t, 16>& openers_bottom) {
  // The key separates closers whose searches could end differently. For "*" and "_", that depends
  // on whether the closer can also open and on its original length modulo 3, giving slots 0 to 5
  // and 6 to 11; tildes take 12 and 13 by length, and the two quotes 14 and 15.
  const auto key_of = [](const Delimiter& d) -> std::size_t {
    switch (d.c) {
      case '*': return (d.can_open ? 3 : 0) + d.original % 3;
      case '_': return 6 + (d.can_open ? 3 : 0) + d.original % 3;
      case '~': return d.original == 2 ? 13 : 12;
      case '\'': return 14;
      default: return 15;
    }
  };
  const bool quote = delimiters_[closer_index].c == '\'' || delimiters_[closer_index].c == '"';
  while (delimiters_[closer_index].count > 0) {
    const Delimiter& closer = delimiters_[closer_index];
    const std::size_t key = key_of(closer);
    const std::int64_t floor = std::max(bottom, openers_bottom[key]);
    std::uint32_t opener_index = closer.prev;
    bool found = false;
    while (opener_index != kNoDelimiter && static_cast<std::int64_t>(opener_index) > floor) {
      const Delimiter& opener = delimiters_[opener_index];
      if (opener.c == closer.c && opener.can_open) {
        // Tildes pair with a run of equal length. For the others, take "*foo**bar*": the middle
        // run can open and close, and 1 + 2 is a multiple of 3 while neither length is, so it
        // matches neither neighbour. The outer asterisks then pair with each other and the "**"
        // stays text.
        if (closer.c == '~') {
          found = opener.original == closer.original;
        } else if (closer.c == '*' || closer.c == '_') {
          // The rule of three.
          found = !((opener.can_close || closer.can_open) && (opener.original + closer.original) % 3 == 0 &&
                    !(opener.original % 3 == 0 && closer.original % 3 == 0));
        } else {
          found = true;
        }
        if (found) break;
      }
      opener_index = opener.prev;
    }
    if (!found) {
      // The search went down to the floor in vain, so the next closer with this key can stop at
      // the delimiter just below this one.
      openers_bottom[key] = closer.prev == kNoDelimiter ? -1 : static_cast<std::int64_t>(closer.prev);
      break;
    }
    Delimiter& opener = delimiters_[opener_index];
    Delimiter& close = delimiters_[closer_index];
    if (quote) {
      // Quotes pair as a whole and leave the delimiters between them in the stack, so emphasis may
      // begin inside quotes and end outside. The closer itself is unlinked after the loop, its
      // count being zero.
      opener.quote = opener.c == '\'' ? kLeftSingleQuote : kLeftDoubleQuote;
      close.quote = close.c == '\'' ? kRightSingleQuote : kRightDoubleQuote;
      opener.count = 0;
      close.count = 0;
      unlink(opener_index);
      break;
    }
    // With two characters left on both sides, they form strong emphasis, otherwise one from each
    // side forms plain emphasis. Tildes go all at once, as both runs have the same length.
    const std::uint32_t use = close.c == '~' ? close.count : (close.count >= 2 && opener.count >= 2 ? 2 : 1);
    const TagKind kind = close.c == '~' ? TagKind::Strikethrough : use == 2 ? TagKind::Strong : TagKind::Emphasis;
    const auto match_index = static_cast<std::uint32_t>(matches_.size());
    // Characters are used from the inner edges outward. In "***a***", the first match takes two
    // and spans 1..6 as strong, the second takes the remaining one and spans 0..7 as emphasis. The
    // opener's list gets each new match at its head, so it reads from the outside in; the closer's
    // list gets it at the tail and reads from the inside out. That is the order in which emit
    // needs the tags.
    matches_.push_back({kind, opener.hi - use, close.lo + use, opener.opener_matches, kNoDelimiter});
    opener.opener_matches = match_index;
    if (close.closer_matches == kNoDelimiter)
      close.closer_matches = match_index;
    else
      matches_[close.closer_matches_tail].next_of_closer = match_index;
    close.closer_matches_tail = match_index;
    opener.hi -= use;
    opener.count -= use;
    close.lo += use;
    close.count -= use;
    unlink_between(opener_index, closer_index);
    if (delimiters_[opener_index].count == 0) unlink(opener_index);
  }
  Delimiter& closer = delimiters_[closer_index];
  // A closer with characters left stays in the stack if it can also open, for a later closer to
  // find.
  if (closer.count == 0 || !closer.can_open) unlink(closer_index);
}

std::uint32_t InlineParser::scan_open_bracket(std::uint32_t at, bool image) {
  const auto n = static_cast<std::uint32_t>(content_.size());
  const std::uint32_t bracket = image ? at + 1 : at;
  if (!image && options_.footnotes && bracket + 1 < n && content_[bracket + 1] == '^') {
    // "[^label]": a footnote reference, with or without a definition.
    std::uint32_t p = bracket + 2;
    while (p < n && content_[p] != ']' && !is_space_or_tab(content_[p]) && !is_line_ending(content_[p]) &&
           content_[p] != '[' && p - bracket < 1000)
      ++p;
    // The label may go on in text to come. For now the bracket is pushed below like any other, as
    // it also is for an empty label, "[^]".
    if (p == n) {
      mark_tentative();
    } else if (content_[p] == ']' && p > bracket + 2) {
      push_item(ItemKind::FootnoteReference, at, p + 1);
      return p + 1;
    }
  } else if (bracket + 1 >= n) {
    mark_tentative();
  }
  // The bracket remembers how many delimiters existed before it; those from that index on are
  // inside it.
  brackets_.push_back({static_cast<std::uint32_t>(items_.size()), image, true,
                       static_cast<std::uint32_t>(delimiters_.size())});
  // kNoDelimiter as data means that no link has been found for this bracket, and emit then shows
  // it as text. scan_close_bracket replaces it with a link index.
  push_item(ItemKind::Bracket, at, bracket + 1, kNoDelimiter);
  return bracket + 1;
}

// Looks up a label and logs the result, failures included. When a later run wants to resume, it
// repeats the logged lookups before the checkpoint; a definition that has appeared or changed
// since then shows up as another serial and forces a full parse.
std::optional<std::uint32_t> InlineParser::resolve(std::string_view raw_label) {
  std::string label = normalize_label(raw_label);
  const auto found = resolver_->resolve(label);
  std::optional<std::uint64_t> serial;
  if (found) serial = (*resolver_->definitions)[*found].serial;
  lookups_.push_back({std::move(label), serial});
  return found;
}

// Reads the part from "(" to ")" and fills in `link` on success alone, so after a failure the
// caller can go on to try a reference with the same object. Running into the end of the content
// fails too, but marks the parse tentative.
bool InlineParser::try_inline_link(std::uint32_t after_bracket, LinkData& link) {
  const auto n = static_cast<std::uint32_t>(content_.size());
  // "(", white space, destination, white space, title, white space, ")".
  std::uint32_t p = static_cast<std::uint32_t>(skip_spaces_and_one_line_ending(content_, after_bracket + 1));
  if (p >= n) {
    mark_tentative();
    return false;
  }
  std::uint32_t destination_start = p;
  std::uint32_t destination_end = p;
  // In "()" both the destination and the title are absent, and the link is still valid with an
  // empty destination.
  if (content_[p] != ')') {
    const ScanResult destination = scan_link_destination(content_, p);
    if (destination.scan != Scan::Match) {
      if (destination.scan == Scan::NeedMore) mark_tentative();
      // A destination-less link may still have a title: "[a]( "t")" is no link, though.
      return false;
    }
    destination_start = static_cast<std::uint32_t>(destination.inner.start);
    destination_end = static_cast<std::uint32_t>(destination.inner.end);
    p = static_cast<std::uint32_t>(destination.end);
  }
  const std::uint32_t after_destination = p;
  p = static_cast<std::uint32_t>(skip_spaces_and_one_line_ending(content_, p));
  std::uint32_t title_start = p;
  std::uint32_t title_end = p;
  bool has_title = false;
  // A title needs white space between it and the destination. If the title scan finds no match, p
  // still stands on the opening character, and the test for ")" below rejects the link.
  if (p < n && p > after_destination && (content_[p] == '"' || content_[p] == '\'' || content_[p] == '(')) {
    const ScanResult title = scan_link_title(content_, p);
    if (title.scan == Scan::NeedMore) {
      mark_tentative();
      return false;
    }
    if (title.scan == Scan::Match) {
      title_start = static_cast<std::uint32_t>(title.inner.start);
      title_end = static_cast<std::uint32_t>(title.inner.end);
      has_title = true;
      p = static_cast<std::uint32_t>(skip_spaces_and_one_line_ending(content_, static_cast<std::uint32_t>(title.end)));
    }
  }
  if (p >= n) {
    mark_tentative();
    return false;
  }
  if (content_[p] != ')') return false;
  link.type = LinkType::Inline;
  link.destination = text_of(destination_start, destination_end, true);
  link.title = has_title ? text_of(title_start, title_end, true) : CowStr();
  link.end = p + 1;
  return true;
}

// Tries an inline link first, then a reference, and falls back to a literal "]". The opening
// bracket is popped in all cases, so one "]" settles at most one "[".
std::uint32_t InlineParser::scan_close_bracket(std::uint32_t at) {
  const auto n = static_cast<std::uint32_t>(content_.size());
  if (brackets_.empty()) {
    push_item(ItemKind::Text, at, at + 1);
    return at + 1;
  }
  const Bracket opener = brackets_.back();
  // This bracket was switched off when a link was found inside it. It still has to be popped, so
  // that the next "]" meets the bracket further out.
  if (!opener.active) {
    brackets_.pop_back();
    push_item(ItemKind::Text, at, at + 1);
    if (brackets_.empty()) process_closers();
    return at + 1;
  }
  const std::uint32_t text_start = items_[opener.item].end;
  LinkData link;
  link.image = opener.image;
  bool found = false;
  if (at + 1 >= n) {
    mark_tentative();
  } else if (content_[at + 1] == '(') {
    found = try_inline_link(at + 1, link);
  }
  if (!found && at + 1 <= n) {
    // A reference: "[text][label]", "[label][]" or "[label]".
    std::optional<Span> label;
    std::uint32_t end = at + 1;
    LinkType type = LinkType::Shortcut;
    bool shortcut_allowed = true;
    if (at + 1 < n && content_[at + 1] == '[') {
      const ScanResult scanned = scan_link_label(content_, at + 1);
      if (scanned.scan == Scan::Match) {
        label = Span{scanned.inner.start, scanned.inner.end};
        end = static_cast<std::uint32_t>(scanned.end);
        type = LinkType::Reference;
        // A full reference whose label is undefined does not fall back to the text before it: in
        // "[a][b]" without a definition of b, this "]" makes no link even if a is defined.
        shortcut_allowed = false;
      } else if (at + 2 < n && content_[at + 2] == ']') {
        // For "[a][]", the link ends after the empty brackets, and its label comes from the text,
        // as for a shortcut.
        end = at + 3;
        type = LinkType::Collapsed;
      } else if (scanned.scan == Scan::NeedMore) {
        mark_tentative();
      }
    }
    if (!label && shortcut_allowed) {
      // The bracket's own text is the label, if it can be one.
      const ScanResult own = scan_link_label(content_, text_start - 1);
      if (own.scan == Scan::Match && own.end == at + 1) label = Span{text_start, at};
    }
    if (label) {
      const std::string_view raw = content_.substr(label->start, label->end - label->start);
      if (const auto definition = resolve(raw)) {
        const LinkDefinition& d = (*resolver_->definitions)[*definition];
        link.type = type;
        link.destination = CowStr::owned(d.destination);
        link.title = CowStr::owned(d.title);
        // The id keeps the label as written; the lookup used its normalized form.
        link.id = text_of(static_cast<std::uint32_t>(label->start), static_cast<std::uint32_t>(label->end), false);
        link.end = end;
        found = true;
      }
    }
  }
  brackets_.pop_back();
  if (!found) {
    push_item(ItemKind::Text, at, at + 1);
    if (brackets_.empty()) process_closers();
    return at + 1;
  }
  // A link: resolve the emphasis inside it, then no link may contain it.
  // The delimiters still in the stack above the bracket, lowest first.
  std::vector<std::uint32_t> inside;
  for (std::uint32_t i = stack_top_; i != kNoDelimiter && i >= opener.delimiter_bottom; i = delimiters_[i].prev)
    inside.push_back(i);
  std::reverse(inside.begin(), inside.end());
  std::array<std::int64_t, 16> inner_bottom;
  // A fresh set of floors, just below the bracket's first delimiter, lets its own delimiters match
  // and nothing before them. The floors of the surrounding text stay untouched, since those
  // openers may still find closers after the link.
  inner_bottom.fill(static_cast<std::int64_t>(opener.delimiter_bottom) - 1);
  for (const std::uint32_t i : inside)
    if (delimiters_[i].in_stack && delimiters_[i].can_close)
      process_closer(i, static_cast<std::int64_t>(opener.delimiter_bottom) - 1, inner_bottom);
  // What stayed unmatched inside the link becomes text, so emphasis cannot cross its edge: in "*a
  // [b* c](u)", the inner "*" neither closes the first one nor stays available.
  for (const std::uint32_t i : inside) unlink(i);
  unprocessed_ = std::max(unprocessed_, static_cast<std::uint32_t>(delimiters_.size()));
  // An image may contain a link and be contained in one, so it switches nothing off, and brackets
  // that open an image stay active when a link is found inside them.
  if (!opener.image)
    for (Bracket& earlier : brackets_)
      if (!earlier.image) earlier.active = false;
  const std::uint32_t end = link.end;
  link.start = items_[opener.item].start;
  links_.push_back(std::move(link));
  const auto link_index = static_cast<std::uint32_t>(links_.size() - 1);
  // Turns the bracket pushed earlier into the start of the link, with the same index as the end
  // item pushed next.
  items_[opener.item].data = link_index;
  push_item(ItemKind::LinkEnd, at, end, link_index);
  if (brackets_.empty()) process_closers();
  return end;
}

std::uint32_t InlineParser::scan_angle(std::uint32_t at) {
  ScanResult found = scan_uri_autolink(content_, at);
  ItemKind kind = ItemKind::UriAutolink;
  // The three readings are tried in turn, and a possible completion of any of them is remembered
  // even if a later one matches, since more text could then favour the earlier reading.
  bool need_more = found.scan == Scan::NeedMore;
  if (found.scan != Scan::Match) {
    found = scan_email_autolink(content_, at);
    kind = ItemKind::EmailAutolink;
    need_more = need_more || found.scan == Scan::NeedMore;
  }
  if (found.scan != Scan::Match) {
    // Comments, processing instructions, declarations and CDATA look far
    // ahead for their closers; once a search fails, later ones from further
    // on fail too.
    const char second = at + 1 < content_.size() ? content_[at + 1] : '\0';
    const char third = at + 2 < content_.size() ? content_[at + 2] : '\0';
    // Slot 0 is for "<?", 1 for "<!-", 2 for "<![" and 3 for any other "<!". The rest gets -1 and
    // is searched each time without a record.
    const int closer_kind = second == '?' ? 0 : second != '!' ? -1 : third == '-' ? 1 : third == '[' ? 2 : 3;
    if (closer_kind >= 0 && at >= no_html_closer_from_[static_cast<std::size_t>(closer_kind)]) {
      found = detail::need_more();
    } else {
      found = scan_inline_html(content_, at);
      if (found.scan == Scan::NeedMore && closer_kind >= 0)
        no_html_closer_from_[static_cast<std::size_t>(closer_kind)] =
            std::min(no_html_closer_from_[static_cast<std::size_t>(closer_kind)], at);
    }
    kind = ItemKind::InlineHtml;
    need_more = need_more || found.scan == Scan::NeedMore;
  }
  if (need_more) mark_tentative();
  if (found.scan != Scan::Match) {
    push_item(ItemKind::Text, at, at + 1);
    return at + 1;
  }
  const auto end = static_cast<std::uint32_t>(found.end);
  push_item(kind, at, end);
  return end;
}

std::uint32_t InlineParser::scan_entity(std::uint32_t at) {
  const ReferenceMatch match = match_character_reference(content_, at);
  // The "&" alone becomes text here; the characters after it are scanned as usual, and no
  // checkpoint is taken past it.
  if (match.scan == Scan::NeedMore) mark_tentative();
  if (match.scan != Scan::Match) {
    push_item(ItemKind::Text, at, at + 1);
    return at + 1;
  }
  const auto end = at + static_cast<std::uint32_t>(match.length);
  if (!match.named.empty()) {
    push_replacement(at, end, CowStr::constant(match.named));
  } else {
    std::string decoded;
    append_reference(decoded, match);
    push_replacement(at, end, CowStr::owned(decoded));
  }
  return end;
}

std::uint32_t InlineParser::scan_dashes(std::uint32_t at) {
  const auto n = static_cast<std::uint32_t>(content_.size());
  std::uint32_t end = at;
  while (end < n && content_[end] == '-') ++end;
  // Another dash could change the split of the whole run.
  if (end == n) mark_tentative();
  const std::uint32_t count = end - at;
  if (count == 1) {
    push_item(ItemKind::Text, at, end);
    return end;
  }
  // All em dashes when the count allows, else all en dashes, else em dashes
  // first and as few en dashes as possible.
  std::uint32_t em = 0;
  std::uint32_t en = 0;
  // Six dashes give two em dashes, four give two en dashes, and five give one of each (3 + 2).
  // Seven leave a remainder of 1, so one em dash is given up and two en dashes take its place: 3 +
  // 2 + 2. The subtraction cannot go below zero, since a single dash has returned already and four
  // is even.
  if (count % 3 == 0) {
    em = count / 3;
  } else if (count % 2 == 0) {
    en = count / 2;
  } else if (count % 3 == 2) {
    em = count / 3;
    en = 1;
  } else {
    em = count / 3 - 1;
    en = 2;
  }
  std::uint32_t p = at;
  for (std::uint32_t i = 0; i < em; ++i, p += 3) push_replacement(p, p + 3, CowStr::constant(kEmDash));
  for (std::uint32_t i = 0; i < en; ++i, p += 2) push_replacement(p, p + 2, CowStr::constant(kEnDash));
  return end;
}

std::uint32_t InlineParser::scan_dots(std::uint32_t at) {
  const auto n = static_cast<std::uint32_t>(content_.size());
  if (at + 3 <= n && content_.substr(at, 3) == "...") {
    push_replacement(at, at + 3, CowStr::constant(kEllipsis));
    return at + 3;
  }
  // Only dots remain up to the end, so one or two more could still complete an ellipsis. Four dots
  // give an ellipsis and then a lone dot that ends up here.
  if (content_.substr(at).find_first_not_of('.') == std::string_view::npos) mark_tentative();
  push_item(ItemKind::Text, at, at + 1);
  return at + 1;
}

void InlineParser::finish() {
  // Brackets left open are text; then every closer is resolved.
  brackets_.clear();
  process_closers();
}

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------

CowStr InlineParser::text_of(std::uint32_t start, std::uint32_t end, bool decode) const {
  // Views the source when the characters are the same there and lie in one piece. Decoding that
  // changed something, or a range put together from separate pieces of the source, needs a string
  // of its own.
  const std::string_view raw = content_.substr(start, end - start);
  if (decode) {
    bool changed = false;
    std::string decoded = unescape(raw, &changed);
    if (changed || !text_->contiguous(start, end)) return CowStr::owned(decoded);
  } else if (!text_->contiguous(start, end)) {
    return CowStr::owned(raw);
  }
  return CowStr::borrowed(text_->source_view(start, end));
}

CowStr InlineParser::raw_text(std::uint32_t start, std::uint32_t end, bool line_endings_to_spaces) const {
  const std::string_view raw = content_.substr(start, end - start);
  // Two searches for one character each: find_first_of looks the set up for every character.
  const bool has_line_ending = raw.find('\n') != std::string_view::npos || raw.find('\r') != std::string_view::npos;
  // In a table cell, "\|" stands for a plain pipe even inside code, math and HTML, where
  // backslashes otherwise stay as they are.
  const bool has_escaped_pipe = table_cell_ && raw.find("\\|") != std::string_view::npos;
  if (!has_escaped_pipe && (!has_line_ending || !line_endings_to_spaces) && text_->contiguous(start, end))
    return CowStr::borrowed(text_->source_view(start, end));
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (line_endings_to_spaces && is_line_ending(c)) {
      // Skipping the "\n" makes "\r\n" one space instead of two.
      if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      out += ' ';
    } else if (has_escaped_pipe && c == '\\' && i + 1 < raw.size() && raw[i + 1] == '|') {
      out += '|';
      ++i;
    } else {
      out += c;
    }
  }
  return CowStr::owned(out);
}

void InlineParser::push_event(EventBody body, std::uint32_t start, std::uint32_t end) {
  out_->emplace_back(std::move(body), text_->source_range(start, end));
}

// Turns the collected text into one event. Whatever pushes another event has to call this first,
// or the text would come out after it.
void InlineParser::flush_text() {
  if (!pending_text_) return;
  pending_text_ = false;
  if (pending_end_ > pending_start_)
    push_event(Text{CowStr::borrowed(text_->source_view(pending_start_, pending_end_))}, pending_start_, pending_end_);
}

void InlineParser::add_text(std::uint32_t start, std::uint32_t end) {
  if (end <= start) return;
  // Text that continues where the pending text ends is merged, so "a]b", scanned as three items,
  // becomes a single event over 0..3. A gap, such as a skipped backslash, starts a new event.
  if (pending_text_ && pending_end_ == start) {
    pending_end_ = end;
    return;
  }
  flush_text();
  pending_text_ = true;
  pending_start_ = start;
  pending_end_ = end;
}

// Produces the events for the items from `from_item` on; those of earlier items are already in
// place when a run resumes.
void InlineParser::emit(std::uint32_t from_item) {
  const bool record = growing_ && has_checkpoint_;
  for (std::uint32_t index = from_item; index < items_.size(); ++index) {
    // Completes the checkpoint before its first later item adds anything. For "hello wor" with the
    // checkpoint at 8, it stores no events and the pending text 0..8, although this run goes on to
    // emit 0..9. If "ld" is appended, the next run drops that event, restores 0..8 and extends it
    // to a single text over 0..11.
    if (record && index == checkpoint_.items) {
      checkpoint_.events = static_cast<std::uint32_t>(events_.size());
      checkpoint_.pending_text = pending_text_;
      checkpoint_.pending_text_start = pending_start_;
      checkpoint_.pending_text_end = pending_end_;
    }
    const Item& item = items_[index];
    switch (item.kind) {
      case ItemKind::Text:
        add_text(item.start, item.end);
        break;
      case ItemKind::Replacement:
        flush_text();
        push_event(Text{replacements_[item.data]}, item.start, item.end);
        break;
      case ItemKind::Escaped:
        flush_text();
        push_event(Text{CowStr::borrowed(text_->source_view(item.start, item.end))}, item.start, item.end);
        break;
      case ItemKind::SoftBreak:
        flush_text();
        push_event(SoftBreak{}, item.start, item.end);
        break;
      case ItemKind::HardBreak:
        flush_text();
        push_event(HardBreak{}, item.start, item.end);
        break;
      case ItemKind::Code: {
        flush_text();
        const CodeSpan& code = codes_[item.data];
        push_event(Code{raw_text(code.content_start, code.content_end, true),
                        text_->source_range(code.content_start, code.content_end)},
                   item.start, item.end);
        break;
      }
      case ItemKind::InlineMath:
      case ItemKind::DisplayMath: {
        flush_text();
        const CodeSpan& math = codes_[item.data];
        CowStr text = raw_text(math.content_start, math.content_end, false);
        if (item.kind == ItemKind::InlineMath)
          push_event(InlineMath{std::move(text)}, item.start, item.end);
        else
          push_event(DisplayMath{std::move(text)}, item.start, item.end);
        break;
      }
      case ItemKind::InlineHtml:
        flush_text();
        push_event(InlineHtml{raw_text(item.start, item.end, false)}, item.start, item.end);
        break;
      case ItemKind::UriAutolink:
      case ItemKind::EmailAutolink: {
        flush_text();
        const LinkType type = item.kind == ItemKind::UriAutolink ? LinkType::Autolink : LinkType::Email;
        // The destination is the text between the angle brackets. An email link gets the bare
        // address too, and its type is what tells the two apart.
        const CowStr url = CowStr::borrowed(text_->source_view(item.start + 1, item.end - 1));
        push_event(Start{Link{type, url, {}, {}}}, item.start, item.end);
        push_event(Text{url}, item.start + 1, item.end - 1);
        push_event(End{TagKind::Link}, item.start, item.end);
        break;
      }
      case ItemKind::FootnoteReference:
        flush_text();
        // The offsets leave out "[^" in front and "]" behind.
        push_event(FootnoteReference{text_of(item.start + 2, item.end - 1, false)}, item.start, item.end);
        break;
      case ItemKind::Delimiter: {
        const Delimiter& d = delimiters_[item.data];
        if (d.c == '\'' || d.c == '"') {
          if (d.quote) {
            flush_text();
            push_event(Text{CowStr::constant(d.quote)}, item.start, item.end);
          } else {
            add_text(item.start, item.end);
          }
          break;
        }
        // A run that closed and opened spans shows its end tags first, then the characters left
        // over, then its start tags. Closing used characters from the left and opening from the
        // right, so the rest lies between lo and hi. In "**a*", the opener keeps 0..1 as a literal
        // asterisk and then starts emphasis over 1..4.
        for (std::uint32_t m = d.closer_matches; m != kNoDelimiter; m = matches_[m].next_of_closer) {
          flush_text();
          push_event(End{matches_[m].kind}, matches_[m].start, matches_[m].end);
        }
        add_text(d.lo, d.hi);
        for (std::uint32_t m = d.opener_matches; m != kNoDelimiter; m = matches_[m].next_of_opener) {
          flush_text();
          const Match& match = matches_[m];
          EventBody start = match.kind == TagKind::Strong     ? EventBody(Start{Strong{}})
                            : match.kind == TagKind::Emphasis ? EventBody(Start{Emphasis{}})
                                                              : EventBody(Start{Strikethrough{}});
          push_event(std::move(start), match.start, match.end);
        }
        break;
      }
      case ItemKind::Bracket: {
        if (item.data == kNoDelimiter) {
          add_text(item.start, item.end);
          break;
        }
        flush_text();
        const LinkData& link = links_[item.data];
        if (link.image)
          push_event(Start{Image{link.type, link.destination, link.title, link.id}}, item.start, link.end);
        else
          push_event(Start{Link{link.type, link.destination, link.title, link.id}}, item.start, link.end);
        break;
      }
      case ItemKind::LinkEnd: {
        flush_text();
        const LinkData& link = links_[item.data];
        push_event(End{link.image ? TagKind::Image : TagKind::Link}, link.start, link.end);
        break;
      }
    }
  }
  // A checkpoint after the last item is never reached by the index inside the loop. It has to be
  // completed before the final flush, while the last text is still pending.
  if (record && checkpoint_.items == items_.size()) {
    checkpoint_.events = static_cast<std::uint32_t>(events_.size());
    checkpoint_.pending_text = pending_text_;
    checkpoint_.pending_text_start = pending_start_;
    checkpoint_.pending_text_end = pending_end_;
  }
  flush_text();
}

}  // namespace xmarkdown::detail
