#pragma once

// Markdown to markups (rich_text_markup.h): the only way a document is made.
//
//   auto markups = rich_text_markups_from_markdown("Hi *there*");
//
// The Markdown is read with every extension of the parser on (tables,
// footnotes, strikethrough, task lists, typographic punctuation, heading
// attributes, metadata blocks, math, alerts, definition lists); formulas are
// not shown. Bare URLs and e-mail addresses in plain text become links. HTML
// inside the Markdown gives images, boxes, embedded objects and audio
// players, styled by their classes; its text does not show. Any text,
// the empty one included, gives a list; nothing is refused.
//
// A streamed reply grows at its end; IncrementalConverter follows it so that
// each append costs what the new text and the still-open block at the end
// cost, not the whole reply:
//
//   IncrementalConverter converter;
//   for (std::string_view chunk : reply) {
//     converter.append(chunk);
//     show(converter.text(), converter.markups());
//   }
//
// After every append its markups are exactly those of
// rich_text_markups_from_markdown(text()). It keeps the parse of the text so
// far (xmarkdown::IncrementalParser) and the conversion's state before the
// first event that is not final, and before the first one the last append
// changed; an append goes on from the latter when the parser left the
// events before it as they were, else from the former. The open paragraph's
// last text run, which grows with every append, goes on from where its
// conversion stopped; so a long open paragraph or code block costs each
// append what the new text costs.
//
// Its markups are one shared list, handed out as it stands. An append
// writes into that list when the converter alone holds it, so a holder that
// lets go of it before the next append (as the kit's rich text does) costs
// no copy per piece; a list still held elsewhere keeps what it showed and
// the append writes into a copy. The converter and the holders of its list
// live on one thread.

#include <memory>
#include <string_view>
#include <vector>

#include "headless/rich_text/rich_text_markup.h"

namespace headless::rich_text {

std::vector<RichTextMarkup> rich_text_markups_from_markdown(std::string_view markdown);

namespace detail {
class IncrementalState;
}

class IncrementalConverter {
 public:
  IncrementalConverter();
  IncrementalConverter(IncrementalConverter&&) noexcept;
  IncrementalConverter& operator=(IncrementalConverter&&) noexcept;
  ~IncrementalConverter();

  // Adds `chunk` at the end of the text and brings the markups up to date.
  void append(std::string_view chunk);

  // The Markdown so far: the tag text of the markups.
  std::string_view text() const;
  SharedRichTextMarkups markups() const;

 private:
  std::unique_ptr<detail::IncrementalState> state_;
};

}  // namespace headless::rich_text
