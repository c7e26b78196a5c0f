/*
 * Checks the branching steps of a fluent builder by running small callbacks through them. A
 * move-only Label notes each step in a heap vector, and a pair of counters tells which callback
 * ran, so a table of cases can show both that the chosen branch ran once and that the other did
 * not. The remaining tests chain several forms in one expression and follow the vector's address
 * through a branch that is not taken.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zuda/util/fluent_builder.h"

namespace zuda::util {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A builder that cannot be copied, so every step must move it through.
struct Label : FluentBuilder<Label> {
  // Moving a Label hands over this pointer, so the vector keeps its address while the source is
  // left with null. A moved-from Label must not take another step.
  std::unique_ptr<std::vector<std::string>> steps = std::make_unique<std::vector<std::string>>();

  // Callable only on an rvalue, so a named Label has to be passed through std::move. The returned
  // Label takes over the same vector, with the new name at its end.
  Label step(std::string name) && {
    steps->push_back(std::move(name));
    return std::move(*this);
  }
};

using Item = std::optional<std::unique_ptr<int>>;

Item some(int value) { return std::make_unique<int>(value); }

// Counts rather than flags, so that a callback run twice fails the comparison too.
struct Calls {
  int first = 0;
  int second = 0;
};

// `steps` lists only what the form under test should add; the loop puts the common "start" in
// front of it.
struct BranchCase {
  const char* name;
  std::function<Label(Label, Calls&)> run;
  Calls expected;
  std::vector<std::string> steps;
};

// The two callbacks each form may choose between.
auto first_step(Calls& calls) {
  // Captures the counters by reference, so they must outlive the chain that runs the callback.
  return [&calls](Label label) {
    ++calls.first;
    return std::move(label).step("first");
  };
}
auto first_step_with_item(Calls& calls) {
  // Receives the item already taken out of its optional, and owns it. An item of 7 becomes the
  // step "first 7".
  return [&calls](Label label, std::unique_ptr<int> item) {
    ++calls.first;
    return std::move(label).step("first " + std::to_string(*item));
  };
}
auto second_step(Calls& calls) {
  return [&calls](Label label) {
    ++calls.second;
    return std::move(label).step("second");
  };
}

TEST(FluentBuilder, RunsExactlyTheChosenBranch) {
  const std::vector<BranchCase> cases{
      {"then", [](Label l, Calls& c) { return std::move(l).then(first_step(c)); }, {1, 0}, {"first"}},
      {"when set",
       [](Label l, Calls& c) { return std::move(l).when(true, first_step(c)); },
       {1, 0},
       {"first"}},
      {"when cleared", [](Label l, Calls& c) { return std::move(l).when(false, first_step(c)); }, {0, 0}, {}},
      {"when_some with an item",
       [](Label l, Calls& c) { return std::move(l).when_some(some(7), first_step_with_item(c)); },
       {1, 0},
       {"first 7"}},
      {"when_some without an item",
       [](Label l, Calls& c) { return std::move(l).when_some(Item{}, first_step_with_item(c)); },
       {0, 0},
       {}},
      {"when_else set",
       [](Label l, Calls& c) { return std::move(l).when_else(true, first_step(c), second_step(c)); },
       {1, 0},
       {"first"}},
      {"when_else cleared",
       [](Label l, Calls& c) { return std::move(l).when_else(false, first_step(c), second_step(c)); },
       {0, 1},
       {"second"}},
      {"when_some_else with an item",
       [](Label l, Calls& c) {
         return std::move(l).when_some_else(some(3), first_step_with_item(c), second_step(c));
       },
       {1, 0},
       {"first 3"}},
      {"when_some_else without an item",
       [](Label l, Calls& c) {
         return std::move(l).when_some_else(Item{}, first_step_with_item(c), second_step(c));
       },
       {0, 1},
       {"second"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Calls calls;
    // Starting with a step already taken shows that the form keeps earlier steps: for the item 7
    // the result is "start", "first 7", and for a cleared `when` just "start".
    const Label label = c.run(Label{}.step("start"), calls);
    EXPECT_EQ(calls.first, c.expected.first);
    EXPECT_EQ(calls.second, c.expected.second);
    std::vector<std::string> expected_steps{"start"};
    expected_steps.insert(expected_steps.end(), c.steps.begin(), c.steps.end());
    EXPECT_THAT(*label.steps, ElementsAreArray(expected_steps));
  }
}

TEST(FluentBuilder, StepsChainAndKeepTheirOrder) {
  // A named variable rather than a temporary, so that the test can look at it again after the
  // chain has used it.
  std::optional<std::string> icon = "check";
  const Label label = Label{}
                          .when(true, [](Label l) { return std::move(l).step("a"); })
                          .when_some(icon, [](Label l, std::string name) { return std::move(l).step(name); })
                          .when(false, [](Label l) { return std::move(l).step("skipped"); })
                          .then([](Label l) { return std::move(l).step("b"); });
  EXPECT_THAT(*label.steps, ElementsAre("a", "check", "b"));
  EXPECT_EQ(icon, "check") << "an lvalue item is copied into the step";
}

TEST(FluentBuilder, UnchosenBranchReturnsTheSameValue) {
  Label label;
  // Noted before the move, because label.steps is null afterwards.
  const auto* steps = label.steps.get();
  const Label unchanged = std::move(label).when(false, [](Label l) { return std::move(l).step("x"); });
  EXPECT_EQ(unchanged.steps.get(), steps);
  EXPECT_THAT(*unchanged.steps, IsEmpty());
}

}  // namespace
}  // namespace zuda::util
