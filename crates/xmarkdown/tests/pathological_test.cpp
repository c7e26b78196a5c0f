/*
 * Runs the parser over large or deeply nested inputs and checks the range rules on what comes out.
 * The cases sit in one list, and each index into it becomes a test that builds its text, parses it
 * with all extensions and passes the events to check_events(). No time is measured here, so
 * slowness shows only through the timeout of the test run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "xmarkdown/parser.h"
#include "xmarkdown/testing/event_checks.h"

namespace xmarkdown {
namespace {

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Inputs known to make parsers recurse per level or go quadratic: each must
// finish (the per-test timeout guards that) and keep the range rules.
struct Pathological {
  std::string_view name;
  // Builds the text on demand, so listing the cases to register the tests costs none of these
  // large strings, and each test makes only its own.
  std::function<std::string()> make;
};

const std::vector<Pathological>& pathological_cases() {
  static const std::vector<Pathological> cases = {
      {"100,000 nested block quotes", [] { return repeated(">", 100'000) + " a\n"; }},
      {"50,000 opening brackets", [] { return repeated("[", 50'000) + "a"; }},
      {"brackets opened then closed", [] { return repeated("[", 20'000) + "a" + repeated("]", 20'000); }},
      {"nested images", [] { return repeated("![", 20'000) + "a" + repeated("](b)", 20'000); }},
      {"a run of asterisks", [] { return repeated("*", 100'000) + "a"; }},
      {"openers that never close", [] { return repeated("*a _a ", 30'000); }},
      {"closers that never open", [] { return repeated("a* a_ ", 30'000); }},
      {"mixed runs", [] { return repeated("*a **b ***c ", 20'000); }},
      {"backtick runs of every length", [] {
         // Runs of 1 to 399 backticks, no two of the same length, so none can close another as a
         // code span. That makes 79,800 backticks and 399 letters.
         std::string text;
         for (int i = 1; i < 400; ++i) text += std::string(static_cast<std::size_t>(i), '`') + "a";
         return text;
       }},
      {"unclosed backticks", [] { return repeated("`a ", 50'000); }},
      {"unclosed link destinations", [] { return repeated("[a](b", 30'000); }},
      {"unclosed comments", [] { return repeated("a <!-- ", 30'000); }},
      {"unclosed processing instructions", [] { return repeated("<? ", 30'000); }},
      {"dollars", [] { return repeated("$a $", 30'000); }},
      {"deeply nested lists", [] { return repeated("- ", 10'000) + "a\n"; }},
      {"deeply nested quotes over lines", [] {
         // Each of the 300 lines is one quote deeper than the line before, from none to 299.
         std::string text;
         for (int i = 0; i < 300; ++i) text += std::string(static_cast<std::size_t>(i), '>') + " a\n";
         return text;
       }},
      {"footnote-like brackets", [] { return repeated("[^", 30'000); }},
      {"emphasis inside a long link text", [] { return "[" + repeated("*a ", 30'000) + "](u)"; }},
  };
  return cases;
}

// One test each, so that each has the whole per-test timeout and they run side by side.
class PathologicalInputs : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PathologicalInputs, FinishAndKeepTheRangeRules) {
  const Pathological& c = pathological_cases()[GetParam()];
  const std::string text = c.make();
  const std::vector<Event> events = parse(text, Options::all());
  const std::vector<std::string> problems = testing::check_events(text, events);
  // The message is only evaluated when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(problems.empty()) << c.name << ": " << problems.front();
}

// The range follows the list's size, so a new case gets its test by itself. The list is a static
// inside a function, which makes it exist whenever registration first asks for it.
INSTANTIATE_TEST_SUITE_P(Cases, PathologicalInputs, ::testing::Range<std::size_t>(0, pathological_cases().size()));

}  // namespace
}  // namespace xmarkdown
