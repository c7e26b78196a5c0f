/*
 * Runs the same highlight tests against the select list and the menu list, so that both keep one
 * set of rules. Each kit supplies the types and the two operations that differ, making a list and
 * adding an item; the fixture fills a list from a string of letters, applies a step and compares
 * the highlighted index and the notification count. Indices count all entries, separators and free
 * elements included, so a highlight is a position in the entry list and not the n-th item.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "headless/menu/menu_content.h"
#include "headless/select/select_content.h"
#include "zuda/app/app_templates.h"
#include "zuda/subscription/subscription.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace headless::tests::list_navigation_tests {
namespace {

using zuda::app::App;
using zuda::entity::Context;
using zuda::window::Window;

struct SelectKit {
  using Item = select::SelectItem;
  using Content = select::SelectContent<Item>;
  using Entry = select::SelectEntry<Item>;
  static zuda::entity::Entity<Content> make(App& app) {
    return select::select_content_entity(app, select::SelectContentState<Item>::new_(app));
  }
  static void add_item(Content& content, bool disabled) {
    Item item;
    item.state_mut().disabled = disabled;
    content.add_select_item_(std::move(item));
  }
};

struct MenuKit {
  using Item = menu::MenuItem;
  using Content = menu::MenuContent<Item>;
  using Entry = menu::MenuEntry<Item>;
  static zuda::entity::Entity<Content> make(App& app) {
    return menu::menu_content_entity(app, menu::MenuContentState<Item>::new_(app));
  }
  static void add_item(Content& content, bool disabled) {
    Item item = menu::menu_item();
    item.state_mut().disabled = disabled;
    content.add_menu_item_(std::move(item));
  }
};

// A list whose entries are spelled by letters: i an enabled item, d a
// disabled one, s a separator, e a free element. Counts its notifications.
template <typename Kit>
class ListNavigation : public ::testing::Test {
 protected:
  using Content = typename Kit::Content;

  // Replaces the list and its subscription, so one test can run many cases. `focused_ix` is stored
  // as given, without a check, which is how a case can start on a disabled item or past the end.
  void fill(std::string_view entries, std::optional<std::size_t> focused_ix) {
    scenario.update([&](Window&, App& app) {
      list = Kit::make(app);
      notifications = app.on_notify_entity(*list, [this](zuda::app::AppManager&) {
        ++notify_count;
        return true;
      });
      list->update(app, [&](Content& content, Context<Content>&) {
        for (char letter : entries) {
          // The item goes in through the content's own method before `state` is borrowed, since
          // that method needs the content too. The borrow ends with each turn of the loop, so the
          // next turn can add again.
          if (letter == 'i' || letter == 'd') Kit::add_item(content, letter == 'd');
          auto state = content.state()->borrow_mut();
          if (letter == 's') state->entries.push_back(Kit::Entry::separator());
          if (letter == 'e')
            state->entries.push_back(Kit::Entry::element([](const auto&, Window&, App&) {
              return zuda::element::into_any_element(zuda::element::Empty());
            }));
        }
        content.state()->borrow_mut()->focused_ix = focused_ix;
      });
    });
    // Counting starts after the filling, so a test sees only the notifications of its own step.
    notify_count = 0;
  }

  template <typename F>  // f(Content&, Context<Content>&)
  void update(F f) {
    scenario.update([&](Window&, App& app) { list->update(app, f); });
  }

  std::optional<std::size_t> focused_ix() {
    return scenario.update([&](Window&, App& app) { return list->read(app).state()->borrow()->focused_ix; });
  }

  // The window shows a plain box and not the list, so the steps are tested on the list's state
  // alone, without drawing it.
  zuda::testing::PointerScenario scenario{[](Window&, App&) { return zuda::testing::box_at(0, 0, 10, 10); }};
  std::optional<zuda::entity::Entity<Content>> list;
  std::optional<zuda::subscription::Subscription> notifications;
  int notify_count = 0;
};

using Kits = ::testing::Types<SelectKit, MenuKit>;
TYPED_TEST_SUITE(ListNavigation, Kits);

enum class Step { First, Last, Next, Previous };

TYPED_TEST(ListNavigation, KeyboardStepsSkipWhatCannotBeHighlightedAndNeverWrap) {
  using Content = typename TypeParam::Content;
  constexpr std::optional<std::size_t> none;
  struct Case {
    std::string_view entries;
    std::optional<std::size_t> from;
    Step step;
    std::optional<std::size_t> to;
    // Not the same as a move of the highlight: with nothing to highlight, First and Next still
    // notify, while Last and Previous do not.
    bool notifies;
  };
  // In "dsiieid" the items that can be highlighted are 2, 3 and 5, so Next from nothing gives 2
  // and Previous gives 5. In "ii" with the highlight at 5, Previous lands on 1, the last item
  // there is, while Next finds nothing further on and leaves the 5 in place.
  const Case cases[] = {
      // An empty list, and one with nothing that can be highlighted.
      {"", none, Step::First, none, true},
      {"", none, Step::Next, none, true},
      {"", none, Step::Last, none, false},
      {"", none, Step::Previous, none, false},
      {"sedd", none, Step::First, none, true},
      {"sedd", none, Step::Next, none, true},
      {"sedd", none, Step::Last, none, false},
      {"sedd", none, Step::Previous, none, false},
      // From nothing highlighted: next gives the first, previous the last.
      {"dsiieid", none, Step::Next, 2, true},
      {"dsiieid", none, Step::Previous, 5, true},
      {"diid", 2, Step::First, 1, true},
      {"diid", 1, Step::Last, 2, true},
      // No wrap at either end.
      {"iid", 1, Step::Next, 1, false},
      {"dii", 1, Step::Previous, 1, false},
      // Separators, free elements and disabled items skipped both ways.
      {"isedi", 0, Step::Next, 4, true},
      {"isedi", 4, Step::Previous, 0, true},
      // A disabled item that the pointer highlighted: the steps go on from it.
      {"idi", 1, Step::Next, 2, true},
      {"idi", 1, Step::Previous, 0, true},
      // A highlight past the end, the list having shrunk.
      {"ii", 5, Step::Next, 5, false},
      {"ii", 5, Step::Previous, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "entries \"" << c.entries << "\", step " << static_cast<int>(c.step)
                                      << ", from " << (c.from ? static_cast<int>(*c.from) : -1));
    this->fill(c.entries, c.from);
    this->update([&](Content& content, Context<Content>& cx) {
      switch (c.step) {
        case Step::First: content.select_first(cx); break;
        case Step::Last: content.select_last(cx); break;
        case Step::Next: content.select_next(cx); break;
        case Step::Previous: content.select_previous(cx); break;
      }
    });
    EXPECT_EQ(this->focused_ix(), c.to);
    // The count is exact, so a step that notified twice would fail as surely as one that stayed
    // silent.
    EXPECT_EQ(this->notify_count, c.notifies ? 1 : 0);
  }
}

TYPED_TEST(ListNavigation, EachItemIsNamedByItsPositionAmongAllEntriesAndResetKeepsTheChoice) {
  using Content = typename TypeParam::Content;
  this->fill("isi", 2);
  const auto ids = this->scenario.update([&](Window&, App& app) {
    std::vector<std::optional<zuda::element::ElementId>> found;
    // `as_item` gives null for the separator, so three entries yield two ids, 0 and 2; the gap is
    // the separator's place.
    for (auto& entry : this->list->read(app).state()->borrow()->entries)
      if (const auto* item = entry.as_item()) found.push_back(item->state().interactivity.element_id);
    return found;
  });
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[0], zuda::element::ElementId(std::size_t{0}));
  EXPECT_EQ(ids[1], zuda::element::ElementId(std::size_t{2}));

  this->update([](Content& content, Context<Content>&) {
    // The `requires` is decided for each kit at compile time: a list whose state has no
    // `selected_ix` skips the choice and still checks the rest of the reset.
    if constexpr (requires { content.state()->borrow_mut()->selected_ix; }) content.state()->borrow_mut()->selected_ix = 2;
    content.reset_entries_();
  });
  EXPECT_EQ(this->focused_ix(), std::nullopt);
  this->scenario.update([&](Window&, App& app) {
    const auto state = this->list->read(app).state();
    EXPECT_TRUE(state->borrow()->entries.empty());
    if constexpr (requires { state->borrow()->selected_ix; }) {
      EXPECT_EQ(state->borrow()->selected_ix, 2u);
    }
  });
}

}  // namespace
}  // namespace headless::tests::list_navigation_tests
