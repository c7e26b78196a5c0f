#pragma once

// The rules every event stream of a text keeps (xmarkdown/event.h), checked:
//   - each range lies in the text, start before end, on character boundaries;
//   - each End closes the innermost open Start, with the same kind and range,
//     and none is left open;
//   - every event lies inside the range of each element open around it, and
//     the starts of all events but Ends never go backwards;
//   - a Text event reads its source as written, or stands alone for one
//     entity, one typographic replacement, one partly used tab or a NUL;
//   - inline code reads its content range with line endings (and the next
//     line's container prefix) turned to spaces, "\|" to "|" in table
//     cells; inline HTML and math read their source without those prefixes;
//   - breaks cover line endings, footnote references and task markers their
//     brackets.
// Returns one line per broken rule, naming the event.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xmarkdown/event.h"

namespace xmarkdown::testing {

std::vector<std::string> check_events(std::string_view text, std::span<const Event> events);

}  // namespace xmarkdown::testing
