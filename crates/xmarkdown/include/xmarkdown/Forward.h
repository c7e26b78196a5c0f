#pragma once

// Forward declarations of xmarkdown's types, for headers that only name them.

namespace xmarkdown {

struct Options;            // which extensions a parse understands
class CowStr;              // a text of an event: a view into the source, or its own bytes
struct Event;              // one step of a parse: a start, an end, text, a break…
class Parser;              // the pull parser over one whole text
class IncrementalParser;   // a parse that follows a growing text, append by append
struct FoundLink;          // a bare URL or e-mail address found in plain text

}  // namespace xmarkdown
