/*
 * Re-points the views inside events when the source text moves to another address. The event form
 * finds the strings in an event's body, or in the tag of a start, and hands them to the CowStr
 * form, which changes the pointer.
 */
#include "source_move.h"

#include "xstd/overloaded.h"

namespace xmarkdown::detail {

void SourceMove::operator()(CowStr& text) const {
  // Keeps the offset into the text: a view 40 bytes after `from_` ends up 40 bytes after `to_`.
  // Strings with other storage are left alone.
  if (text.storage_ == CowStr::Storage::Source && text.data_ != nullptr) text.data_ = to_ + (text.data_ - from_);
}

void SourceMove::operator()(Event& event) const {
  auto& move = *this;
  // Types without a case fall into the empty `auto&` ones, so a new type holding a CowStr compiles
  // without a case here but keeps its old pointer.
  std::visit(xstd::Overloaded{
                 [&](Start& start) {
                   std::visit(xstd::Overloaded{
                                  [&](CodeBlock& c) { move(c.info); },
                                  [&](FootnoteDefinition& f) { move(f.label); },
                                  [&](Link& l) {
                                    move(l.destination);
                                    move(l.title);
                                    move(l.id);
                                  },
                                  [&](Image& l) {
                                    move(l.destination);
                                    move(l.title);
                                    move(l.id);
                                  },
                                  [](auto&) {},
                              },
                              start.tag);
                 },
                 [&](Text& t) { move(t.text); },
                 [&](Code& c) { move(c.text); },
                 [&](InlineMath& m) { move(m.text); },
                 [&](DisplayMath& m) { move(m.text); },
                 [&](Html& h) { move(h.text); },
                 [&](InlineHtml& h) { move(h.text); },
                 [&](FootnoteReference& f) { move(f.label); },
                 [](auto&) {},
             },
             event.body);
}

}  // namespace xmarkdown::detail
