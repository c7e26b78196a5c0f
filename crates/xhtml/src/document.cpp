/*
 * Gives read access to a Gumbo parse tree. Document::parse builds the tree and the Document owns
 * it, while a Node is only a pointer into it, so nodes and the views returned by attribute and
 * text are valid only while their Document lives. walk visits a subtree through Node::children,
 * and elements_with_class and decode_title_text are built on walk.
 */
#include "xhtml/document.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <ranges>

#include "xlog/fatal.h"

namespace xhtml {

namespace {

// Gumbo keeps node data in a union, so the type decides which member may be read. Null means a
// node without a child list, such as text or a comment.
const GumboVector* children_of(const GumboNode* node) {
  switch (node->type) {
    case GUMBO_NODE_DOCUMENT: return &node->v.document.children;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: return &node->v.element.children;
    default: return nullptr;
  }
}

bool is_element_node(const GumboNode* node) { return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE; }

bool is_html_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

}  // namespace

Node::Kind Node::kind() const {
  switch (node_->type) {
    case GUMBO_NODE_DOCUMENT: return Kind::Document;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE: return Kind::Element;
    case GUMBO_NODE_COMMENT: return Kind::Comment;
    default: return Kind::Text;
  }
}

std::string Node::tag_name() const {
  if (!is_element_node(node_)) return {};
  const GumboElement& element = node_->v.element;
  if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
  // A tag unknown to Gumbo has only its source text, which is trimmed to the name, say "My-Tag",
  // and lower-cased below. That text lies in the buffer given to parse, which must still be alive
  // here.
  GumboStringPiece written = element.original_tag;
  gumbo_tag_from_original_text(&written);
  std::string name(written.data, written.length);
  std::ranges::transform(name, name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

std::optional<std::string_view> Node::attribute(std::string_view name) const {
  if (!is_element_node(node_)) return std::nullopt;
  const GumboVector& attributes = node_->v.element.attributes;
  for (unsigned i = 0; i < attributes.length; ++i) {
    const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
    // The match is exact and Gumbo lower-cases HTML attribute names, so look up "href", not
    // "HREF".
    if (attribute->name == name) return std::string_view(attribute->value);
  }
  return std::nullopt;
}

bool Node::has_class(std::string_view name) const {
  // Trailing space leaves an empty last token: in "a " the loop reaches at = end = 2, and an empty
  // name would match there.
  if (name.empty()) return false;
  const auto classes = attribute("class");
  if (!classes) return false;
  for (std::size_t at = 0; at < classes->size();) {
    while (at < classes->size() && is_html_space((*classes)[at])) ++at;
    std::size_t end = at;
    while (end < classes->size() && !is_html_space((*classes)[end])) ++end;
    if (classes->substr(at, end - at) == name) return true;
    at = end;
  }
  return false;
}

std::string_view Node::text() const {
  switch (node_->type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_COMMENT: return node_->v.text.text;
    default: return {};
  }
}

std::vector<Node> Node::children() const {
  std::vector<Node> nodes;
  if (const GumboVector* children = children_of(node_)) {
    nodes.reserve(children->length);
    for (unsigned i = 0; i < children->length; ++i) nodes.push_back(Node(static_cast<const GumboNode*>(children->data[i])));
  }
  return nodes;
}

Document Document::parse(std::string_view html) {
  GumboOptions options = kGumboDefaultOptions;
  // Parse errors are of no use here; a broken page would only fill memory with them.
  options.max_errors = 0;
  GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
  // The parser repairs any input into a document; it only comes back empty
  // handed when its allocations failed.
  if (output == nullptr) xlog::fatal("the HTML parser built no document");
  return Document(std::unique_ptr<GumboInternalOutput, Destroy>(output));
}

Document::~Document() = default;

// parse changes only max_errors in its copy of the default options, so the defaults free with the
// same allocator.
void Document::Destroy::operator()(GumboInternalOutput* output) const {
  gumbo_destroy_output(&kGumboDefaultOptions, output);
}

Node Document::root() const { return Node(output_->document); }

// The explicit stack keeps deep trees off the call stack. Children are pushed in reverse, so the
// first is popped next and its whole subtree is visited before its sibling.
void walk(Node from, xstd::FunctionRef<void(Node)> visit) {
  std::vector<Node> pending{from};
  while (!pending.empty()) {
    const Node node = pending.back();
    pending.pop_back();
    visit(node);
    const auto children = node.children();
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
}

// Inside a title the parser decodes character references but keeps tags as text, so "Q&amp;A"
// gives "Q&A". The page's end closes the title; a title end tag within the text closes it earlier,
// and what follows is left out.
std::string decode_title_text(std::string_view text) {
  std::string page = "<title>";
  page += text;
  const auto document = Document::parse(page);
  std::optional<Node> title;
  walk(document.root(), [&](Node node) {
    if (!title && node.tag_name() == "title") title = node;
  });
  std::string decoded;
  if (title) {
    for (const Node child : title->children()) decoded += child.text();
  }
  return decoded;
}

std::vector<Node> elements_with_class(Node from, std::string_view name) {
  std::vector<Node> found;
  walk(from, [&](Node node) {
    if (node.has_class(name)) found.push_back(node);
  });
  return found;
}

}  // namespace xhtml
