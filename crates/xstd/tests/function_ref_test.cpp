#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "xstd/function_ref.h"

namespace xstd {
namespace {

int apply_twice(FunctionRef<int(int)> f, int value) { return f(f(value)); }

TEST(FunctionRef, CallsTheCallersCallableInPlace) {
  // A capturing lambda, a mutable one that keeps its state across calls, and
  // one that only moves: each is called where it lives, never copied.
  const int step = 3;
  EXPECT_EQ(apply_twice([&](int value) { return value + step; }, 1), 7);

  int calls = 0;
  auto counting = [&calls](int value) mutable { return value * 2 + ++calls; };
  EXPECT_EQ(apply_twice(counting, 1), 8);  // (1·2 + 1)·2 + 2
  EXPECT_EQ(calls, 2);

  auto owned = std::make_unique<std::string>("moved in");
  auto only_moves = [text = std::move(owned)](int) { return static_cast<int>(text->size()); };
  EXPECT_EQ(apply_twice(only_moves, 0), 8);
}

}  // namespace
}  // namespace xstd
