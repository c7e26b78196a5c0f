/*
 * Parses context predicates such as "Workspace > Editor && !menu" into a tree and evaluates that
 * tree against a stack of key contexts. Parser climbs operator precedence and builds nodes through
 * the new_ functions, two of which reject operands that are not plain names. Evaluation recurses
 * with two spans: the part of the stack being tested, whose last element is the nearest context,
 * and the enclosing path that negation searches. Nodes own their children through pointers to
 * const, so comparisons have to follow those pointers.
 */
#include "zuda/keymap/key_binding_context_predicate.h"

#include <array>

#include "detail/text.h"
#include "xstd/overloaded.h"

namespace zuda::keymap {
namespace {

using Predicate = KeyBindingContextPredicate;

Predicate::Boxed box(Predicate predicate) { return std::make_unique<const Predicate>(std::move(predicate)); }

enum class Operator { Child, And, Or, Equal, NotEqual };

// A higher precedence binds tighter: "a || b && c" groups as a || (b && c), and Child is the
// loosest.
struct OperatorSpelling {
  std::string_view text;
  int precedence;
  Operator op;
};

// In the order they are tried at each step.
constexpr std::array<OperatorSpelling, 5> kOperators{{
    {">", 1, Operator::Child},
    {"&&", 3, Operator::And},
    {"||", 2, Operator::Or},
    {"==", 4, Operator::Equal},
    {"!=", 4, Operator::NotEqual},
}};
// Above each operator's precedence, so "!" takes a single operand: "!a && b" means (!a) && b.
constexpr int kNotOperandPrecedence = 5;

// Angle brackets, quotes and tildes belong to a name once it has begun: "a>b" is one identifier,
// while "a > b" is a Child relation.
bool continues_identifier(char32_t c) {
  switch (c) {
    case U'"': case U'-': case U'<': case U'>': case U'_': case U'~':
      return true;
    default:
      return detail::is_alphanumeric(c);
  }
}

// rest_ holds the unparsed text and begins at a non-space character between steps. Each step that
// consumes text restores this, so the prefix tests need not skip white space.
class Parser {
 public:
  explicit Parser(std::string_view source) : rest_(detail::skip_white_space(source)) {}

  xstd::Result<Predicate> parse_all() {
    Predicate predicate = XTRY(parse_expression(0));
    // Text left after a complete expression is an error: "a b" stops at "b".
    if (!rest_.empty()) return unexpected_character();
    return predicate;
  }

 private:
  xstd::Result<Predicate> parse_expression(int min_precedence) {
    Predicate operand = XTRY(parse_operand());
    while (const OperatorSpelling* spelling = next_operator(min_precedence)) {
      advance(spelling->text.size());
      // The added one makes equal operators group to the left: in "a > b > c" the right side stops
      // after b, giving (a > b) > c.
      Predicate right = XTRY(parse_expression(spelling->precedence + 1));
      operand = XTRY(combine(spelling->op, std::move(operand), std::move(right)));
    }
    return operand;
  }

  xstd::Result<Predicate> parse_operand() {
    if (rest_.empty()) return xstd::fail("unexpected end");
    const char32_t first = detail::first_char(rest_);
    switch (first) {
      case U'!': {
        advance(1);
        // Since "!a" is complete before an operator is looked at, "!a == b" hands a Not node to
        // new_eq, which rejects it.
        Predicate inner = XTRY(parse_expression(kNotOperandPrecedence));
        return Predicate(Predicate::Not{box(std::move(inner))});
      }
      case U'(': {
        advance(1);
        // Precedence restarts at 0 inside parentheses and the closing one matches no operator,
        // which ends the inner loop. No node records the grouping.
        Predicate inner = XTRY(parse_expression(0));
        if (!rest_.starts_with(')')) return xstd::fail("expected a ')'");
        advance(1);
        return inner;
      }
      case U'"': case U'<': case U'>': case U'~': {
        // Where an operand is expected, these characters stand alone as one-character identifiers,
        // so ">" is an operator only after an operand.
        Predicate identifier(Predicate::Identifier{xstd::SharedString(rest_.substr(0, 1))});
        advance(1);
        return identifier;
      }
      default:
        break;
    }
    if (!detail::is_identifier_char(first)) return unexpected_character();
    const std::string_view name = detail::take_while(rest_, continues_identifier);
    rest_ = detail::skip_white_space(rest_);
    return Predicate(Predicate::Identifier{xstd::SharedString(name)});
  }

