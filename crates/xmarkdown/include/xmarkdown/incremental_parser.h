#pragma once

// IncrementalParser: the parse of a text that grows at its end, as a
// streamed reply does. After every append its events are exactly those of
// parse(text()) (parser.h), split in two:
//
//   final events      a prefix that no later append changes: a consumer
//                     converts them once and keeps what it made;
//   tentative events  the rest, which the next append may replace.
//
//   xmarkdown::IncrementalParser parser(xmarkdown::Options::all());
//   for (std::string_view chunk : reply) {
//     parser.append(chunk);
//     keep(parser.final_events().subspan(converted));  // new final events
//     converted = parser.final_events().size();
//     show(parser.tentative_events());                   // the rest, again
//   }
//
// An event is final once nothing appended can change it: it belongs to
// blocks that later lines cannot reopen or extend (a paragraph ended by a
// blank line, a closed code fence, a list followed by other text), and
// every reference label it looked up has met its definition. The start of a
// block still open at the end is not final (its range still grows), nor is
// anything after it; neither is a block with a label still undefined, since
// a definition may yet follow ("[a]" becomes a link when "[a]: /u"
// arrives), nor anything after it. (Footnote references need no
// definition, so they never wait.)
//
// Cost. The parser keeps the state of its block structure at the start of
// the last incomplete line and the inline state of the open paragraph at
// its last settled position; an append reads the new text from there, then
// rebuilds only the events of blocks still open at the end (the events the
// open paragraph's parse kept stay where they are). What reaches back is
// read again from the first block it changes: a definition that resolves
// an earlier label, a list that a blank line between items makes loose
// (the paragraphs of an open list are written as its looseness now is).
//
// Events borrow from text() (cow_str.h); an append may move the text, and
// the parser then moves its events' views along with it: spans and events
// taken before an append are not to be used after it.

#include <memory>
#include <span>
#include <string_view>

#include "xmarkdown/event.h"
#include "xmarkdown/options.h"

namespace xmarkdown {

namespace detail {
class IncrementalState;
}

class IncrementalParser {
 public:
  explicit IncrementalParser(Options options = {});
  IncrementalParser(IncrementalParser&&) noexcept;
  IncrementalParser& operator=(IncrementalParser&&) noexcept;
  ~IncrementalParser();

  // Adds `chunk` at the end of the text and brings the events up to date.
  void append(std::string_view chunk);

  // The text so far.
  std::string_view text() const;

  // Every event of the text so far: the final ones, then the tentative ones.
  std::span<const Event> events() const;
  std::span<const Event> final_events() const;
  std::span<const Event> tentative_events() const;
  // How many events from the start the last append left as they were, the
  // ranges of block starts aside (a block still open grows, and its start's
  // range with it). The final events are among them; so, most of the time,
  // are the tentative events before the open paragraph's last settled
  // place, and a consumer that redoes only the rest keeps an append's cost
  // to the new text.
  std::size_t unchanged_events() const;

 private:
  std::unique_ptr<detail::IncrementalState> state_;
};

}  // namespace xmarkdown
