/*
 * Checks how an undo history groups, orders, caps and clears its records, on a clock moved by
 * hand. A test builds a HistoryFixture, whose push_after moves the clock and then pushes an Edit
 * in group 0; the history gives it its real group through set_group_ix. What undo, redo and the
 * two stacks return is then compared with the expected texts and groups.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "xsystem/xhistory/history.h"

namespace xsystem::xhistory {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Optional;
using ::testing::SizeIs;

struct Edit {
  std::string text;
  std::uint64_t group = 0;

  std::uint64_t group_ix() const { return group; }
  void set_group_ix(std::uint64_t ix) { group = ix; }
  // Compares the group too, so At("b", 1) does not match a b left in group 0; texts() serves the
  // checks that look at text alone.
  friend bool operator==(const Edit&, const Edit&) = default;
  friend void PrintTo(const Edit& edit, std::ostream* out) { *out << edit.text << "@" << edit.group; }
};

// Edits are compared by their text; `At` also checks the group.
Edit At(std::string text, std::uint64_t group) { return Edit{std::move(text), group}; }

std::vector<std::string> texts(const auto& edits) {
  std::vector<std::string> out;
  for (const Edit& edit : edits) out.push_back(edit.text);
  return out;
}

// A history on a virtual clock that only moves when the test advances it.
struct HistoryFixture {
  // Declared before history, so it is set before the history can first call the clock.
  std::chrono::steady_clock::time_point now{};
  History<Edit> history;

  // The clock lambda captures this, so a fixture has to stay where it was built: a copy's history
  // would go on reading the first one's time.
  explicit HistoryFixture(std::optional<std::chrono::steady_clock::duration> interval = 1s,
                          std::size_t max_len = 1000)
      : history(interval, max_len, [this] { return now; }) {}

  void push_after(std::chrono::steady_clock::duration pause, std::string text) {
    now += pause;
    history.push(Edit{std::move(text), 0});
  }
};

TEST(History, PushesWithinTheIntervalFormOneGroupUndoneNewestFirst) {
  HistoryFixture f;
  f.push_after(500ms, "a");
  f.push_after(500ms, "b");
  f.push_after(500ms, "c");

  EXPECT_THAT(f.history.undo(), Optional(ElementsAre(At("c", 0), At("b", 0), At("a", 0))));
  EXPECT_THAT(f.history.undo_stack(), IsEmpty());
  // Undo hands back c, b, a, while the redo stack keeps a, b, c, the order of making.
  EXPECT_EQ(texts(f.history.redo_stack()), (std::vector<std::string>{"a", "b", "c"})) << "newest on top";
  EXPECT_EQ(f.history.undo(), std::nullopt);
}

TEST(History, AStreakOfQuickEditsStaysOneGroupHoweverLongItLasts) {
  HistoryFixture f;
  // Each gap is 900 ms, under the interval, though the last push comes 9 s after creation: a gap
  // counts from the push before it, not from the group's start.
  for (int i = 0; i < 10; ++i) f.push_after(900ms, std::to_string(i));
  EXPECT_THAT(f.history.undo(), Optional(SizeIs(10)));
}

TEST(History, PushesFurtherApartThanTheIntervalFormSeparateGroups) {
  HistoryFixture f;
  f.push_after(0s, "a");
  f.push_after(1500ms, "b");

  EXPECT_THAT(f.history.undo(), Optional(ElementsAre(At("b", 1))));
  EXPECT_THAT(f.history.undo(), Optional(ElementsAre(At("a", 0))));
}

TEST(History, WithoutAnIntervalEveryPushIsItsOwnGroup) {
  HistoryFixture f(std::nullopt);
  f.push_after(0s, "a");
  f.push_after(0s, "b");

  // With no interval the very first push opens a group as well, so the numbers start at 1, not 0.
  EXPECT_THAT(f.history.undo(), Optional(ElementsAre(At("b", 2))));
  EXPECT_THAT(f.history.undo(), Optional(ElementsAre(At("a", 1))));
}

TEST(History, TheFirstPushIsMeasuredFromTheHistorysCreation) {
  struct Case {
    std::chrono::milliseconds after_creation;
    std::uint64_t group;
  };
  // A gap equal to the interval still joins the group; 1 ms more opens the next. Each case needs a
  // new history, as the gap runs from its creation.
  for (const Case c : {Case{500ms, 0}, Case{1000ms, 0}, Case{1001ms, 1}}) {
    HistoryFixture f;
    f.push_after(c.after_creation, "a");
    EXPECT_EQ(f.history.undo_stack().back().group_ix(), c.group) << c.after_creation.count() << "ms";
  }
}

TEST(History, APushBeyondTheMaximumDropsTheOldestRecord) {
  HistoryFixture f(std::nullopt, 1000);
  for (int i = 0; i < 1001; ++i) f.push_after(0s, std::to_string(i));

  ASSERT_THAT(f.history.undo_stack(), SizeIs(1000));
  EXPECT_EQ(f.history.undo_stack().front().text, "1");
  EXPECT_EQ(f.history.undo_stack().back().text, "1000");
}

TEST(History, AGroupCutByTheMaximumKeepsItsRemainingRecords) {
  HistoryFixture f(1s, 3);
  // All four share group 0; the fourth pushes out a, and undo returns what is left of the group.
  for (const char* text : {"a", "b", "c", "d"}) f.push_after(100ms, text);

  EXPECT_THAT(f.history.undo(), Optional(ElementsAre(At("d", 0), At("c", 0), At("b", 0))));
}

TEST(History, UndoThenRedoRestoresBothStacks) {
  HistoryFixture f;
  // The groups come out as a in 0, b and c in 1, d in 2. Undoing d first puts a record on the redo
  // stack, so the round trip is checked with both stacks filled.
  f.push_after(0s, "a");
  f.push_after(2s, "b");
  f.push_after(100ms, "c");
  f.push_after(2s, "d");
  ASSERT_TRUE(f.history.undo());  // d
  const auto undo_before = f.history.undo_stack();
  const auto redo_before = f.history.redo_stack();

  ASSERT_THAT(f.history.undo(), Optional(ElementsAre(At("c", 1), At("b", 1))));
  // Redo hands the records back in the order they were made, so each one
  // replays against the text it was recorded against.
  EXPECT_THAT(f.history.redo(), Optional(ElementsAre(At("b", 1), At("c", 1))));
  EXPECT_EQ(f.history.undo_stack(), undo_before);
  EXPECT_EQ(f.history.redo_stack(), redo_before);

  EXPECT_THAT(f.history.redo(), Optional(ElementsAre(At("d", 2))));
  EXPECT_EQ(texts(f.history.undo_stack()), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_THAT(f.history.redo_stack(), IsEmpty());
}

// The records waiting for redo describe edits against the text before the new
// edit; replaying them would corrupt it.
TEST(History, ANewEditAfterUndoLeavesNothingToRedo) {
  HistoryFixture f;
  f.push_after(0s, "a");
  f.push_after(2s, "b");
  ASSERT_TRUE(f.history.undo());
  f.push_after(2s, "c");

  EXPECT_EQ(f.history.redo(), std::nullopt);
  EXPECT_EQ(texts(f.history.undo_stack()), (std::vector<std::string>{"a", "c"}));
}

TEST(History, UndoAndRedoOnEmptyStacksChangeNothing) {
  HistoryFixture f;
  EXPECT_EQ(f.history.undo(), std::nullopt);
  EXPECT_EQ(f.history.redo(), std::nullopt);

  f.push_after(0s, "a");
  EXPECT_EQ(f.history.redo(), std::nullopt);
  EXPECT_EQ(texts(f.history.undo_stack()), std::vector<std::string>{"a"});
}

TEST(History, ClearLeavesNothingToUndoOrRedoAndTheNextPushAlone) {
  HistoryFixture f;
  f.push_after(0s, "a");
  f.push_after(2s, "b");
  f.push_after(100ms, "c");
  // Moves b and c to the redo stack, so clear finds records on both stacks.
  ASSERT_TRUE(f.history.undo());
  f.history.clear();

  EXPECT_EQ(f.history.undo(), std::nullopt);
  EXPECT_EQ(f.history.redo(), std::nullopt);
  f.push_after(100ms, "d");
  EXPECT_THAT(f.history.undo(), Optional(ElementsAre(At("d", 1)))) << "a push soon after groups with nothing cleared";
}

TEST(HistoryDeathTest, AHistoryMustKeepAtLeastOneRecord) {
  // EXPECT_DEATH runs the statement in a child process and matches the text against its error
  // output, so the other tests carry on.
  EXPECT_DEATH(History<Edit>(1s, 0), "a history must keep at least one record");
}

}  // namespace
}  // namespace xsystem::xhistory
