#pragma once

// Forward declarations of xhtml's types, for headers that only name them.

namespace xhtml {

class Document;  // a parsed HTML page
class Node;      // one node of a Document: the document, an element, a text or a comment

}  // namespace xhtml