  // Returns null at the end of input, at a closing parenthesis or when the operator binds too
  // loosely; in the last case an outer call picks it up. The pointer refers to the static table.
  const OperatorSpelling* next_operator(int min_precedence) const {
    for (const OperatorSpelling& spelling : kOperators)
      if (min_precedence <= spelling.precedence && rest_.starts_with(spelling.text)) return &spelling;
    return nullptr;
  }

  static xstd::Result<Predicate> combine(Operator op, Predicate left, Predicate right) {
    switch (op) {
      case Operator::Child: return Predicate::new_child(std::move(left), std::move(right));
      case Operator::And: return Predicate::new_and(std::move(left), std::move(right));
      case Operator::Or: return Predicate::new_or(std::move(left), std::move(right));
      case Operator::Equal: return Predicate::new_eq(std::move(left), std::move(right));
      case Operator::NotEqual: return Predicate::new_neq(std::move(left), std::move(right));
    }
    // Reached only by a value outside the five enumerators, each of which returns above.
    return xstd::fail("unknown operator");
  }

  // Consumes `bytes` and the white space after them.
  void advance(std::size_t bytes) { rest_ = detail::skip_white_space(rest_.substr(bytes)); }

  // Reads the first character, so rest_ must not be empty; both callers check that beforehand.
  std::unexpected<xstd::Error> unexpected_character() const {
    return xstd::fail("unexpected character '{}'", detail::debug_char(detail::first_char(rest_)));
  }

