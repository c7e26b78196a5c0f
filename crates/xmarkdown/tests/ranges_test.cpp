/*
 * Parses the spec examples with default options and again with all extensions, and reports each
 * range rule problem. Failures are non-fatal, so one run lists them all and marks those found with
 * extensions on.
 */
#include <gtest/gtest.h>

#include "xmarkdown/parser.h"
#include "xmarkdown/testing/event_checks.h"
#include "xmarkdown/testing/spec_examples.h"

namespace xmarkdown {
namespace {

TEST(Ranges, EveryEventOfEverySpecExampleKeepsTheRules) {
  for (const Options options : {Options{}, Options::all()}) {
    for (const testing::SpecExample& example : testing::spec_examples()) {
      const std::vector<Event> events = parse(example.markdown, options);
      for (const std::string& problem : testing::check_events(example.markdown, events))
        ADD_FAILURE() << "example " << example.number << (options == Options{} ? "" : " (all extensions)") << ": "
                      << problem;
    }
  }
}

}  // namespace
}  // namespace xmarkdown
