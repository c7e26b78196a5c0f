/*
 * Checks who owns an element once it sits behind an AnyElement handle. Elements are built in a
 * shared arena, handles refer into it, and clearing the arena is what ends an element's life,
 * whether or not its handle still exists. The tests count arena entries from zero, so those that
 * add entries in this process clear the arena before they return. The static assertions settle at
 * compile time which types are elements and which can be turned into one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "test_elements.h"
#include "zuda/element/any_element.h"
#include "zuda/element/into_element.h"

namespace zuda::element::tests {
namespace {

// Reports its destruction, to tell the element's lifetime from its handle's.
struct Tracked {
  using RequestLayoutState = NoState;
  using PrepaintState = NoState;

  std::vector<std::string>* log;
  std::string name;

  Tracked(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
  // The source gives up its log pointer, so the temporaries an element is moved out of add nothing
  // when they are destroyed. Otherwise "first" would reach the log before the arena is cleared.
  Tracked(Tracked&& other) noexcept : log(std::exchange(other.log, nullptr)), name(std::move(other.name)) {}
  ~Tracked() {
    if (log != nullptr) log->push_back(name);
  }

  std::optional<ElementId> element_id() const { return std::nullopt; }
  LayoutRequest<NoState> request_layout(const UniqueElementId*, window::Window&, app::App&) { return {}; }
  NoState prepaint(const UniqueElementId*, const Bounds&, NoState&, window::Window&, app::App&) { return {}; }
  void paint(const UniqueElementId*, const Bounds&, NoState&, NoState&, window::Window&, app::App&) {}
};

static_assert(Element<AnyElement>);
static_assert(Element<Text>);
static_assert(Element<Component<Badge>>);
static_assert(Element<ViewElement<Sidebar>>);
static_assert(IntoElement<xstd::SharedString> && IntoElement<std::string> && IntoElement<std::string_view>);
static_assert(IntoElement<Badge> && IntoElement<Entity<Sidebar>> && IntoElement<Box>);
// An AnyElement converts by value but not as an lvalue reference, so handing on a named one takes
// an explicit std::move.
static_assert(IntoElement<AnyElement> && !IntoElement<AnyElement&>);
static_assert(!IntoElement<const char*> && !IntoElement<int>);

TEST(AnyElement, HoldsItsElementInTheFrameArenaUntilTheClear) {
  std::vector<std::string> destroyed;
  {
    AnyElement first = AnyElement::make(Tracked(&destroyed, "first"));
    AnyElement second = into_any_element(Tracked(&destroyed, "second"));
    EXPECT_EQ(element_arena_count(), 2u);
    ASSERT_NE(first.downcast<Tracked>(), nullptr);
    EXPECT_EQ(first.downcast<Tracked>()->name, "first");
    EXPECT_EQ(first.downcast<Box>(), nullptr);
    EXPECT_TRUE(second.inner_element().is<Tracked>());
  }
  EXPECT_TRUE(destroyed.empty()) << "handles own no element";

  clear_element_arena();
  // The clear destroys entries in the order they were made, unlike the locals of a block, which go
  // in reverse.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"first", "second"}));
}

TEST(AnyElement, WrappingMakesAnEntryButPassingOnDoesNot) {
  AnyElement text = into_any_element(xstd::SharedString("label"));
  EXPECT_EQ(element_arena_count(), 1u);

  AnyElement same = into_any_element(std::move(text));
  EXPECT_EQ(element_arena_count(), 1u);
  EXPECT_TRUE(same.inner_element().is<Text>());

  // make wraps even an AnyElement, so the count goes from 1 to 2 and reaching the text takes two
  // downcasts, whereas into_any_element above passed the handle through.
  AnyElement wrapper = AnyElement::make(std::move(same));
  EXPECT_EQ(element_arena_count(), 2u);
  const AnyElement* wrapped = wrapper.downcast<AnyElement>();
  ASSERT_NE(wrapped, nullptr);
  EXPECT_EQ(wrapped->downcast<Text>()->text(), "label");
  clear_element_arena();
}

TEST(AnyElement, TypedAccessReachesTheElementInPlace) {
  AnyElement box = AnyElement::make(Box("before"));
  *box.downcast_mut<Box>() = Box("after");
  EXPECT_EQ(box.downcast<Box>()->name(), "after");
  EXPECT_EQ(box.downcast_mut<Text>(), nullptr);
  clear_element_arena();
}

TEST(AnyElementDeathTest, AnElementOfAClearedFrameStopsTheProgram) {
  EXPECT_DEATH(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);  // the stack trace goes to standard output
        AnyElement stale = AnyElement::make(Box("old frame"));
        clear_element_arena();
        (void)stale.inner_element();
      },
      "Invalid access detected\\. Stacktrace:\n.*any_element_test\\.cpp:[0-9]+ .*"
      "attempted to dereference an ArenaRef after its Arena was cleared");
}

}  // namespace
}  // namespace zuda::element::tests
