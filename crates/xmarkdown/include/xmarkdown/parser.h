#pragma once

// Parser: the pull parser. It reads a whole Markdown text at once and hands
// out its events one by one (event.h):
//
//   xmarkdown::Parser parser(text, xmarkdown::Options::all());
//   while (const xmarkdown::Event* event = parser.next()) use(*event);
//
// The block structure of the whole text is read when the parser is made
// (link reference definitions may follow the links that use them); the
// inline content of each block is read when the events reach it. Events
// borrow from `text` (cow_str.h): keep it alive and unchanged while they are
// used. The event next() points at stays valid until the next call.
//
// No input is refused. Neither the parser nor its events recurse per level,
// and no input takes the parser more than linear time in its length,
// nesting and runs of delimiters included. Block quotes, list items,
// footnote definitions and definition lists nest at most kMaxContainerDepth
// deep: past that, a marker that would open one more reads as text of the
// block it is in ("> > > a" as deep as that goes is a paragraph of "> a"),
// so what a text nests never costs more than its text.

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "xmarkdown/event.h"
#include "xmarkdown/options.h"

namespace xmarkdown {

// The most containers open at once (the document aside; a list and its item
// are two). Texts of ordinary shape nest a handful.
inline constexpr std::size_t kMaxContainerDepth = 32;

namespace detail {
class PullState;
}

class Parser {
 public:
  explicit Parser(std::string_view text, Options options = {});
  Parser(Parser&&) noexcept;
  Parser& operator=(Parser&&) noexcept;
  ~Parser();

  // The next event, or null after the last.
  const Event* next();

 private:
  std::unique_ptr<detail::PullState> state_;
};

// Every event of `text`, in order.
std::vector<Event> parse(std::string_view text, Options options = {});

}  // namespace xmarkdown
