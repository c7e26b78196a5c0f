/*
 * Exercises a holder that starts with a default value, can be emptied by take(), and can be filled
 * again by assignment or kept filled by replace_default(). Item serves as the held type in every
 * test. The death tests then check that using an emptied holder stops the process with a message
 * naming the operation.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "xstd/default_option.h"

namespace xstd {
namespace {

// The label has a non-empty default, so a default-made Item can be told from a merely blank one.
// The shared pointer is the one member whose copies still refer to the same object.
struct Item {
  std::string label = "untitled";
  std::vector<int> widths;
  std::shared_ptr<int> on_click;
};

TEST(DefaultOption, StartsWithTheDefaultValue) {
  DefaultOption<Item> holder;
  ASSERT_TRUE(holder.has_value());
  EXPECT_EQ(holder->label, "untitled");
  EXPECT_TRUE((*holder).widths.empty());
}

TEST(DefaultOption, ValueMovesOutAndBack) {
  DefaultOption<Item> holder;
  holder->label = "Open";

  Item taken = holder.take();
  EXPECT_EQ(taken.label, "Open");
  EXPECT_FALSE(holder.has_value());

  taken.widths.push_back(3);
  holder = DefaultOption(std::move(taken));
  EXPECT_EQ(holder->widths, std::vector<int>{3});

  // Hands out the old value like take(), but leaves a fresh default behind, so the holder is not
  // empty afterwards.
  Item replaced = holder.replace_default();
  EXPECT_EQ(replaced.label, "Open");
  ASSERT_TRUE(holder.has_value());
  EXPECT_EQ(holder->label, "untitled");
}

TEST(DefaultOption, CopiesAreIndependentAndShareOnlyWhatTShares) {
  DefaultOption<Item> source;
  source->widths = {1, 2};
  source->on_click = std::make_shared<int>(7);

  DefaultOption<Item> copy = source;
  copy->widths.push_back(3);
  copy->label = "changed";
  EXPECT_EQ(source->widths, (std::vector<int>{1, 2}));
  EXPECT_EQ(source->label, "untitled");
  EXPECT_EQ(copy->on_click, source->on_click);
  // Two owners, the source and the copy: the pointer was copied, the int was not.
  EXPECT_EQ(source->on_click.use_count(), 2);

  (void)source.take();
  const DefaultOption<Item> empty_copy = source;
  EXPECT_FALSE(empty_copy.has_value());
}

// Each stop names its operation, then fatal's call stack follows.
constexpr const char* kBacktrace = "(.|\n)*stack backtrace:\n(.|\n)*xstd-tests";

// The comma after the operation matters: the pattern for "deref" does not match a message that
// says "deref mut".
std::string stop(const char* operation) { return std::string(operation) + ", backtrace=" + kBacktrace; }

TEST(DefaultOptionDeathTest, EveryAccessToAnEmptyHolderStops) {
  auto empty = [] {
    DefaultOption<Item> holder;
    (void)holder.take();
    return holder;
  };
  EXPECT_DEATH(
      {
        const DefaultOption<Item> holder = empty();
        (void)(*holder).label;
      },
      stop("deref"));
  // A const holder selects the const access, reported as "deref"; the non-const temporaries below
  // select the mutable one, "deref mut".
  EXPECT_DEATH(
      {
        const DefaultOption<Item> holder = empty();
        (void)holder->label;
      },
      stop("deref"));
  EXPECT_DEATH((void)(*empty()).label, stop("deref mut"));
  EXPECT_DEATH((void)empty()->label, stop("deref mut"));
  EXPECT_DEATH((void)empty().take(), stop("take"));
  EXPECT_DEATH((void)empty().replace_default(), stop("replace default"));
}

}  // namespace
}  // namespace xstd
