#pragma once

// A parsed HTML page, read the way a browser reads it: any bytes make a
// document (a plain text or a JSON body gives a document without markup), and
// the walks below visit its nodes in document order.
//
//   const auto document = Document::parse(body);
//   for (const Node link : elements_with_class(document.root(), "result__a")) {
//     if (const auto href = link.attribute("href")) ...
//   }
//
// Rules:
// - Parsing never fails: the parser repairs whatever it is given into a
//   document, as the HTML standard prescribes (implied html, head and body
//   elements, unclosed elements closed). The parse errors it notes on the
//   way, one for nearly every fragment, are not kept.
// - A Node is a view into its Document: it is valid while the Document lives.
// - Tag and attribute names are lower-case; attribute values and texts are
//   UTF-8 with character references already decoded.
// - Class names match exactly (case matters), one class among the
//   white-space-separated names of the "class" attribute.
// - The parser's time grows with the square of the element nesting depth,
//   and documents nested hundreds of thousands of levels deep can crash it:
//   pages of ordinary shape are fine, but cut what comes from outside with
//   bounded_page (bound.h) before handing it over.
//
// A Document is move-only and may move between threads; its nodes are read
// by one thread at a time.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xstd/function_ref.h"

struct GumboInternalNode;
struct GumboInternalOutput;

namespace xhtml {

class Node {
 public:
  enum class Kind {
    Document,
    Element,
    // Text, white space alone and CDATA sections.
    Text,
    Comment,
  };

  Kind kind() const;
  bool is_element() const { return kind() == Kind::Element; }

  // An element's tag name in lower case ("a", "div", or an unknown tag as
  // written); empty for other nodes.
  std::string tag_name() const;
  // The value of an element's attribute `name` (lower case); none when the
  // element has no such attribute, and for other nodes.
  std::optional<std::string_view> attribute(std::string_view name) const;
  // Whether an element's "class" attribute names `name`.
  bool has_class(std::string_view name) const;
  // The text of a Text or Comment node; empty for other nodes.
  std::string_view text() const;

  // The child nodes, in document order; an element's template contents
  // included.
  std::vector<Node> children() const;

  friend bool operator==(const Node&, const Node&) = default;

 private:
  friend class Document;
  explicit Node(const GumboInternalNode* node) : node_(node) {}

  const GumboInternalNode* node_;
};

class Document {
 public:
  static Document parse(std::string_view html);

  Document(Document&&) noexcept = default;
  Document& operator=(Document&&) noexcept = default;
  ~Document();

  // The document node, parent of the root element.
  Node root() const;

 private:
  struct Destroy {
    void operator()(GumboInternalOutput* output) const;
  };
  explicit Document(std::unique_ptr<GumboInternalOutput, Destroy> output) : output_(std::move(output)) {}

  std::unique_ptr<GumboInternalOutput, Destroy> output_;
};

// Calls `visit` with `from` and every node below it in document order, each
// node before its children. Deep documents do not deepen the call stack.
void walk(Node from, xstd::FunctionRef<void(Node)> visit);

// `text` read as the text of a page's title: character references (named
// and numeric) decoded, everything else, markup included, as it stands. Text
// that holds "</title" is read up to there.
std::string decode_title_text(std::string_view text);

// The elements at or below `from` whose class list names `name`, in document
// order: what the selector ".name" selects.
std::vector<Node> elements_with_class(Node from, std::string_view name);

}  // namespace xhtml
