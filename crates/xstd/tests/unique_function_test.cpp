#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "xstd/unique_function.h"

namespace xstd {
namespace {

// Declared only: what is held, moved and destroyed below must not need it.
struct Later;
int later_value(Later& later);

struct Listeners {
  std::vector<UniqueFunction<int(Later&)>> all;
};

Listeners listeners_of_a_type_not_yet_defined(int base) {
  Listeners listeners;
  listeners.all.emplace_back([base](Later& later) { return base + later_value(later); });
  Listeners moved = std::move(listeners);
  return moved;
}

struct Later {
  int value = 0;
};

int later_value(Later& later) { return later.value; }

// Counts the live copies of a callable, whatever its size.
template <std::size_t Padding>
struct Counted {
  explicit Counted(int& live) : live(&live) { ++live; }
  Counted(Counted&& other) noexcept : live(other.live) { ++*live; }
  Counted(const Counted&) = delete;
  ~Counted() { --*live; }
  int operator()(int value) const { return value + static_cast<int>(Padding); }

  int* live;
  std::array<char, Padding> padding{};
};

template <std::size_t Padding>
void expect_owned_once(const char* kind) {
  SCOPED_TRACE(kind);
  int live = 0;
  {
    UniqueFunction<int(int)> function = Counted<Padding>(live);
    EXPECT_EQ(live, 1);
    EXPECT_EQ(function(1), 1 + static_cast<int>(Padding));

    UniqueFunction<int(int)> moved = std::move(function);
    EXPECT_FALSE(function);  // NOLINT: a moved-from one is empty
    EXPECT_EQ(live, 1);
    EXPECT_EQ(moved(2), 2 + static_cast<int>(Padding));

    UniqueFunction<int(int)> assigned = Counted<Padding>(live);
    assigned = std::move(moved);  // destroys what it held
    EXPECT_EQ(live, 1);
    EXPECT_EQ(assigned(3), 3 + static_cast<int>(Padding));

    assigned = nullptr;
    EXPECT_EQ(live, 0);
    EXPECT_TRUE(assigned == nullptr);
    assigned = Counted<Padding>(live);
  }
  EXPECT_EQ(live, 0);
}

TEST(UniqueFunction, TakesParametersOfATypeOnlyDeclaredWhereItIsHeld) {
  Listeners listeners = listeners_of_a_type_not_yet_defined(40);
  Later later{2};
  ASSERT_EQ(listeners.all.size(), 1u);
  EXPECT_EQ(listeners.all[0](later), 42);
}

TEST(UniqueFunction, OwnsItsCallableOnceInPlaceOrOnTheHeap) {
  expect_owned_once<1>("kept in place");
  expect_owned_once<64>("on the heap");
}

int negated(int value) { return -value; }

TEST(UniqueFunction, EmptyWhenMadeFromNothing) {
  int (*no_function)(int) = nullptr;
  const UniqueFunction<int(int)> defaulted;
  const UniqueFunction<int(int)> from_null = nullptr;
  const UniqueFunction<int(int)> from_null_pointer = no_function;
  EXPECT_FALSE(defaulted);
  EXPECT_FALSE(from_null);
  EXPECT_FALSE(from_null_pointer);
  UniqueFunction<int(int)> from_pointer = +[](int value) { return -value; };
  EXPECT_EQ(from_pointer(5), -5);
  UniqueFunction<int(int)> from_function = negated;
  EXPECT_EQ(from_function(5), -5);
}

TEST(UniqueFunction, MovesMoveOnlyCapturesArgumentsAndResults) {
  // A mutable callable keeps its state across calls; a by-value argument
  // arrives moved; the result converts to the signature's.
  UniqueFunction<std::unique_ptr<std::string>(std::unique_ptr<std::string>)> append =
      [suffix = std::make_unique<std::string>("!"), calls = 0](std::unique_ptr<std::string> text) mutable {
        *text += std::string(static_cast<std::size_t>(++calls), (*suffix)[0]);
        return text;
      };
  EXPECT_EQ(*append(std::make_unique<std::string>("a")), "a!");
  EXPECT_EQ(*append(std::make_unique<std::string>("b")), "b!!");

  UniqueFunction<long(int)> widened = [](int value) { return value * 2; };
  EXPECT_EQ(widened(21), 42L);
}

}  // namespace
}  // namespace xstd
