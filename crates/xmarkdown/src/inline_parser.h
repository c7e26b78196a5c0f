#pragma once

// InlineParser: the second phase of a parse, for one leaf's inline content
// (inline_text.h). It scans the content once from left to right into items
// (text, code spans, autolinks, delimiter runs, brackets…), resolving
// emphasis with the delimiter stack and links with the bracket stack of
// CommonMark's algorithm, then turns the items into events.
//
// Emphasis closers are resolved as soon as no bracket is open before them
// (the result is the algorithm's: a closer only ever looks at delimiters
// before it, and brackets only ever confine what is inside them). So
// wherever no bracket and no possible opener is pending, everything before
// is settled: the parser notes the last such place (a checkpoint). When a
// leaf grows (the open paragraph of a streamed reply), parse() goes back to
// the checkpoint and reads on from there, provided that the labels looked up
// before it resolve as they did.
//
// Labels. Link reference labels are looked up through a LabelResolver, and
// each lookup is recorded with its outcome, so a later definition can be
// matched with the blocks that asked for its label.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "definitions.h"
#include "inline_text.h"
#include "source_move.h"
#include "xmarkdown/event.h"
#include "xmarkdown/options.h"

namespace xmarkdown::detail {

// One reference label looked up, and the definition it found (its serial), if any.
struct Lookup {
  std::string label;  // normalised
  std::optional<std::uint64_t> found;

  friend bool operator==(const Lookup&, const Lookup&) = default;
};

// Looks labels up among the definitions a parse may use: the first `limit`.
struct LabelResolver {
  const Definitions* definitions = nullptr;
  std::uint32_t limit = Definitions::kAll;

  // The index of the label's definition, if any.
  std::optional<std::uint32_t> resolve(std::string_view label) const { return definitions->find(label, limit); }
  // The serial of the label's definition, if any: what a Lookup records.
  std::optional<std::uint64_t> serial(std::string_view label) const {
    const auto index = resolve(label);
    if (!index) return std::nullopt;
    return (*definitions)[*index].serial;
  }
};

class InlineParser {
 public:
  explicit InlineParser(const Options& options);

  // Appends the events of `text` to `out`.
  void parse(const InlineText& text, const LabelResolver& resolver, std::vector<Event>& out, bool table_cell = false);
  // Parses the text of a leaf that may grow into events(): `text` may be a
  // longer version of the one given last time (the same leaf, more lines or
  // a longer last line), and then the parse goes on from the last checkpoint.
  void parse_growing(const InlineText& text, const LabelResolver& resolver);

  // The events of the last parse_growing().
  const std::vector<Event>& events() const { return events_; }
  // How many of them the last parse_growing() kept from the one before (it
  // went on from a checkpoint after them).
  std::size_t kept_events() const { return kept_events_; }
  // The labels the last parse looked up.
  const std::vector<Lookup>& lookups() const { return lookups_; }
  // Forgets everything: the next parse starts afresh.
  void reset();
  // The source moved: so do the views kept for going on from the checkpoint.
  void move_source(const SourceMove& move);

 private:
  enum class ItemKind : std::uint8_t {
    Text,         // source text as written
    Replacement,  // text that reads differently: replacements_[data]
    Escaped,      // the character of a backslash escape
    SoftBreak,
    HardBreak,
    Code,  // codes_[data]
    InlineMath,
    DisplayMath,
    InlineHtml,
    UriAutolink,
    EmailAutolink,
    FootnoteReference,  // the label is between "[^" and "]"
    Delimiter,          // delimiters_[data]
    Bracket,            // "[" or "![": links_[data] when it opened a link, else text
    LinkEnd,            // links_[data]
  };
  struct Item {
    ItemKind kind;
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t data = 0;
  };
  struct CodeSpan {
    std::uint32_t content_start;
    std::uint32_t content_end;
  };
  struct Match {
    TagKind kind;
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t next_of_opener;  // earlier matches of the same opener
    std::uint32_t next_of_closer;  // later matches of the same closer
  };
  struct Delimiter {
    char c;
    std::uint32_t item;
    std::uint32_t original;  // the run's length
    std::uint32_t count;     // what is left of it
    std::uint32_t lo;        // the unused characters: [lo, hi)
    std::uint32_t hi;
    bool can_open;
    bool can_close;
    bool in_stack = true;
    std::uint32_t prev;  // neighbours in the stack
    std::uint32_t next;
    std::uint32_t opener_matches;  // newest first
    std::uint32_t closer_matches;  // oldest first
    std::uint32_t closer_matches_tail;
    const char* quote = nullptr;  // a quote's typographic form; null to keep it as typed
  };
  struct Bracket {
    std::uint32_t item;
    bool image;
    bool active = true;
    std::uint32_t delimiter_bottom;  // delimiters from this index are inside
  };
  struct LinkData {
    bool image;
    LinkType type;
    CowStr destination;
    CowStr title;
    CowStr id;
    std::uint32_t start = 0;  // the link's range in the content
    std::uint32_t end = 0;
  };
  struct Checkpoint {
    std::uint32_t position = 0;
    std::uint32_t items = 0;
    std::uint32_t replacements = 0;
    std::uint32_t codes = 0;
    std::uint32_t delimiters = 0;
    std::uint32_t matches = 0;
    std::uint32_t links = 0;
    std::uint32_t lookups = 0;
    // What the events of the items before it were, once made.
    std::uint32_t events = 0;
    std::uint32_t pending_text_start = 0;
    std::uint32_t pending_text_end = 0;
    bool pending_text = false;
  };

