/*
 * Checks focus handles, which share counted entries in a map, and the events that compare two
 * focus paths. Copies and lookups by id add to an entry's count, and moves pass the claim on. When
 * the last handle goes, the id is dead at once, but its index stays taken until a purge reports
 * and frees it. Tab settings live in the shared entry, so they are visible through whichever
 * handle reaches it.
 */
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "zuda/focus/focus_handle.h"
#include "zuda/focus/focus_handle_map.h"
#include "zuda/focus/window_focus_event.h"

namespace zuda::focus {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The test framework builds a new fixture for each test, so the map starts empty and the first
// handle gets index 0, version 1.
class FocusHandleTest : public ::testing::Test {
 protected:
  std::shared_ptr<FocusHandleMap> handles = std::make_shared<FocusHandleMap>();

  // A successful lookup makes a temporary handle that is dropped before the return, so asking does
  // not keep the entry alive.
  bool alive(FocusId id) const { return FocusHandle::for_id(id, handles).has_value(); }
};

TEST_F(FocusHandleTest, TabSettingsReachTheEntry) {
  FocusHandle handle(handles);
  EXPECT_EQ(handle.tab_index(), 0);
  EXPECT_FALSE(handle.is_tab_stop());
  EXPECT_FALSE(FocusHandle::for_id(handle.focus_id(), handles)->is_tab_stop());

  // The setters with a trailing underscore change the entry of an existing handle; the ones
  // without it, used below, chain on a temporary and yield the finished handle.
  handle.tab_stop_(true).tab_index_(-2);
  const auto found = FocusHandle::for_id(handle.focus_id(), handles);
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->is_tab_stop());
  EXPECT_EQ(found->tab_index(), -2);

  const FocusHandle built = FocusHandle(handles).tab_index(3).tab_stop(true);
  const FocusHandle copy = built;
  EXPECT_EQ(copy.tab_index(), 3);
  EXPECT_TRUE(copy.is_tab_stop());
}

TEST_F(FocusHandleTest, LastDropKillsTheIdAndThePurgeFreesIt) {
  std::optional<FocusHandle> handle(std::in_place, handles);
  const FocusId id = handle->focus_id();
  EXPECT_EQ(id.debug_text(), "FocusId(0v1)");
  EXPECT_EQ(handle->debug_text(), "FocusHandle(FocusId(0v1))");

  std::optional<FocusHandle> copy = *handle;
  handle.reset();
  EXPECT_TRUE(alive(id));
  EXPECT_THAT(handles->purge_released(), IsEmpty());
  copy.reset();
  EXPECT_FALSE(alive(id));  // dead before the purge

  // Created before the purge, while index 0 is still taken, so it gets another entry and shows
  // that a purge leaves live ones alone.
  const FocusHandle survivor(handles);
  EXPECT_THAT(handles->purge_released(), ElementsAre(id));
  EXPECT_THAT(handles->purge_released(), IsEmpty());
  EXPECT_TRUE(alive(survivor.focus_id()));

  // The index is reused under a new version; the old id stays dead.
  const FocusHandle reused(handles);
  EXPECT_EQ(reused.focus_id().index, id.index);
  EXPECT_NE(reused.focus_id(), id);
  EXPECT_FALSE(alive(id));
  EXPECT_TRUE(alive(reused.focus_id()));
}

TEST_F(FocusHandleTest, MovedFromHandlesAreInert) {
  FocusHandle original(handles);
  const FocusId id = original.focus_id();
  FocusHandle moved = std::move(original);
  FocusHandle assigned(handles);
  assigned = std::move(moved);
  EXPECT_TRUE(alive(id));
  // Had one of the moves released its source's entry as well, the purge would report more than
  // one.
  EXPECT_EQ(handles->purge_released().size(), 1u);  // the handle `assigned` held before
  assigned = FocusHandle(handles);
  EXPECT_FALSE(alive(id));
}

TEST_F(FocusHandleTest, CountsHoldAcrossThreads) {
  const FocusHandle handle(handles);
  const FocusId id = handle.focus_id();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5000; ++i) {
        const FocusHandle copy = handle;
        std::optional<FocusHandle> found = FocusHandle::for_id(id, handles);
        ASSERT_TRUE(found);
        // This copy outlives the lookup it came from, so the count must be right whichever of the
        // two is dropped first.
        const FocusHandle second = *found;
        found.reset();
      }
    });
  }
  // Meanwhile other handles come and go under the write lock.
  for (int i = 0; i < 500; ++i) {
    // The temporary dies at the end of this statement, so the purge after it has an entry to free
    // while the threads are counting.
    FocusHandle(handles).tab_stop_(true);
    handles->purge_released();
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_TRUE(alive(id));
  std::optional<FocusHandle> last = FocusHandle::for_id(id, handles);
  // If the threads had lost a count, this drop could reach zero and kill the id although the outer
  // handle still holds it.
  last.reset();
  EXPECT_TRUE(alive(id));
  EXPECT_THAT(handles->purge_released(), IsEmpty());
}

TEST_F(FocusHandleTest, PurgeReportsEveryReleasedEntryInIndexOrder) {
  std::vector<FocusId> ids;
  {
    // Locals are destroyed in reverse, c then b then a, yet the purge must report a, b, c: the
    // order follows the index, not the drops.
    const FocusHandle a(handles), b(handles), c(handles);
    ids = {a.focus_id(), b.focus_id(), c.focus_id()};
  }
  EXPECT_EQ(handles->purge_released(), ids);
}

TEST_F(FocusHandleTest, CopyingAMovedFromHandleStops) {
  FocusHandle handle(handles);
  FocusHandle moved = std::move(handle);
  // The emptied handle still remembers its id for the message, and the parentheses are escaped
  // because the expected text is a regular expression.
  EXPECT_DEATH({ FocusHandle copy = handle; }, "cannot copy FocusHandle\\(FocusId\\(0v1\\)\\): its focus entry is gone");
}

TEST(WindowFocusEvent, FocusAndBlur) {
  const FocusId a{0, 1}, b{1, 1};
  // The first path is the old one and the second the new one, and only their last ids count: a
  // loses focus to b although it is still on the new path.
  const WindowFocusEvent moved{{a}, {a, b}};
  EXPECT_TRUE(moved.is_focus(b));
  EXPECT_TRUE(moved.is_blur(a));
  EXPECT_FALSE(moved.is_focus(a));

  // The paths differ, but both end in b, so b neither gains nor loses focus.
  const WindowFocusEvent stayed{{a, b}, {b}};
  EXPECT_FALSE(stayed.is_focus(b));
  EXPECT_FALSE(stayed.is_blur(b));

  // An empty new path means that nothing has focus, so the last id of the old path is blurred.
  const WindowFocusEvent cleared{{a, b}, {}};
  EXPECT_TRUE(cleared.is_blur(b));
  EXPECT_FALSE(cleared.is_focus(b));
  EXPECT_FALSE(WindowFocusEvent{}.is_blur(a));
}

}  // namespace
}  // namespace zuda::focus
