/*
 * Checks how Box's builder calls turn their arguments into entries of its child list: which
 * element type each kind of argument becomes, in what order the entries stand, and how many arena
 * entries they cost. Each test builds a parent through a chain of calls, then reads
 * children_list() back and downcasts the entries to the types it expects. The element arena
 * outlives a single test, so the fixture clears it at the end and the counting tests compare
 * against a count taken at their start.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include "test_elements.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/app_manager.h"
#include "zuda/element/parental.h"

namespace zuda::element::tests {
namespace {

class ParentalTest : public ::testing::Test {
 protected:
  // A destructor's body runs before the members are destroyed, so the arena is emptied while the
  // manager and app still exist.
  ~ParentalTest() override { clear_element_arena(); }

  // The index must be in range, which is why callers assert the list's size first. ASSERT_NE
  // cannot be used here because it returns without a value, so a wrong type is reported with
  // EXPECT_NE.
  const Text& text_at(const Box& parent, std::size_t index) {
    const Text* text = parent.children_list()[index].downcast<Text>();
    EXPECT_NE(text, nullptr) << "child " << index << " is not text";
    return *text;
  }

  app::AppManager manager;
  // Declared after `manager` because members are initialized in declaration order and this
  // reference comes from it.
  app::App& app = manager.app();
};

TEST_F(ParentalTest, KeepsInsertionOrderAndConvertsEveryKindOfChild) {
  const Entity<Sidebar> sidebar = app.new_entity<Sidebar>([](Context<Sidebar>&) { return Sidebar{}; });
  std::string owned = "owned";
  const xstd::SharedString shared(std::string_view("shared"));
  AnyElement erased = into_any_element(Box("erased"));

  // The order of these calls fixes the indices 0 to 7 used below; a child inserted in the middle
  // shifts every later check.
  Box parent = Box("parent")
                   .child("literal")
                   .child(std::move(owned))
                   .child(std::string_view("slice"))
                   .child(shared)
                   .child(Box("box"))
                   .child(Badge{"badge"})
                   .child(sidebar)
                   .child(std::move(erased));

  const ChildList& children = parent.children_list();
  ASSERT_EQ(children.size(), 8u);

  EXPECT_EQ(text_at(parent, 0).text(), "literal");
  EXPECT_FALSE(text_at(parent, 0).text().is_shared()) << "a literal stays static";
  EXPECT_EQ(text_at(parent, 1).text(), "owned");
  // The text came from a std::string that was moved in, so it cannot stay static as the literal
  // does.
  EXPECT_TRUE(text_at(parent, 1).text().is_shared());
  EXPECT_EQ(text_at(parent, 2).text(), "slice");
  // Equal addresses prove the sharing; equal text alone would also pass for a copy.
  EXPECT_EQ(text_at(parent, 3).text().data(), shared.data()) << "a shared string is shared, not copied";

  EXPECT_EQ(children[4].downcast<Box>()->name(), "box");

  const auto* badge = children[5].downcast<Component<Badge>>();
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->component()->label, "badge") << "a component renders only when laid out";

  const auto* view = children[6].downcast<ViewElement<Sidebar>>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->view(), sidebar);
  // A view's element id is derived from its entity, so the same entity gives the same id each time
  // it is added.
  EXPECT_EQ(view->element_id(), ElementId(sidebar.entity_id()));

  const auto* wrapper = children[7].downcast<AnyElement>();
  ASSERT_NE(wrapper, nullptr) << "child() wraps an AnyElement in an entry of its own";
  // Two downcasts are needed: the entry holds an AnyElement, and that one holds the Box.
  EXPECT_EQ(wrapper->downcast<Box>()->name(), "erased");
}

TEST_F(ParentalTest, ChildrenAppendsEachItemInOrder) {
  std::vector<xstd::SharedString> lines = {"one", "two"};
  // Covers an lvalue vector, a temporary array and a lazy range whose strings are made as it is
  // walked. iota(5, 7) stops before 7, so it yields "5" and "6", giving 2 + 2 + 2 = 6 children.
  Box parent = Box()
                   .children(lines)  // copied
                   .children(std::array<std::string, 2>{"three", "four"})
                   .children(std::views::iota(5, 7) | std::views::transform([](int i) { return std::to_string(i); }));

  ASSERT_EQ(parent.children_list().size(), 6u);
  const std::vector<std::string_view> expected = {"one", "two", "three", "four", "5", "6"};
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(text_at(parent, i).text(), expected[i]);
  EXPECT_EQ(lines[1], "two") << "an lvalue sequence is left as it was";
}

TEST_F(ParentalTest, ChildrenAppendsAnyElementsWithoutNewEntries) {
  // Counted from here: tests that share this process may leave entries.
  const std::size_t before = element_arena_count();
  std::vector<AnyElement> rows;
  rows.push_back(into_any_element(Box("a")));
  rows.push_back(into_any_element(Box("b")));
  ASSERT_EQ(element_arena_count(), before + 2);

  Box parent = Box().children(std::move(rows));

  // The handles move into the list as they are. Passing each to child() instead would wrap it in
  // an entry of its own.
  EXPECT_EQ(element_arena_count(), before + 2);
  ASSERT_EQ(parent.children_list().size(), 2u);
  EXPECT_EQ(parent.children_list()[0].downcast<Box>()->name(), "a");
  EXPECT_EQ(parent.children_list()[1].downcast<Box>()->name(), "b");
}

TEST_F(ParentalTest, NothingToAddLeavesTheParentAndTheArenaAlone) {
  const std::size_t before = element_arena_count();
  // An optional acts as a sequence of zero or one items, so the empty vector and the empty
  // optional add nothing.
  Box parent = Box()
                   .children(std::vector<Box>{})
                   .children(std::optional<xstd::SharedString>())
                   .children(std::optional(xstd::SharedString("present")));

  // Only "present" takes an entry; the parent is a local Box and is not counted.
  EXPECT_EQ(element_arena_count(), before + 1);
  ASSERT_EQ(parent.children_list().size(), 1u);
  EXPECT_EQ(text_at(parent, 0).text(), "present");
}

TEST_F(ParentalTest, TwoChildrenStayInsideTheParentAndAThirdMovesThemOut) {
  Box parent = Box().child("a").child("b");
  EXPECT_TRUE(parent.children_list().is_inline());

  // Adds to the named parent in place, without the move that the chained form works through.
  parent.child_("c");
  EXPECT_FALSE(parent.children_list().is_inline());
  ASSERT_EQ(parent.children_list().size(), 3u);
  EXPECT_EQ(text_at(parent, 2).text(), "c");
  // The first child must still be readable after the entries have moved to their new storage.
  EXPECT_EQ(text_at(parent, 0).text(), "a");
}

TEST_F(ParentalTest, BuildersChainWithConditionalSteps) {
  const std::optional subtitle = xstd::SharedString("subtitle");
  // With false, the step is skipped and the box passes through unchanged. when_some hands its step
  // the value already taken out of the optional, so the list ends up as "title", "subtitle".
  Box parent = Box()
                   .child("title")
                   .when(false, [](Box box) { return std::move(box).child("hidden"); })
                   .when_some(subtitle, [](Box box, xstd::SharedString text) { return std::move(box).child(text); });

  ASSERT_EQ(parent.children_list().size(), 2u);
  EXPECT_EQ(text_at(parent, 1).text(), "subtitle");
}

}  // namespace
}  // namespace zuda::element::tests
