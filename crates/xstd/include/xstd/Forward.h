#pragma once

// Forward declarations of xstd's types, for headers that only name them.
// Result<T> is an alias of std::expected and comes with xstd/error.h.

namespace xstd {

class Error;         // a failure: its message and the chain of context around it
class SharedString;  // the interface's immutable texts: labels, ids, names
class SharedUri;     // the text of a URI, shared like a SharedString
class Uri;           // a checked absolute or origin-relative URI
class TypeId;        // run-time identity of a type, with its readable name
struct Range;        // a half-open range of text indices

template <typename T>
class Badge;  // a passkey: a call only T can make

template <typename T>
class NoDestroy;  // a process-wide value that is never destroyed

namespace json {
class Document;  // a parsed JSON text, strictly read
class Node;      // one value inside a Document
class Writer;    // writes compact JSON text
}  // namespace json

}  // namespace xstd
