#pragma once

// A parsed JSON text, kept exactly as it was written: object members in their
// order and with their duplicates, integers apart from other numbers, and the
// place of every value in the text. Typed readers (xstd/json/codec.h) work on
// it, so they can find a tag anywhere among the keys, reject a key met twice,
// try several readings of the same value, and say where a fault lies.
//
//   auto document = XTRY(Document::parse(text));
//   for (auto [key, value] : document.root().members()) ...
//
// The text must be one JSON value with nothing but white space after it, and
// nest at most 128 levels deep. A Document owns its nodes and strings; a Node
// is a cheap view into it and must not outlive it.
//
// Numbers keep the kind the text gave them: a negative integer is an Integer
// (signed 64-bit), a non-negative one an Unsigned (unsigned 64-bit), and
// anything with a fraction or an exponent, or beyond 64 bits, a Float.

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "xstd/error.h"

namespace xstd::json {

enum class Kind : std::uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };

class Document;

namespace detail {

// One value of the document, in pre-order: a container is followed by its
// elements, an object by key and value nodes in turn.
struct NodeData {
  Kind kind = Kind::Null;
  std::uint32_t end = 0;   // text offset just past the value
  std::uint32_t next = 0;  // index of the first node after this value and its children
  std::uint32_t size = 0;  // elements, members, or string bytes
  union {
    bool boolean;
    std::int64_t integer;
    std::uint64_t unsigned_integer;
    double number;
    std::uint32_t string_at;  // offset in the document's string pool
    std::uint32_t begin;      // containers: text offset just past the opening bracket
  };
};

}  // namespace detail

class Node;

struct Member {
  Node key() const;
  Node value() const;
  std::string_view name() const;

  const Document* document;
  std::uint32_t key_index;
};

class Node {
 public:
  Node(const Document* document, std::uint32_t index) : document_(document), index_(index) {}

  Kind kind() const { return data().kind; }
  bool is_null() const { return kind() == Kind::Null; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  bool boolean() const { return data().boolean; }
  std::int64_t integer() const { return data().integer; }
  std::uint64_t unsigned_integer() const { return data().unsigned_integer; }
  // Any number as a double.
  double number() const;
  std::string_view string() const;

  // Elements of an array or members of an object.
  std::size_t size() const { return data().size; }

  // Forward ranges over the children of a container: an array's elements as
  // nodes, an object's members as key and value.
  template <typename Child>
  class Children;
  using Elements = Children<Node>;
  using Members = Children<Member>;
  Elements elements() const;
  Members members() const;

  // Errors placed at this value: the cause followed by " at line L column C".
  // A container's place is its opening bracket, a scalar's its last character.
  Error error(std::string_view cause) const;
  // Placed after the value's last character (a missing member is noticed there).
  Error error_at_end(std::string_view cause) const;
  // "invalid type: integer `5`, expected a string at line 1 column 7"
  Error invalid_type(std::string_view expected) const;
  // "invalid value: integer `256`, expected u8 at line 1 column 9"
  Error invalid_value(std::string_view expected) const;
  // What this value is, as the messages above show it: "null", "boolean `true`",
  // "integer `5`", "floating point `4.0`", "string \"x\"", "sequence" or "map".
  std::string describe() const;

  const Document& document() const { return *document_; }
  std::uint32_t index() const { return index_; }

 private:
  const detail::NodeData& data() const;

  const Document* document_;
  std::uint32_t index_;
};

// The children from node `first` up to node `end`. A child is a node, or for a
// member its key's node; how far a step goes differs between the two (see
// the definitions of operator++ below).
template <typename Child>
class Node::Children {
 public:
  class iterator {
   public:
    using value_type = Child;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const Document* document, std::uint32_t index) : document_(document), index_(index) {}
    Child operator*() const { return Child{document_, index_}; }
    iterator& operator++();
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.index_ == b.index_; }

   private:
    const Document* document_ = nullptr;
    std::uint32_t index_ = 0;
  };

  Children(const Document* document, std::uint32_t first, std::uint32_t end)
      : document_(document), first_(first), end_(end) {}
  iterator begin() const { return {document_, first_}; }
  iterator end() const { return {document_, end_}; }

 private:
  const Document* document_;
  std::uint32_t first_;
  std::uint32_t end_;
};

class Document {
 public:
  // Fails with the parser's message: "EOF while parsing a value at line 1 column 0",
  // "trailing characters at line 1 column 12", "recursion limit exceeded at …", …
  static Result<Document> parse(std::string_view text);

  Document(Document&&) = default;
  Document& operator=(Document&&) = default;

  Node root() const { return Node(this, 0); }

  // The 1-based line and column of a text offset, as error messages show them.
  struct Position {
    std::size_t line;
    std::size_t column;
  };
  Position position(std::uint32_t offset) const;
  // The cause followed by " at line L column C" of a text offset.
  Error error_at(std::string_view cause, std::uint32_t offset) const;

 private:
  friend class Node;
  friend struct Member;
  friend class DocumentBuilder;
  Document() = default;

  std::vector<detail::NodeData> nodes_;
  std::string strings_;
  std::vector<std::uint32_t> line_starts_;  // offsets of the lines after the first
};

// ----------------------------------------------------------------------------

inline const detail::NodeData& Node::data() const { return document_->nodes_[index_]; }

inline std::string_view Node::string() const {
  const auto& node = data();
  return std::string_view(document_->strings_).substr(node.string_at, node.size);
}

inline double Node::number() const {
  switch (kind()) {
    case Kind::Integer: return static_cast<double>(integer());
    case Kind::Unsigned: return static_cast<double>(unsigned_integer());
    default: return data().number;
  }
}

inline Node::Elements Node::elements() const { return Elements(document_, index_ + 1, data().next); }
inline Node::Members Node::members() const { return Members(document_, index_ + 1, data().next); }

// Past the element and its children.
template <>
inline Node::Elements::iterator& Node::Elements::iterator::operator++() {
  index_ = document_->nodes_[index_].next;
  return *this;
}

// Past the key (always a single node) and then past the value.
template <>
inline Node::Members::iterator& Node::Members::iterator::operator++() {
  index_ = document_->nodes_[index_ + 1].next;
  return *this;
}

inline Node Member::key() const { return Node(document, key_index); }
inline Node Member::value() const { return Node(document, key_index + 1); }
inline std::string_view Member::name() const { return key().string(); }

}  // namespace xstd::json
