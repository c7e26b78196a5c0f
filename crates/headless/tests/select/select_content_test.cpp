/*
 * Opens a select in a simulated window and checks it from the outside: by the colours and places
 * of the drawn quads, the order of the logged events, and the highlight and choice kept in its
 * state. SelectSetup holds the options, the scene and the helpers; a test sets the options first,
 * opens the popper with a click on its trigger, sends pointer or key input, lets the scenario
 * settle, and then looks at the result. Later tests compare rows made on demand with stored items,
 * and short lists with long ones, by counting how many rows are built or made.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../popper/popper_test_support.h"
#include "headless/popper/popper_root.h"
#include "headless/select/select_content.h"
#include "zuda/app/app_templates.h"
#include "zuda/keymap/key_binding.h"
#include "zuda/mouse/scroll_delta.h"
#include "zuda/subscription/subscription.h"

namespace headless::tests::select_content_tests {
namespace {

using geometry::px;
using select::SelectContent;
using select::SelectItem;
using zuda::app::App;
using zuda::entity::Context;
using zuda::testing::box_at;
using zuda::window::Window;
using zuda::style::StyleRefinement;

using Content = SelectContent<SelectItem>;

// The looks a row can take, by colour.
constexpr float kRowHue = 0.3f;
constexpr float kFocusedHue = 0.5f;
constexpr float kSelectedHue = 0.7f;
constexpr float kDisabledHue = 0.9f;
// This and the next colour are not looks of a row: they mark the panel and the top section, so
// that `only` can find each by its hue.
constexpr float kPanelHue = 0.15f;
constexpr float kTopHue = 0.2f;

StyleRefinement background(float hue) {
  StyleRefinement style;
  style.background = zuda::style::Background(shade(hue));
  return style;
}
// Takes the style by value and returns it, so it can wrap the result of `background` in a single
// expression.
StyleRefinement with_height(StyleRefinement style, float height) {
  style.size.height = geometry::Length(px(height));
  return style;
}

// A select opened from a trigger at (10, 10) and placed below it. Its
// entries are spelled by letters (i an item, d a disabled item, s a
// separator, e a free element), each row 200 × 20 px; "1" is chosen when it
// opens. Each item's perform and own click callbacks, and the list's two
// dismissal events, are written to `log` as they happen. `as_rows`: items
// alone, handed to the list as rows made on demand, each making counted.
struct SelectSetup {
  // This and the other options are read when the list is opened, so a test sets them before
  // `scenario.open`.
  std::string entries = "iisid";
  bool as_rows = false;
  std::size_t rows_made = 0;
  // A position among all entries, not among the items, and stored whatever kind of entry stands
  // there.
  std::size_t initially_selected = 1;
  std::function<void(Content&)> configure;  // after the entries
  // Runs last in `make_item`, so it can add to or replace whatever was set there.
  std::function<SelectItem(SelectItem)> decorate_item;
  std::vector<std::string> log;
  std::optional<zuda::entity::Entity<Content>> list;
  std::vector<zuda::subscription::Subscription> subscriptions;
  std::optional<zuda::focus::FocusHandle> outside_focus;  // a focusable box at (600, 500)

  // The callback holds `this`, so a setup must not be copied or moved once constructed. The
  // trigger covers x 10 to 60 and y 10 to 30, which is why the tests open the list with a click at
  // (20, 20).
  testing::PopperScenario scenario{[this](Window&, App& app) {
    popper::PopperAnchor anchor = popper::popper_anchor_trigger();
    anchor.trigger_corner = anchor.position_corner = geometry::Corner::BottomLeft;
    // Kept between frames: the callback builds the scene again each time, and a new handle would
    // no longer be the one a test has focused.
    if (!outside_focus) outside_focus = app.new_focus_handle();
    return box_at(0, 0, 800, 600)
        .child(popper::PopperRoot<Content>("select")
                   .set_popper_anchor(anchor)
                   .set_popper_trigger(box_at(10, 10, 50, 20))
                   .on_popper_content([this](Window&, App& app) { return std::optional(open_list(app)); }))
        .child(box_at(600, 500, 50, 50).focusable(*outside_focus));
  }};

  // Called by the popper root for its content. It makes a new list and subscribes to it before
  // filling it, and `list` keeps a handle, so a test can still read the highlight and the choice
  // after the popper has closed.
  zuda::entity::Entity<Content> open_list(App& app) {
    list = select::select_content_entity(app, select::SelectContentState<SelectItem>::new_(app));
    subscriptions.push_back(app.on_notify_entity_event<zuda::event::DismissEvent>(
        *list, [this](const zuda::event::DismissEvent&, App&) { log.push_back("dismiss"); }));
    subscriptions.push_back(app.on_notify_entity_event<zuda::event::DismissCompletedEvent>(
        *list, [this](const zuda::event::DismissCompletedEvent&, App&) { log.push_back("completed"); }));
    list->update(app, [&](Content& content, Context<Content>&) {
      content.set_style_(background(kPanelHue)).set_separator_style_(with_height(background(0.95f), 4));
      if (as_rows) {
        // The rows hold a plain pointer to this setup, which therefore has to outlive their use by
        // the list.
        content.set_rows_(std::make_shared<const LetterRows>(this));
      } else {
        for (std::size_t i = 0; i < entries.size(); ++i) {
          const char letter = entries[i];
          // Added before `state` is borrowed for the other kinds of entry; the borrow lasts until
          // the end of this turn of the loop.
          if (letter == 'i' || letter == 'd') content.add_select_item_(make_item(i));
          auto state = content.state()->borrow_mut();
          if (letter == 's') state->entries.push_back(select::SelectEntry<SelectItem>::separator());
          if (letter == 'e') {
            state->entries.push_back(select::SelectEntry<SelectItem>::element([](const auto&, Window&, App&) {
              return zuda::element::into_any_element(zuda::testing::sized_box(200, 20).bg(shade(0.4f)));
            }));
          }
        }
      }
      // Set after the entries and before `configure`, so that a test's own configuration has the
      // last word.
      content.state()->borrow_mut()->selected_ix = initially_selected;
      if (configure) configure(content);
    });
    return *list;
  }

  // Entry `i`, an item.
  SelectItem make_item(std::size_t i) {
    SelectItem item = SelectItem()
                          .set_style([] {
                            StyleRefinement row = with_height(background(kRowHue), 20);
                            row.size.width = geometry::Length(px(200));
                            return row;
                          }())
                          .set_focused_style(background(kFocusedHue))
                          .set_disabled_style(background(kDisabledHue))
                          .on_perform([this, i](Window&, App&) { log.push_back("perform " + std::to_string(i)); })
                          .on_click([this](Window&, App&) { log.push_back("own click"); });
    item.state_mut().selected_style = background(kSelectedHue);
    item.state_mut().disabled = entries[i] == 'd';
    if (decorate_item) item = decorate_item(std::move(item));
    return item;
  }

  // Reads the setup's letters each time it is asked and stores no items. Every letter becomes an
  // item here, so `entries` should hold only i and d: for another letter `is_enabled` would say no
  // while `make` gave an enabled item.
  class LetterRows final : public select::SelectRows<SelectItem> {
   public:
    explicit LetterRows(SelectSetup* setup) : setup_(setup) {}
    std::size_t count() const override { return setup_->entries.size(); }
    // Answered from the letter alone, without making an item, so asking whether a row can be
    // highlighted adds nothing to `rows_made`.
    bool is_enabled(std::size_t ix) const override { return setup_->entries[ix] == 'i'; }
    SelectItem make(std::size_t ix, const App&) const override {
      // `make` is const, but the count lives in the setup behind the pointer and can still be
      // raised.
      ++setup_->rows_made;
      return setup_->make_item(ix);
    }

   private:
    SelectSetup* setup_;
  };

  // Hands out the shared state itself, so a borrow made from it sees the list's current values.
  select::SharedSelectContentState<SelectItem> state() {
    return scenario.update([&](Window&, App& app) { return list->read(app).state(); });
  }
  std::optional<std::size_t> focused_ix() { return state()->borrow()->focused_ix; }
  std::optional<std::size_t> selected_ix() { return state()->borrow()->selected_ix; }

  // The drawn item rows, top to bottom, whatever their look.
  std::vector<DrawnQuad> rows() {
    std::vector<DrawnQuad> found;
    // A row is painted in one of these four hues, according to its state. Separators (0.95) and
    // free elements (0.4) have other hues and are left out. The quads arrive grouped by hue, hence
    // the sort by top edge.
    for (float hue : {kRowHue, kFocusedHue, kSelectedHue, kDisabledHue})
      for (const DrawnQuad& quad : quads_of(scenario, shade(hue))) found.push_back(quad);
    std::ranges::sort(found, {}, [](const DrawnQuad& quad) { return quad.bounds.origin.y.value; });
    return found;
  }
  // Gives nothing both when no quad has the hue and when several have it, so a result also proves
  // that the quad is the single one of its look.
  std::optional<DrawnQuad> only(float hue) {
    const std::vector<DrawnQuad> found = quads_of(scenario, shade(hue));
    if (found.size() != 1) return std::nullopt;
    return found.front();
  }
  // The middle of the drawn row `n` (items only, counted from 0).
  std::pair<float, float> row_centre(std::size_t n) {
    // Half of the 200 × 20 px row is added to its corner. `at` throws when fewer than `n` + 1 rows
    // are drawn, and rows scrolled out of view and not drawn do not count.
    const DrawnQuad row = rows().at(n);
    return {row.bounds.origin.x.value + 100, row.bounds.origin.y.value + 10};
  }
  // Relies on a frame having been built already, since the scene's callback is what creates
  // `outside_focus`.
  void focus_outside() {
    scenario.update([&](Window& window, App&) { window.focus(*outside_focus); });
    scenario.settle();
  }
};

// Inherits the setup, so a test body can name its options and helpers directly.
struct SelectFixture : ::testing::Test, SelectSetup {};

TEST_F(SelectFixture, AClickRunsTheItemsCommandThenChoosesItAndTheListClosesOneRenderLater) {
  // The focus is placed before the opening so that the last check has a known place for it to
  // return to.
  focus_outside();
  scenario.open(20, 20);
  ASSERT_EQ(scenario.popper_count(), 1u);
  ASSERT_EQ(rows().size(), 4u);
  EXPECT_TRUE(only(kSelectedHue)) << "the current choice shows";

  const auto [x, y] = row_centre(2);  // entry 3, after the separator
  scenario.pointer().click(x, y);
  scenario.settle();
  EXPECT_EQ(log, (std::vector<std::string>{"perform 3", "dismiss", "completed"}))
      << "the item's own click is replaced inside the list";
  EXPECT_EQ(selected_ix(), 3u);
  EXPECT_EQ(scenario.popper_count(), 0u);
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(scenario.focused(), outside_focus->focus_id()) << "back to what was focused before the opening";
}

TEST_F(SelectFixture, ClosingWithoutChoosingKeepsTheChoice) {
  struct Case {
    const char* name;
    std::function<void(SelectSetup&)> close;
  };
  const Case cases[] = {
      {"a click on the backdrop", [](SelectSetup& s) { s.scenario.pointer().click(700, 300); }},
      {"escape", [](SelectSetup& s) { s.scenario.pointer().key_down("escape"); }},
      {"cancel, with nothing else to redraw the window",
       [](SelectSetup& s) {
         // Cancels through the entity, with no pointer or key event, and the animations are
         // already over; the closing must therefore ask for its own frames.
         s.scenario.update([&](Window&, App& app) {
           s.list->update(app, [](Content& content, Context<Content>& cx) { content.cancel(cx); });
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new setup for each case, so that the log starts empty and the choice starts at 1.
    SelectSetup setup;
    setup.scenario.open(20, 20);
    setup.scenario.play(testing::kPastAnimations);  // the backdrop's fade over: no frame is asked for
    ASSERT_EQ(setup.scenario.popper_count(), 1u);
    c.close(setup);
    setup.scenario.settle();
    EXPECT_EQ(setup.log, (std::vector<std::string>{"dismiss", "completed"}));
    EXPECT_EQ(setup.scenario.popper_count(), 0u);
    EXPECT_TRUE(setup.rows().empty());
    EXPECT_EQ(setup.selected_ix(), 1u);
  }
}

TEST_F(SelectFixture, UpAndDownMoveTheHighlightOnlyWhileThePanelHasTheFocus) {
  // Entries 1 and 2 are the enabled items, with a disabled one before them and a separator and a
  // disabled one after. Up from nothing gives 2, up again 1, and two downs give 2 and stay there.
  entries = "diisd";
  scenario.open(20, 20);
  scenario.pointer().key_down("up");
  scenario.settle();
  EXPECT_EQ(focused_ix(), 2u) << "the last enabled item";
  EXPECT_EQ(only(kFocusedHue)->bounds.origin.y, rows().at(2).bounds.origin.y);
  scenario.pointer().key_down("up");
  scenario.settle();
  EXPECT_EQ(focused_ix(), 1u);
  scenario.pointer().key_down("down");
  scenario.pointer().key_down("down");
  scenario.settle();
  EXPECT_EQ(focused_ix(), 2u) << "no wrap past the last enabled item";

  focus_outside();
  // The highlight stands at 2 with an enabled item above it, so this key would move it to 1 if it
  // reached the list.
  scenario.pointer().key_down("up");
  scenario.settle();
  EXPECT_EQ(focused_ix(), 2u) << "outside \"SelectContent\" the keys do not reach the list";
  EXPECT_EQ(scenario.popper_count(), 1u);
}

TEST_F(SelectFixture, DownFromNothingHighlightsTheFirstEnabledItemAndABindingReachesSelectFirst) {
  // The separator is 0 and the disabled items are 1 and 4, so the first enabled item is 2 and the
  // last is 3.
  entries = "sdiid";
  scenario.update([](Window&, App& app) {
    std::vector<zuda::keymap::KeyBinding> bindings;
    // Both bindings are limited to the list's key context, so they act while the focus is inside
    // it.
    bindings.emplace_back("home", select::xaction::SelectFirst{}, select::kSelectContentKeyContext);
    bindings.emplace_back("end", select::xaction::SelectLast{}, select::kSelectContentKeyContext);
    app.add_key_bindings(std::move(bindings));
  });
  scenario.open(20, 20);
  scenario.pointer().key_down("down");
  scenario.settle();
  EXPECT_EQ(focused_ix(), 2u);
  scenario.pointer().key_down("end");
  scenario.settle();
  EXPECT_EQ(focused_ix(), 3u);
  scenario.pointer().key_down("home");
  scenario.settle();
  EXPECT_EQ(focused_ix(), 2u);
}

TEST_F(SelectFixture, ThePointerHighlightsAnyItemButNotSeparatorsOrFreeElements) {
  entries = "iseid";
  scenario.open(20, 20);
  const DrawnQuad first = rows().at(0);
  const float x = first.bounds.origin.x.value + 100;
  const float below_first = first.bounds.origin.y.value + 20;
  // Below the first row come the 4 px separator and then the 20 px free element; adding 2 and 4 +
  // 10 puts the pointer in the middle of each.
  scenario.pointer().move_to(x, below_first + 2);  // the separator
  scenario.pointer().move_to(x, below_first + 4 + 10);  // the free element
  EXPECT_EQ(focused_ix(), std::nullopt);

  // Rows count items only: entries 0, 3 and 4 are items, so row 2 is entry 4, the disabled one.
  const auto [dx, dy] = row_centre(2);  // the disabled item
  scenario.pointer().move_to(dx, dy);
  EXPECT_EQ(focused_ix(), 4u);
  EXPECT_FALSE(only(kFocusedHue)) << "a disabled item shows no highlight";
  scenario.pointer().key_down("up");
  scenario.settle();
  EXPECT_EQ(focused_ix(), 3u) << "the keys go on from the hovered item";
}

TEST_F(SelectFixture, ALongListScrollsUnderItsTopSectionAndASkinsHeightLimitWins) {
  // Forty rows of 20 px need 800 px, more than the panel can show, so the list has to scroll.
  entries = std::string(40, 'i');
  configure = [](Content& content) {
    content.on_top_section_([](Window&, App&) { return zuda::testing::sized_box(200, 30).bg(shade(kTopHue)); });
  };
  scenario.open(20, 20);
  const DrawnQuad panel = *only(kPanelHue);
  EXPECT_FLOAT_EQ(panel.bounds.size.height.value, 450.0f) << "three quarters of the 600 px window";
  const DrawnQuad top = *only(kTopHue);
  const float first_row = rows().at(0).bounds.origin.y.value;
  EXPECT_FLOAT_EQ(first_row, top.bounds.origin.y.value + top.bounds.size.height.value);

  scenario.pointer().move_to(100, panel.bounds.origin.y.value + 200);
  // Far more than the list can move, so the scroll must stop at the end; the last row's bottom
  // edge then meets the panel's.
  scenario.pointer().scroll(100, panel.bounds.origin.y.value + 200,
                            zuda::mouse::ScrollDelta(geometry::Point<geometry::Pixels>{px(0), px(-10'000)}));
  scenario.settle();
  EXPECT_EQ(only(kTopHue)->bounds.origin.y, top.bounds.origin.y) << "the top section stays";
  EXPECT_FLOAT_EQ(rows().back().bounds.origin.y.value + 20, panel.bounds.origin.y.value + 450)
      << "scrolled to the last row";

  SelectSetup limited;
  limited.entries = entries;
  // `set_style_` is called again here, after the setup's own call, so the panel hue is given once
  // more for `only` to find it.
  limited.configure = [](Content& content) {
    StyleRefinement style = background(kPanelHue);
    style.max_size.height = geometry::Length(px(200));
    content.set_style_(std::move(style));
  };
  limited.scenario.open(20, 20);
  EXPECT_FLOAT_EQ(limited.only(kPanelHue)->bounds.size.height.value, 200.0f);
}

// A frame builds the rows in view, however long the list: 50 and 5,000
// items cost the same when opened, in a hover frame and scrolled to the end.
TEST(SelectRows, OnlyTheRowsInViewAreBuilt) {
  struct Built {
    std::size_t open;
    std::size_t hover;
    std::size_t at_end;
  };
  const auto built = [](std::size_t count) {
    // Declared before the setup because the callback below refers to it each time a row is built.
    std::size_t rows = 0;
    SelectSetup setup;
    setup.entries = std::string(count, 'i');
    setup.decorate_item = [&rows](SelectItem item) {
      // Counts how often a row's children are built. The items themselves are all stored up front
      // here, 5,000 of them for the long list, so what is measured is the building in a frame. No
      // children are returned, and the row keeps its size from its style.
      return std::move(item).on_children([&rows](Window&, App&) {
        ++rows;
        return std::vector<zuda::element::AnyElement>();
      });
    };
    setup.scenario.open(20, 20);
    Built frames{rows, 0, 0};
    const DrawnQuad panel = *setup.only(kPanelHue);
    setup.scenario.pointer().move_to(100, panel.bounds.origin.y.value + 100);
    // Reset after the pointer has moved, so that only the redraw below is counted.
    rows = 0;
    setup.scenario.pointer().redraw();
    frames.hover = rows;
    // The long list is 5,000 × 20 = 100,000 px high, so this distance passes the end of either
    // list.
    setup.scenario.pointer().scroll(100, panel.bounds.origin.y.value + 100,
                                    zuda::mouse::ScrollDelta(geometry::Point<geometry::Pixels>{px(0), px(-1e7f)}));
    setup.scenario.settle();
    rows = 0;
    setup.scenario.pointer().redraw();
    frames.at_end = rows;
    EXPECT_FLOAT_EQ(setup.rows().back().bounds.origin.y.value + 20, panel.bounds.origin.y.value + 450)
        << count << " items: scrolled to the last row";
    return frames;
  };
  const Built short_list = built(50);
  const Built long_list = built(5000);
  // The short list must build fewer rows than it holds; without this, the equal counts below could
  // also come from a limit that the short list never reached.
  EXPECT_LT(short_list.hover, 50u) << "a frame: the 23 rows 450 px show, and one measured";
  EXPECT_EQ(long_list.open, short_list.open);
  EXPECT_EQ(long_list.hover, short_list.hover);
  EXPECT_EQ(long_list.at_end, short_list.at_end);
}

// Rows made on demand behave as the same items stored in the list: the
// pointer, the keys, "enter" and a click give the same highlight, choice
// and commands.
TEST(SelectRows, BehaveAsTheSameItemsStored) {
  struct Case {
    const char* name;
    std::function<void(SelectSetup&)> act;
    std::optional<std::size_t> focused;
    std::size_t selected;
    std::vector<std::string> log;
  };
  const auto keys = [](std::vector<std::string_view> names) {
    // `names` is captured by value because the returned function runs after the call that made it
    // has ended. The keys follow one another with a single settle at the end, so each step goes on
    // from the highlight the last one left.
    return [names](SelectSetup& s) {
      for (std::string_view name : names) s.scenario.pointer().key_down(name);
      s.scenario.settle();
    };
  };
  const std::vector<std::string> chose_1 = {"perform 1", "dismiss", "completed"};
  // In "diid" the enabled rows are 1 and 2. The keys down, up, up, down, down, down therefore give
  // 1, 1, 1, 2, 2, 2. The click lands on row 1, which is already the choice, so there the log is
  // what shows that the click took effect.
  const Case cases[] = {
      {"up from nothing: the last enabled row", keys({"up"}), 2, 1, {}},
      {"down from nothing passes the disabled row", keys({"down"}), 1, 1, {}},
      {"no wrap at either end", keys({"down", "up", "up", "down", "down", "down"}), 2, 1, {}},
      {"enter runs the highlighted row's command and chooses it", keys({"down", "down", "enter"}), 2, 2,
       {"perform 2", "dismiss", "completed"}},
      {"a click runs the row's command and chooses it",
       [](SelectSetup& s) {
         const auto [x, y] = s.row_centre(1);
         s.scenario.pointer().click(x, y);
         s.scenario.settle();
       },
       std::nullopt, 1, chose_1},
      {"enter on a hovered disabled row does nothing",
       [&](SelectSetup& s) {
         const auto [x, y] = s.row_centre(0);
         s.scenario.pointer().move_to(x, y);
         keys({"enter"})(s);
       },
       0, 1, {}},
  };
  // Both forms are held to the same table, so a difference between them fails in one of the two
  // passes.
  for (const bool as_rows : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.name << (as_rows ? ", rows" : ", stored items"));
      SelectSetup setup;
      setup.entries = "diid";
      setup.as_rows = as_rows;
      setup.scenario.open(20, 20);
      ASSERT_EQ(setup.rows().size(), 4u);
      c.act(setup);
      EXPECT_EQ(setup.focused_ix(), c.focused);
      EXPECT_EQ(setup.selected_ix(), c.selected);
      EXPECT_EQ(setup.log, c.log);
    }
  }
}

// A long list of rows makes an item only for a row a frame draws (and one
// it measures) or one that is chosen: 50 and 5,000 rows make as many when
// opened, stepped through, given anew (as a search does) and confirmed.
TEST(SelectRows, AreMadeOnlyForTheRowsDrawnOrChosen) {
  struct Made {
    std::size_t open;
    std::size_t steps;
    std::size_t replaced;
    std::size_t confirmed;
  };
  const auto made = [](std::size_t count) {
    SelectSetup setup;
    // Row 0 is disabled, so the two downs below go to row 1 and then to row 2.
    setup.entries = "d" + std::string(count - 1, 'i');
    setup.as_rows = true;
    setup.scenario.open(20, 20);
    // `std::exchange` reads the count and sets it back to zero, so each figure covers its own
    // phase alone.
    Made frames{.open = std::exchange(setup.rows_made, 0), .steps = 0, .replaced = 0, .confirmed = 0};
    setup.scenario.pointer().key_down("down");
    setup.scenario.pointer().key_down("down");
    setup.scenario.settle();
    frames.steps = std::exchange(setup.rows_made, 0);
    EXPECT_EQ(setup.focused_ix(), 2u);
    setup.scenario.update([&](Window&, App& app) {
      setup.list->update(app, [&](Content& content, Context<Content>& cx) {
        // New rows with the same letters are given to the open list. The notification asks for the
        // frame in which they are drawn, and the "perform 2" expected after "enter" shows that the
        // highlight outlasts the exchange.
        content.set_rows_(std::make_shared<const SelectSetup::LetterRows>(&setup));
        cx.notify();
      });
    });
    setup.scenario.settle();
    frames.replaced = std::exchange(setup.rows_made, 0);
    setup.scenario.pointer().key_down("enter");
    setup.scenario.settle();
    frames.confirmed = std::exchange(setup.rows_made, 0);
    EXPECT_EQ(setup.log, (std::vector<std::string>{"perform 2", "dismiss", "completed"}));
    return frames;
  };
  const Made short_list = made(50);
  const Made long_list = made(5000);
  // At least one row must be made anew, which shows that the new rows were really drawn and the
  // equal counts do not merely compare zeros.
  EXPECT_GT(short_list.replaced, 0u);
  EXPECT_LT(short_list.replaced, 50u) << "one frame: the rows 450 px show, and one measured";
  EXPECT_EQ(short_list.confirmed, 1u) << "the chosen row, for its command";
  EXPECT_EQ(long_list.open, short_list.open);
  EXPECT_EQ(long_list.steps, short_list.steps);
  EXPECT_EQ(long_list.replaced, short_list.replaced);
  EXPECT_EQ(long_list.confirmed, short_list.confirmed);
}

TEST_F(SelectFixture, AStyleCallbackThatAddsAppliesOncePerFrame) {
  configure = [](Content& content) {
    // Adds 1 px to whatever margin it finds. Given its own result again on each frame, it would
    // push the panel down by another pixel every time.
    content.on_style_([](StyleRefinement& style) {
      const float before = style.margin.top ? style.margin.top->number() : 0.0f;
      style.margin.top = geometry::Length(px(before + 1));
    });
  };
  // The same select without the callback gives the place to measure from; the difference must
  // still be 1 px after 100 more frames.
  SelectSetup plain;
  plain.scenario.open(20, 20);
  scenario.open(20, 20);
  for (int frame = 0; frame < 100; ++frame) scenario.pointer().redraw();
  EXPECT_FLOAT_EQ(only(kPanelHue)->bounds.origin.y.value, plain.only(kPanelHue)->bounds.origin.y.value + 1);
  EXPECT_FALSE(state()->borrow()->style.margin.top.has_value()) << "the stored style is left as it was";
}

TEST(SelectKeys, AHandlerWhoseListWasReleasedDoesNothing) {
  // These are captured by reference in the scenario's callback, so they are declared before it.
  std::optional<zuda::entity::Entity<Content>> list;
  std::optional<zuda::entity::WeakEntity<Content>> weak;
  // A second handle to the state that the list is made with, so the highlight can be read without
  // going through the list.
  std::optional<select::SharedSelectContentState<SelectItem>> state;
  std::optional<zuda::focus::FocusHandle> focus;
  zuda::testing::PointerScenario scenario([&](Window&, App& app) {
    if (!list) {
      state = select::SelectContentState<SelectItem>::new_(app);
      list = select::select_content_entity(app, *state);
      weak = list->downgrade();
      list->update(app, [](Content& content, Context<Content>&) { content.add_select_item_(SelectItem()); });
      focus = app.new_focus_handle();
      std::vector<zuda::keymap::KeyBinding> bindings;
      bindings.emplace_back("down", select::xaction::SelectNext{}, select::kSelectContentKeyContext);
      app.add_key_bindings(std::move(bindings));
    }
    zuda::components::Div panel = box_at(0, 0, 100, 100).focusable(*focus).key_context(select::kSelectContentKeyContext);
    // The panel is a plain box and not the list's own view. It has the focus and the key context,
    // so "down" becomes SelectNext here, and the handler finds the list through the weak handle.
    popper::on_list_action<select::xaction::SelectNext>(panel, *weak, &Content::select_next);
    return panel;
  });
  scenario.update([&](Window& window, App&) { window.focus(*focus); });
  // Draws a frame after the focus has moved, so that the key below is sent to the focused panel.
  scenario.redraw();
  scenario.key_down("down");
  EXPECT_EQ((*state)->borrow()->focused_ix, 0u) << "the handler reaches a live list";

  (*state)->borrow_mut()->focused_ix = std::nullopt;
  list.reset();
  scenario.redraw();
  scenario.key_down("down");
  EXPECT_EQ((*state)->borrow()->focused_ix, std::nullopt);
}

}  // namespace
}  // namespace headless::tests::select_content_tests
