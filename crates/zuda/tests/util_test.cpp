#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "zuda/util/any_box.h"
#include "zuda/util/borrow_cell.h"
#include "xstd/shared_string.h"

namespace zuda::util {
namespace {

TEST(BorrowCell, SharedBorrowsCoexistAndReleaseOnScopeExit) {
  BorrowCell<std::string> cell("text");
  {
    auto first = cell.borrow();
    auto second = cell.borrow();
    EXPECT_EQ(*first, "text");
    EXPECT_EQ(second->size(), 4u);
    EXPECT_TRUE(cell.is_borrowed());
  }
  EXPECT_FALSE(cell.is_borrowed());
  cell.borrow_mut()->append("!");
  auto moved = [&] {
    auto guard = cell.borrow_mut();
    return guard;  // the moved-from guard releases nothing
  }();
  EXPECT_EQ(*moved, "text!");
}

TEST(BorrowCellDeathTest, ConflictingBorrowsStop) {
  BorrowCell<int> cell(1);
  EXPECT_DEATH(
      {
        auto shared = cell.borrow();
        auto exclusive = cell.borrow_mut();
      },
      "already borrowed");
  EXPECT_DEATH(
      {
        auto exclusive = cell.borrow_mut();
        auto shared = cell.borrow();
      },
      "already mutably borrowed");
}

struct Pinned {
  explicit Pinned(int value) : value(value) {}
  Pinned(const Pinned&) = delete;
  Pinned& operator=(const Pinned&) = delete;
  int value;
  std::mutex lock;
};

TEST(AnyBox, KnowsItsTypeAndKeepsTheValueInPlace) {
  AnyBox box = AnyBox::make<std::string>("state");
  EXPECT_EQ(box.type_id(), xstd::TypeId::of<std::string>());
  EXPECT_EQ(box.downcast<int>(), nullptr);
  std::string* value = box.downcast<std::string>();
  ASSERT_NE(value, nullptr);
  AnyBox moved = std::move(box);
  EXPECT_EQ(moved.downcast<std::string>(), value);
  EXPECT_FALSE(box.has_value());  // NOLINT(bugprone-use-after-move): moved-from boxes are empty

  AnyBox pinned = AnyBox::from_fn([] { return Pinned(7); });
  EXPECT_EQ(pinned.downcast<Pinned>()->value, 7);
}

}  // namespace
}  // namespace zuda::util
