/*
 * Checks that a function can run on a thread with a chosen stack size, then uses this to build and
 * recursively walk a tree of ten thousand nested boxes. The recursion deepens with every level, so
 * the walk needs a stack to match.
 */
#include <pthread.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <string>

#include "test_elements.h"
#include "zuda/util/stack_thread.h"

namespace zuda::element::tests {
namespace {

std::size_t current_stack_size() {
  pthread_attr_t attributes;
  pthread_getattr_np(pthread_self(), &attributes);
  std::size_t size = 0;
  pthread_attr_getstacksize(&attributes, &size);
  pthread_attr_destroy(&attributes);
  return size;
}

TEST(RunWithStack, RunsOnAThreadWithTheRequestedStackAndHandsBackTheResult) {
  constexpr std::size_t kStack = std::size_t{64} << 20;
  const std::size_t seen = util::run_with_stack(kStack, [] { return current_stack_size(); });
  // The thread may get more than was asked for, so 64 MiB is a lower bound.
  EXPECT_GE(seen, kStack);

  int runs = 0;
  util::run_with_stack(kStack, [&] { ++runs; });
  EXPECT_EQ(runs, 1);

  EXPECT_THROW(util::run_with_stack(kStack, []() -> int { throw std::runtime_error("inside"); }),
               std::runtime_error);
}

// Number of boxes on the deepest path from `element` down, walked recursively
// as the phases walk a tree: through each child and each wrapper entry.
std::size_t depth_of(const AnyElement& element) {
  // A wrapper entry adds no level of its own, while a box without children counts as 1.
  if (const AnyElement* wrapped = element.downcast<AnyElement>()) return depth_of(*wrapped);
  std::size_t deepest = 0;
  if (const Box* box = element.downcast<Box>()) {
    for (const AnyElement& child : box->children_list()) deepest = std::max(deepest, depth_of(child));
  }
  return deepest + 1;
}

TEST(DeepElementTree, TenThousandLevelsBuildAndWalkOnTheInterfaceStack) {
  constexpr std::size_t kDepth = 10'000;
  const std::size_t walked = util::run_with_stack(util::kInterfaceThreadStackSize, [] {
    AnyElement tree = into_any_element(Box("leaf"));
    // The leaf is the first level and the loop adds 9,999 boxes, each taking the tree so far as
    // its child.
    for (std::size_t level = 1; level < kDepth; ++level) {
      tree = into_any_element(Box(std::to_string(level)).child(std::move(tree)));
    }
    // The walk has to finish before the clear, which ends the elements it visits.
    const std::size_t depth = depth_of(tree);
    clear_element_arena();
    return depth;
  });
  EXPECT_EQ(walked, kDepth);
}

}  // namespace
}  // namespace zuda::element::tests
