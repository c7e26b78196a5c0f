/*
 * Covers ELEMENT_ARENA, the per-thread arena reached through with_borrow_mut(). The helpers
 * element() and clear_element_arena() each take one borrow for one operation, and a nested borrow
 * on the same thread aborts. Tests on the main thread share that thread's arena, so those that
 * fill it clear it again; tests that depend on a fresh arena or on its destruction start a thread
 * of their own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "xlog/testing/log_capture.h"
#include "zuda/arena/element_arena.h"
#include "arena_values.h"

namespace zuda::arena {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Bytes;
using testing::Tracked;

template <typename Make>
auto element(Make make) {
  // The borrow ends before the box is handed out, so the box can be used outside it. make runs
  // inside the borrow and must not call element() itself.
  return ELEMENT_ARENA.with_borrow_mut([&](Arena& arena) { return arena.alloc(make); });
}

void clear_element_arena() {
  // The destructors of the values run while the arena is still borrowed, so they must not allocate
  // from it.
  ELEMENT_ARENA.with_borrow_mut([](Arena& arena) { arena.clear(); });
}

TEST(ElementArena, HoldsTheFrameInMebibyteChunks) {
  std::vector<std::string> log;
  auto label = element([&] { return Tracked(log, "label"); });
  ELEMENT_ARENA.with_borrow_mut([](Arena& arena) {
    EXPECT_EQ(arena.chunk_size(), 1048576u);
    EXPECT_EQ(arena.value_count(), 1u);
  });
  EXPECT_EQ(label.get().id(), "label");

  // Needed before log goes out of scope: the arena outlives this test and would otherwise write to
  // a dead vector later.
  clear_element_arena();
  EXPECT_THAT(log, ElementsAre("label"));
}

// A thread's arena keeps what it grew to: a thread of its own grows it first.
TEST(ElementArena, TracesTheFirstGrowthOnly) {
  xlog::testing::LogCapture capture;
  std::thread([&] {
    auto frame_of_two_chunks = [] {
      element([] { return Bytes<700000>{}; });
      element([] { return Bytes<700000>{}; });
      // Without this clear the second frame would need further chunks and trace again. 700000
      // twice exceeds 1048576, so one frame takes exactly two.
      clear_element_arena();
    };

    frame_of_two_chunks();
    EXPECT_THAT(capture.messages(), ElementsAre("increased element arena capacity to 2048kb"));

    capture.clear();
    frame_of_two_chunks();
    EXPECT_THAT(capture.messages(), IsEmpty());
  }).join();
}

TEST(ElementArena, EachThreadHasItsOwnArenaDestroyedWithTheThread) {
  std::vector<std::string> log;
  const Arena* main_arena = ELEMENT_ARENA.with_borrow_mut([](Arena& arena) { return &arena; });
  const Arena* worker_arena = nullptr;

  std::thread([&] {
    worker_arena = ELEMENT_ARENA.with_borrow_mut([](Arena& arena) { return &arena; });
    // Nothing clears this value; the log entry can only come from the arena's destruction at
    // thread exit, which join() waits for.
    element([&] { return Tracked(log, "worker"); });
  }).join();

  // Only the addresses are compared; the worker's arena no longer exists here.
  EXPECT_NE(worker_arena, main_arena);
  EXPECT_THAT(log, ElementsAre("worker"));
  ELEMENT_ARENA.with_borrow_mut([](Arena& arena) { EXPECT_EQ(arena.value_count(), 0u); });
}

TEST(ElementArenaDeathTest, ValueLargerThanAChunkStops) {
  EXPECT_DEATH(element([] { return Bytes<1048577>{}; }),
               "Arena chunk_size of 1048576 is too small to allocate 1048577 bytes");
}

TEST(ElementArenaDeathTest, SecondBorrowOnTheSameThreadStops) {
  EXPECT_DEATH(ELEMENT_ARENA.with_borrow_mut([](Arena&) { element([] { return 1; }); }),
               "the element arena is already borrowed on this thread");
}

TEST(ElementArenaDeathTest, AllocatingFromADestructorDuringTheClearStops) {
  struct AllocatesWhenDestroyed {
    ~AllocatesWhenDestroyed() { element([] { return 1; }); }
  };
  EXPECT_DEATH(
      {
        element([] { return AllocatesWhenDestroyed{}; });
        clear_element_arena();
      },
      "the element arena is already borrowed on this thread");
}

TEST(ElementArenaDeathTest, UseAfterTheThreadsArenaWasDestroyedStops) {
  // Thread-locals are destroyed in reverse order of construction: this one,
  // built before the thread's arena, is destroyed after it.
  struct LateUser {
    ~LateUser() { element([] { return 1; }); }
  };
  EXPECT_DEATH(std::thread([] {
                 // Must come before element(): late is constructed when control passes this line,
                 // the thread's arena on its first use after it.
                 thread_local LateUser late;
                 (void)&late;
                 element([] { return 1; });
               }).join(),
               "the element arena of this thread was already destroyed");
}

}  // namespace
}  // namespace zuda::arena