  void run(const InlineText& text, const LabelResolver& resolver, bool growing, bool table_cell);
  void scan(std::uint32_t from);
  void finish();
  void emit(std::uint32_t from_item);

  std::uint32_t scan_text(std::uint32_t at);
  std::uint32_t scan_line_ending(std::uint32_t at);
  std::uint32_t scan_backslash(std::uint32_t at);
  std::uint32_t scan_code_span(std::uint32_t at);
  std::uint32_t scan_math(std::uint32_t at);
  std::uint32_t scan_delimiter_run(std::uint32_t at);
  std::uint32_t scan_quote(std::uint32_t at);
  std::uint32_t scan_open_bracket(std::uint32_t at, bool image);
  std::uint32_t scan_close_bracket(std::uint32_t at);
  std::uint32_t scan_angle(std::uint32_t at);
  std::uint32_t scan_entity(std::uint32_t at);
  std::uint32_t scan_dashes(std::uint32_t at);
  std::uint32_t scan_dots(std::uint32_t at);

  bool try_inline_link(std::uint32_t after_bracket, LinkData& link);
  std::optional<std::uint32_t> resolve(std::string_view raw_label);
  void push_item(ItemKind kind, std::uint32_t start, std::uint32_t end, std::uint32_t data = 0) {
    items_.push_back({kind, start, end, data});
  }
  void push_replacement(std::uint32_t start, std::uint32_t end, CowStr text);
  void push_delimiter(char c, std::uint32_t start, std::uint32_t end, bool can_open, bool can_close);
  void process_closers();
  void process_closer(std::uint32_t closer, std::int64_t bottom, std::array<std::int64_t, 16>& openers_bottom);
  void unlink(std::uint32_t index);
  void unlink_between(std::uint32_t opener, std::uint32_t closer);
  bool clean() const { return brackets_.empty() && stack_top_ == kNoDelimiter; }
  void note_checkpoint(std::uint32_t position);
  void mark_tentative() { tentative_ = true; }
  CowStr text_of(std::uint32_t start, std::uint32_t end, bool decode) const;
  CowStr raw_text(std::uint32_t start, std::uint32_t end, bool line_endings_to_spaces) const;

  void flush_text();
  void add_text(std::uint32_t start, std::uint32_t end);
  void push_event(EventBody body, std::uint32_t start, std::uint32_t end);

  static constexpr std::uint32_t kNoDelimiter = UINT32_MAX;

  Options options_;
  std::array<bool, 256> special_{};

  // The parse in progress.
  const InlineText* text_ = nullptr;
  std::string_view content_;
  const LabelResolver* resolver_ = nullptr;
  bool table_cell_ = false;
  bool growing_ = false;
  bool tentative_ = false;
  std::uint32_t scan_start_ = 0;
  std::uint32_t known_end_ = 0;  // the content's end, less a character cut in two

  std::vector<Item> items_;
  std::vector<CowStr> replacements_;
  std::vector<CodeSpan> codes_;
  std::vector<Delimiter> delimiters_;
  std::vector<Match> matches_;
  std::vector<Bracket> brackets_;
  std::vector<LinkData> links_;
  std::vector<Lookup> lookups_;
  std::uint32_t stack_top_ = kNoDelimiter;
  std::uint32_t unprocessed_ = 0;
  std::array<std::int64_t, 16> openers_bottom_{};

  // Where the closers of code spans and math are, found once per parse:
  // each run's length and position, in that order.
  struct RunIndex {
    bool built = false;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  };
  void build_run_index(RunIndex& index, char c, bool math);
  std::optional<std::uint32_t> next_run(RunIndex& index, char c, bool math, std::uint32_t length, std::uint32_t after);
  RunIndex backtick_runs_;
  RunIndex dollar_runs_;
  // The first position from which no closer of each kind of HTML construct exists.
  std::array<std::uint32_t, 4> no_html_closer_from_{};

  // Growing parses.
  Checkpoint checkpoint_;
  bool has_checkpoint_ = false;
  std::uint32_t parsed_length_ = 0;
  std::size_t kept_events_ = 0;
  std::uint32_t checkpoint_source_ = 0;

  // The events, and the text run being gathered.
  std::vector<Event> events_;
  std::vector<Event>* out_ = &events_;
  bool pending_text_ = false;
  std::uint32_t pending_start_ = 0;
  std::uint32_t pending_end_ = 0;
};

}  // namespace xmarkdown::detail
