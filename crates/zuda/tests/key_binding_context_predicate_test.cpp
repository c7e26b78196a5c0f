/*
 * Checks how context predicates are parsed, evaluated and compared. Parsing is tested by printing
 * the resulting tree with explicit parentheses, so precedence and associativity show up as text.
 * Evaluation takes two spans of contexts, the part being matched and the whole enclosing stack,
 * and the tests show which operators look at which. Most tests are tables in which a row pairs a
 * predicate's text with its expected outcome, and the text is streamed into failures to identify
 * the row.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "xstd/overloaded.h"
#include "zuda/keymap/key_binding_context_predicate.h"
#include "key_contexts.h"

namespace zuda::keymap {
namespace {

using Predicate = KeyBindingContextPredicate;

// The tree with every binary node parenthesised.
std::string describe(const Predicate& predicate) {
  // The visitor needs a handler for each node alternative, so adding a node type without one here
  // stops the build. Grouping parentheses in the source leave no node of their own, which is why
  // "a == (b)" prints as "(a == b)".
  return std::visit(
      xstd::Overloaded{
          [](const Predicate::Identifier& x) { return x.name.to_string(); },
          [](const Predicate::Equal& x) { return fmt::format("({} == {})", x.key, x.value); },
          [](const Predicate::NotEqual& x) { return fmt::format("({} != {})", x.key, x.value); },
          [](const Predicate::Child& x) { return "(" + describe(*x.parent) + " > " + describe(*x.child) + ")"; },
          [](const Predicate::Not& x) { return "!" + describe(*x.inner); },
          [](const Predicate::And& x) { return "(" + describe(*x.left) + " && " + describe(*x.right) + ")"; },
          [](const Predicate::Or& x) { return "(" + describe(*x.left) + " || " + describe(*x.right) + ")"; },
      },
      predicate.node());
}

// Records a failure without stopping, since the fatal ASSERT macros can't be used in a function
// that returns a value. The placeholder identifier lets the calling table go on to its next row.
Predicate parse(std::string_view text) {
  auto parsed = Predicate::parse(text);
  if (!parsed) ADD_FAILURE() << text << ": " << parsed.error().message();
  return parsed ? std::move(*parsed) : Predicate(Predicate::Identifier{"<failed>"});
}

using testing::stack;

// The child operator binds loosest, then ||, then &&: "a > b || c" groups as "(a > (b || c))".
// Chains of > or && group to the left. Operators need care with spacing, because > is also a legal
// identifier character: "a>b" is a single name, while "a > b" is a parent and child.
TEST(KeyBindingContextPredicate, GrammarAndPrecedence) {
  const struct {
    std::string_view text;
    std::string_view tree;
  } cases[] = {
      {"TextInput", "TextInput"},
      {"  ( TextInput )  ", "TextInput"},
      {"a > b > c", "((a > b) > c)"},
      {"a > b || c", "(a > (b || c))"},
      {"a || b && c", "(a || (b && c))"},
      {"a && b || c", "((a && b) || c)"},
      {"a && b && c", "((a && b) && c)"},
      {"!a && b", "(!a && b)"},
      {"!(a || b)", "!(a || b)"},
      {"!!a", "!!a"},
      {"mode == full", "(mode == full)"},
      {"mode != full && a", "((mode != full) && a)"},
      {"a == (b)", "(a == b)"},
      {"a>b", "a>b"},
      {"a<b~\"c", "a<b~\"c"},
      {"~", "~"},
      {"-x_1", "-x_1"},
      {"Über", "Über"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(parse(c.text)), c.tree) << c.text;
}

TEST(KeyBindingContextPredicate, ParseErrors) {
  const struct {
    std::string_view text;
    std::string_view message;
  } cases[] = {
      {"", "unexpected end"},
      {"a ==", "unexpected end"},
      {"!", "unexpected end"},
      {"(a", "expected a ')'"},
      {"a == !b", "operands of == must be identifiers"},
      {"a != (b && c)", "operands of != must be identifiers"},
      {"a b", "unexpected character ''b''"},
      {"a=b", "unexpected character ''=''"},
      {"a)", "unexpected character '')''"},
      {"a >= b", "unexpected character ''=''"},
      {"&& a", "unexpected character ''&''"},
      {"a \x01", "unexpected character ''\\u{1}''"},
      {"a '", "unexpected character ''\\'''"},
  };
  for (const auto& c : cases) {
    const auto parsed = Predicate::parse(c.text);
    // Must be fatal, because the next line reads the error, which exists only when parsing failed.
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().message(), c.message) << c.text;
  }
}

// A bare name is looked up in the innermost context, so TextInput fails on a stack that has it
// further out. Negation searches the whole stack instead, so "!TextInput" fails there too. A !=
// comparison holds when the key is absent or has no value. Parent and child need separate
// contexts: "Workspace > Editor" fails on the single context "Workspace Editor". An empty stack
// satisfies neither "Editor" nor "!x".
TEST(KeyBindingContextPredicate, EvaluatesAgainstTheContextStack) {
  const struct {
    std::string_view predicate;
    std::vector<KeyContext> stack;
    bool holds;
  } cases[] = {
      {"TextInput", stack({"Workspace", "TextInput"}), true},
      {"TextInput", stack({"TextInput", "Workspace"}), false},
      {"!TextInput", stack({"TextInput", "Other"}), false},
      {"!TextInput", stack({"Workspace", "Other"}), true},
      {"mode == full", stack({"Editor mode=full"}), true},
      {"mode == full", stack({"Editor mode=half"}), false},
      {"mode == full", stack({"Editor mode"}), false},
      {"mode != full", stack({"Editor"}), true},
      {"mode != full", stack({"Editor mode"}), true},
      {"mode != full", stack({"Editor mode=full"}), false},
      {"Workspace > Editor", stack({"Workspace", "Pane", "Editor"}), true},
      {"Pane > Editor", stack({"Workspace", "Pane", "Editor"}), true},
      {"Workspace > Editor", stack({"Editor"}), false},
      {"Workspace > Editor", stack({"Workspace Editor"}), false},
      // The shortest prefix where the parent holds decides; no longer one is tried.
      {"Workspace > Pane", stack({"Workspace", "Pane", "Editor"}), false},
      {"a || b && c", stack({"b"}), false},
      {"a || b && c", stack({"b c"}), true},
      {"a || b && c", stack({"a"}), true},
      {"!x", stack({}), false},
      {"Editor", stack({}), false},
  };
  // Passing the stack twice evaluates at full depth, where the part being matched and the
  // enclosing stack are the same.
  for (const auto& c : cases) EXPECT_EQ(parse(c.predicate).eval_inner(c.stack, c.stack), c.holds) << c.predicate;
}

// Both calls match against the prefix [Workspace] and differ only in the second argument. With the
// full stack, Modal is found beyond the prefix and the negation fails; with the prefix as the
// whole, it holds.
TEST(KeyBindingContextPredicate, NotLooksAtTheWholeEnclosingStack) {
  const auto contexts = stack({"Workspace", "Modal"});
  const Predicate not_modal = parse("!Modal");
  EXPECT_FALSE(not_modal.eval_inner(std::span(contexts).first(1), contexts));
  EXPECT_TRUE(not_modal.eval_inner(std::span(contexts).first(1), std::span(contexts).first(1)));
}

// Equality compares trees, not meaning, so swapping the operands of && makes a different
// predicate.
TEST(KeyBindingContextPredicate, StructuralEqualityAndSupersets) {
  EXPECT_EQ(parse("a && b"), Predicate::new_and(parse("a"), parse("b")));
  EXPECT_NE(parse("a && b"), parse("a || b"));
  EXPECT_NE(parse("a && b"), parse("b && a"));
  EXPECT_EQ(parse("x == y"), *Predicate::new_eq(parse("x"), parse("y")));
  EXPECT_NE(parse("x == y"), parse("x != y"));

  // One predicate is a superset of another when it holds wherever the other does. "a" covers "a &&
  // b" and "x > a", whose child is a, but not "a > x", where a is the parent, nor "a || b", which
  // can hold through b alone.
  const struct {
    std::string_view self;
    std::string_view other;
    bool superset;
  } cases[] = {
      {"a", "a", true},        {"a || b", "b", true},  {"a", "x > a", true}, {"a", "a && b", true},
      {"a", "b && a", true},   {"a", "b", false},      {"a && b", "a", false}, {"a", "a || b", false},
      {"a", "a > x", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse(c.self).is_superset(parse(c.other)), c.superset) << c.self << " of " << c.other;
}

}  // namespace
}  // namespace zuda::keymap
