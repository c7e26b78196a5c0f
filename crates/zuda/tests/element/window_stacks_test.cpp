/*
 * Pushes and pops ids on the element id stack and the rendered view stack, through scoped calls
 * and by hand, and checks what is on top along the way. Both stacks must be empty again once the
 * scopes end, and a pop on an empty stack must change nothing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "zuda/element/window_stacks.h"

namespace zuda::element {
namespace {

TEST(ElementIdStack, TheWholeStackIsTheUniqueIdOfTheTop) {
  ElementIdStack stack;
  // The scoped call passes on its callback's result, so the id is built while both entries are
  // pushed and outlives their removal.
  const UniqueElementId inner = stack.with_id(ElementId("root"), [&] {
    return stack.with_id(ElementId(3u), [&] { return stack.unique_element_id(); });
  });
  EXPECT_EQ(inner, UniqueElementId({ElementId("root"), ElementId(3u)}));
  EXPECT_EQ(stack.size(), 0u);
  EXPECT_EQ(stack.unique_element_id(), UniqueElementId());
}

TEST(ElementIdStack, GrowsPastItsInlineRoomAndIgnoresPopsWhenEmpty) {
  ElementIdStack stack;
  std::vector<ElementId> pushed;
  for (std::size_t depth = 0; depth < 40; ++depth) {
    stack.push(ElementId(depth));
    pushed.emplace_back(depth);
  }
  EXPECT_EQ(stack.unique_element_id(), UniqueElementId(pushed));
  EXPECT_EQ(*stack.top(), ElementId(39u));
  // One pop more than the 40 pushes, so the last one meets an empty stack.
  for (std::size_t i = 0; i < 41; ++i) stack.pop();
  EXPECT_EQ(stack.size(), 0u);
  EXPECT_EQ(stack.top(), nullptr);
}

TEST(RenderedViewStack, TheInnermostViewIsCurrent) {
  const entity::EntityId outer{.version = 1, .index = 1};
  const entity::EntityId inner{.version = 1, .index = 2};
  RenderedViewStack views;
  EXPECT_EQ(views.current(), std::nullopt);

  views.with_view(outer, [&] {
    EXPECT_EQ(views.current(), outer);
    views.with_view(inner, [&] { EXPECT_EQ(views.current(), inner); });
    EXPECT_EQ(views.current(), outer);
  });
  EXPECT_EQ(views.current(), std::nullopt);
  views.pop();
  EXPECT_EQ(views.size(), 0u);
}

}  // namespace
}  // namespace zuda::element
