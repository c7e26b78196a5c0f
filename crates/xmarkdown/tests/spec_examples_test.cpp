/*
 * Renders the spec examples to HTML and compares with the expected output, apart from a list of
 * known failures. The list is held to both ways: a listed example that passes is a failure too.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "xmarkdown/parser.h"
#include "xmarkdown/testing/html.h"
#include "xmarkdown/testing/spec_examples.h"

namespace xmarkdown {
namespace {

std::set<int> listed_failures() {
  std::ifstream in(XMARKDOWN_SPEC_FAILURES);
  std::set<int> numbers;
  for (std::string line; std::getline(in, line);) {
    // Only the leading number counts, so a note may follow it. A line that starts with no number
    // makes std::stoi throw.
    if (line.empty() || line[0] == '#') continue;
    numbers.insert(std::stoi(line));
  }
  return numbers;
}

TEST(SpecExamples, RenderAsTheSpecificationSaysExceptTheListedOnes) {
  const std::set<int> listed = listed_failures();
  int passed = 0;
  for (const testing::SpecExample& example : testing::spec_examples()) {
    const std::string html = testing::render_html(parse(example.markdown));
    const bool passes = html == example.html;
    passed += passes;
    if (listed.contains(example.number)) {
      EXPECT_FALSE(passes) << "example " << example.number << " passes now: take it off the list";
    } else {
      EXPECT_TRUE(passes) << "example " << example.number << " (" << example.section << ")\n"
                          << example.markdown << "-- expected:\n"
                          << example.html << "-- got:\n"
                          << html;
    }
  }
  EXPECT_EQ(testing::spec_examples().size(), 652u);
  // At most 6 of the 652 may fail, however many are listed.
  EXPECT_GE(passed, 646);
}

}  // namespace
}  // namespace xmarkdown