  std::string_view rest_;
};

const xstd::SharedString* identifier_name(const Predicate& predicate) {
  const auto* identifier = std::get_if<Predicate::Identifier>(&predicate.node());
  return identifier ? &identifier->name : nullptr;
}

// An entry stored without a value equals no value, not even an empty one.
bool has_value(const KeyContext& context, std::string_view key, std::string_view value) {
  const ContextEntry* entry = context.entry(key);
  return entry != nullptr && entry->value && *entry->value == value;
}

}  // namespace

xstd::Result<Predicate> Predicate::parse(std::string_view source) { return Parser(source).parse_all(); }

Predicate Predicate::new_child(Predicate parent, Predicate child) {
  return Predicate(Child{box(std::move(parent)), box(std::move(child))});
}

Predicate Predicate::new_and(Predicate left, Predicate right) {
  return Predicate(And{box(std::move(left)), box(std::move(right))});
}

Predicate Predicate::new_or(Predicate left, Predicate right) {
  return Predicate(Or{box(std::move(left)), box(std::move(right))});
}

xstd::Result<Predicate> Predicate::new_eq(Predicate left, Predicate right) {
  const xstd::SharedString* key = identifier_name(left);
  const xstd::SharedString* value = identifier_name(right);
  // Only bare names can be compared, so "a == b == c" fails because its left side is already an
  // Equal node.
  if (key == nullptr || value == nullptr) return xstd::fail("operands of == must be identifiers");
  return Predicate(Equal{*key, *value});
}

xstd::Result<Predicate> Predicate::new_neq(Predicate left, Predicate right) {
  const xstd::SharedString* key = identifier_name(left);
  const xstd::SharedString* value = identifier_name(right);
  if (key == nullptr || value == nullptr) return xstd::fail("operands of != must be identifiers");
  return Predicate(NotEqual{*key, *value});
}

// contexts is the prefix under test and enclosing the path that Not searches, which may reach
// deeper than contexts.
bool Predicate::eval_inner(std::span<const KeyContext> contexts, std::span<const KeyContext> enclosing) const {
  // An empty stack satisfies nothing, negations included; it also protects the back() call that
  // follows.
  if (contexts.empty()) return false;
  const KeyContext& nearest = contexts.back();
  return std::visit(
      xstd::Overloaded{
          [&](const Identifier& identifier) { return nearest.contains(identifier.name); },
          [&](const Equal& equal) { return has_value(nearest, equal.key, equal.value); },
          [&](const NotEqual& not_equal) { return !has_value(nearest, not_equal.key, not_equal.value); },
          [&](const And& both) {
            return both.left->eval_inner(contexts, enclosing) && both.right->eval_inner(contexts, enclosing);
          },
          [&](const Or& either) {
            return either.left->eval_inner(contexts, enclosing) || either.right->eval_inner(contexts, enclosing);
          },
          [&](const Not& negation) {
            // Holds when the inner predicate holds nowhere on the enclosing path.
            for (std::size_t n = 1; n <= enclosing.size(); ++n)
              if (negation.inner->eval_inner(enclosing.first(n), enclosing)) return false;
            // With a path of Workspace then Editor, "!Editor" fails even when only the Workspace
            // prefix is under test.
            return true;
          },
          [&](const Child& relation) {
            // The shortest proper prefix where the parent holds; the child
            // must then hold below it.
            for (std::size_t k = 1; k < contexts.size(); ++k) {
              if (relation.parent->eval_inner(contexts.first(k), enclosing)) {
                const auto below = contexts.subspan(k);
                // The first parent match decides; later ones are not tried. For Workspace, Pane,
                // Editor and "Workspace > Editor", k is 1 and the child is tested on Pane, Editor,
                // whose nearest context is Editor. Passing below twice limits negation in the
                // child to contexts under the parent.
                return relation.child->eval_inner(below, below);
              }
            }
            return false;
          },
      },
      node_);
}

// Compares structure without evaluating contexts. "Editor" covers "Workspace > Editor && vim": the
// Child rule keeps the right side and the And rule finds Editor there. False means only that no
// rule applied.
bool Predicate::is_superset(const Predicate& other) const {
  if (*this == other) return true;
  if (const auto* either = std::get_if<Or>(&node_))
    return either->left->is_superset(other) || either->right->is_superset(other);
  if (const auto* relation = std::get_if<Child>(&other.node_)) return is_superset(*relation->child);
  if (const auto* both = std::get_if<And>(&other.node_))
    return is_superset(*both->left) || is_superset(*both->right);
  return false;
}

// Deep and order-sensitive: "a && b" differs from "b && a".
bool operator==(const Predicate& a, const Predicate& b) {
  // Equal indices are what let each std::get on b succeed below.
  if (a.node_.index() != b.node_.index()) return false;
  return std::visit(
      xstd::Overloaded{
          [&](const Predicate::Identifier& x) { return x.name == std::get<Predicate::Identifier>(b.node_).name; },
          [&](const Predicate::Equal& x) {
            const auto& y = std::get<Predicate::Equal>(b.node_);
            return x.key == y.key && x.value == y.value;
          },
          [&](const Predicate::NotEqual& x) {
            const auto& y = std::get<Predicate::NotEqual>(b.node_);
            return x.key == y.key && x.value == y.value;
          },
          [&](const Predicate::Child& x) {
            const auto& y = std::get<Predicate::Child>(b.node_);
            return *x.parent == *y.parent && *x.child == *y.child;
          },
          [&](const Predicate::Not& x) { return *x.inner == *std::get<Predicate::Not>(b.node_).inner; },
          [&](const Predicate::And& x) {
            const auto& y = std::get<Predicate::And>(b.node_);
            return *x.left == *y.left && *x.right == *y.right;
          },
          [&](const Predicate::Or& x) {
            const auto& y = std::get<Predicate::Or>(b.node_);
            return *x.left == *y.left && *x.right == *y.right;
          },
      },
      a.node_);
}

}  // namespace zuda::keymap
