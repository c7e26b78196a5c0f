/*
 * Exercises four utilities: a cell with run-time borrow checks, a type-erased box, a vector with
 * inline room and a mutex shared by readers and writers. The single-threaded tests lean on
 * move-only or immovable values and on comparing addresses, so a hidden copy would either not
 * compile or be noticed. The mutex test instead runs real threads over plain counters and looks
 * for signs of overlap.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "zuda/util/any_box.h"
#include "zuda/util/borrow_cell.h"
#include "zuda/util/small_vec.h"
#include "zuda/util/writer_preferring_mutex.h"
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
  // The guard is a temporary that lives until the end of this statement, so its exclusive borrow
  // is over before the next one begins.
  cell.borrow_mut()->append("!");
  auto moved = [&] {
    auto guard = cell.borrow_mut();
    return guard;  // the moved-from guard releases nothing
  }();
  EXPECT_EQ(*moved, "text!");
}

TEST(BorrowCellDeathTest, ConflictingBorrowsStop) {
  BorrowCell<int> cell(1);
  // The statement of a death test runs in a child process, so its borrows leave this process's
  // cell untouched and the second check starts from an unborrowed one.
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

// Can be neither copied nor moved, since the deleted copy operations suppress the implicit moves.
// The only way into a box is to be constructed there directly from a function's return value.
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
  // The same address as before the move: the box passed on its storage and did not move the string
  // itself.
  EXPECT_EQ(moved.downcast<std::string>(), value);
  EXPECT_FALSE(box.has_value());  // NOLINT(bugprone-use-after-move): moved-from boxes are empty

  AnyBox pinned = AnyBox::from_fn([] { return Pinned(7); });
  EXPECT_EQ(pinned.downcast<Pinned>()->value, 7);
}

std::vector<int> values(const SmallVec<std::unique_ptr<int>, 2>& items) {
  std::vector<int> result;
  for (const auto& item : items) result.push_back(*item);
  return result;
}

TEST(SmallVec, KeepsOrderInsideThenOnTheHeap) {
  SmallVec<std::unique_ptr<int>, 2> items;
  items.push_back(std::make_unique<int>(1));
  items.push_back(std::make_unique<int>(2));
  EXPECT_TRUE(items.is_inline());

  // The third item exceeds the two inline slots and forces the spill; the two after it land on the
  // heap.
  items.push_back(std::make_unique<int>(3));
  items.emplace_back(std::make_unique<int>(4));
  items.push_back(std::make_unique<int>(5));
  EXPECT_FALSE(items.is_inline());
  EXPECT_EQ(values(items), (std::vector<int>{1, 2, 3, 4, 5}));

  items.pop_back();
  EXPECT_EQ(values(items), (std::vector<int>{1, 2, 3, 4}));
  items.clear();
  EXPECT_TRUE(items.empty());
}

TEST(SmallVec, MovesTakeTheItemsInlineOrOnTheHeap) {
  SmallVec<std::unique_ptr<int>, 2> small;
  small.push_back(std::make_unique<int>(1));
  SmallVec<std::unique_ptr<int>, 2> moved_small = std::move(small);
  EXPECT_EQ(values(moved_small), (std::vector<int>{1}));
  EXPECT_TRUE(small.empty());  // NOLINT(bugprone-use-after-move): moved-from is empty

  SmallVec<std::unique_ptr<int>, 2> large;
  for (int i = 0; i < 3; ++i) large.push_back(std::make_unique<int>(i));
  // Compared after the move to show that the very same integers changed owner.
  const int* first = large[0].get();
  // The target already holds an item here, so this also covers replacing old contents.
  moved_small = std::move(large);
  EXPECT_EQ(values(moved_small), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(moved_small[0].get(), first);
  EXPECT_TRUE(large.empty());  // NOLINT(bugprone-use-after-move)

  // An item pushed from the vector's own storage survives the move to the heap.
  SmallVec<std::string, 1> texts;
  texts.push_back("a long enough text to live on the heap");
  // The argument refers to the single inline slot, which this same push has to vacate for the
  // heap. The new item must be built from it before the old one is gone.
  texts.push_back(texts[0]);
  EXPECT_EQ(texts[1], texts[0]);
}

TEST(WriterPreferringMutex, WritersExcludeEveryoneAndReadersOnlyWriters) {
  WriterPreferringMutex mutex;
  // Writers keep the two halves equal: a reader that sees them differ ran
  // beside a writer, as did a writer that finds a reader inside.
  long first = 0;
  // Neither counter is atomic; the mutex alone orders access to them.
  long second = 0;
  std::atomic<int> readers_inside{0};
  std::atomic<bool> torn{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20'000; ++i) {
        std::shared_lock guard(mutex);
        readers_inside.fetch_add(1);
        // Reading both halves under the shared lock is what would expose a writer caught between
        // its two increments.
        if (first != second) torn = true;
        readers_inside.fetch_sub(1);
      }
    });
  }
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20'000; ++i) {
        std::unique_lock guard(mutex);
        if (readers_inside.load() != 0) torn = true;
        ++first;
        ++second;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(torn);
  // Two writers with 20,000 rounds each. A lost increment would leave the sum short even if no
  // reader saw the halves differ.
  EXPECT_EQ(first, 40'000);
  EXPECT_EQ(second, 40'000);
}

}  // namespace
}  // namespace zuda::util
