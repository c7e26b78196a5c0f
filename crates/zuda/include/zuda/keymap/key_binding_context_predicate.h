#pragma once

// The predicate that limits a key binding to parts of the interface, written
// as a small expression over key contexts:
//
//   TextInput              the nearest context has the name TextInput
//   mode == full           … has mode = full;  mode != full: it does not
//   !Modal                 no context on the whole path has Modal
//   Workspace > Editor     Workspace on a path prefix, Editor below it
//   a || b && c            or, and; parentheses group
//
// Loosest to tightest: ">" (1), "||" (2), "&&" (3), "==" "!=" (4), prefix "!"
// (5); binary operators group to the left. A ">" directly after a name belongs
// to the name ("a>b" is one identifier), so the child operator needs white
// space or a parenthesis before it.
//
// Predicates are immutable once built; bindings share them.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/keymap/key_context.h"

namespace zuda::keymap {

class KeyBindingContextPredicate {
 public:
  using Boxed = std::unique_ptr<const KeyBindingContextPredicate>;

  struct Identifier {
    xstd::SharedString name;
  };
  struct Equal {
    xstd::SharedString key;
    xstd::SharedString value;
  };
  struct NotEqual {
    xstd::SharedString key;
    xstd::SharedString value;
  };
  struct Child {
    Boxed parent;
    Boxed child;
  };
  struct Not {
    Boxed inner;
  };
  struct And {
    Boxed left;
    Boxed right;
  };
  struct Or {
    Boxed left;
    Boxed right;
  };
  using Node = std::variant<Identifier, Equal, NotEqual, Child, Not, And, Or>;

  explicit KeyBindingContextPredicate(Node node) : node_(std::move(node)) {}

  // Fails with "unexpected end", "expected a ')'", "operands of == must be
  // identifiers", "operands of != must be identifiers" or "unexpected
  // character 'c'".
  static xstd::Result<KeyBindingContextPredicate> parse(std::string_view source);

  static KeyBindingContextPredicate new_child(KeyBindingContextPredicate parent, KeyBindingContextPredicate child);
  static KeyBindingContextPredicate new_and(KeyBindingContextPredicate left, KeyBindingContextPredicate right);
  static KeyBindingContextPredicate new_or(KeyBindingContextPredicate left, KeyBindingContextPredicate right);
  // Both operands must be identifiers.
  static xstd::Result<KeyBindingContextPredicate> new_eq(KeyBindingContextPredicate left,
                                                         KeyBindingContextPredicate right);
  static xstd::Result<KeyBindingContextPredicate> new_neq(KeyBindingContextPredicate left,
                                                          KeyBindingContextPredicate right);

  // Evaluates against `contexts` (root first; the last one is nearest the
  // focus) within the whole `enclosing` stack, which `!` consults. False
  // whenever `contexts` is empty.
  bool eval_inner(std::span<const KeyContext> contexts, std::span<const KeyContext> enclosing) const;

  // Whether this predicate holds wherever `other` does, as far as structure shows.
  bool is_superset(const KeyBindingContextPredicate& other) const;

  const Node& node() const { return node_; }

  friend bool operator==(const KeyBindingContextPredicate& a, const KeyBindingContextPredicate& b);

 private:
  Node node_;
};

}  // namespace zuda::keymap
