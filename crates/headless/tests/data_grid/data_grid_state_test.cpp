/*
 * Exercises the grid's state, its column list and its resize methods by calling them directly,
 * without drawing the grid. GridFixture creates the entity, listens for notifications and events,
 * and only then adds the columns; the tests change the grid through update() and read back
 * snapshots of the columns. A resize runs through resize_column, which marks the column as being
 * resized, and ends with finish_column_resize, which emits the widths and clears the mark. Because
 * no layout takes place, bounds that a method needs are set by hand. The remaining tests cover
 * column defaults, row heights and the registered table actions.
 */
#include <gtest/gtest.h>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "headless/data_grid/column.h"
#include "headless/data_grid/data_grid.h"
#include "headless/data_grid/data_grid_actions.h"
#include "headless/data_grid/data_grid_event.h"
#include "headless/data_grid/data_grid_state.h"
#include "zuda/action/action_registry.h"
#include "zuda/app/app_templates.h"
#include "zuda/subscription/subscription.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace headless::data_grid {
namespace {

using geometry::Bounds;
using geometry::Pixels;
using geometry::px;
using zuda::app::App;
using zuda::entity::Context;
using zuda::entity::Entity;
using zuda::window::Window;

// A column's index in the whole list and its index among the columns that are not pinned; a pinned
// column normally has no second index.
struct Place {
  std::size_t ix;
  std::optional<std::size_t> non_pinned_ix;
  friend bool operator==(const Place&, const Place&) = default;
};

// A grid entity with the given columns, in a window that shows nothing of
// it; counts the grid's notifications and keeps its events.
class GridFixture {
 public:
  // The listeners are attached before the columns are added. The tests still expect a count of 0
  // afterwards, so they rely on adding columns not notifying the grid.
  explicit GridFixture(std::vector<Column> columns = {}) {
    scenario.update([&](Window&, App& app) {
      grid = data_grid_entity(app);
      notifications = app.on_notify_entity(*grid, [this](zuda::app::AppManager&) {
        ++notify_count;
        return true;
      });
      events = app.subscribe<DataGridEvent>(
          *grid, [this](const Entity<DataGrid>&, const DataGridEvent& event, App&) { emitted.push_back(event); });
      // The borrow of the state ends with this line, and the copied handle still adds to the
      // grid's own list.
      zuda::model::VecEntity<Column> list = grid->read(app).state()->borrow()->columns;
      for (Column& column : columns) list.add_entity_object(std::move(column), app);
    });
  }

  // Shared with the grid, so the tests also use it to change limits, bounds and scroll offset in
  // place.
  SharedDataGridState state() {
    return scenario.update([&](Window&, App& app) { return grid->read(app).state(); });
  }

  // Returns copies. A column taken here keeps its old width and index when the entity changes
  // later, which is what the drag tests need.
  std::vector<Column> columns() {
    const SharedDataGridState shared = state();
    return scenario.update([&](Window&, App& app) {
      std::vector<Column> out;
      for (const Entity<Column>& column : shared->borrow()->columns.entities(app)) out.push_back(column.read(app));
      return out;
    });
  }

  // Shows the indices the grid assigned, in list order.
  std::vector<Place> places() {
    std::vector<Place> out;
    for (const Column& column : columns()) out.push_back({column.ix, column.non_pinned_ix});
    return out;
  }

  std::vector<float> widths() {
    std::vector<float> out;
    for (const Column& column : columns()) out.push_back(column.width.value);
    return out;
  }

  // f(DataGrid&, Context<DataGrid>&) in one update of the grid.
  template <typename F>
  void update(F f) {
    // Everything f does belongs to a single update, so several calls can be tested together as one
    // step.
    scenario.update([&](Window&, App& app) { grid->update(app, f); });
  }

  // The window draws only an empty box, so no frame of the grid interferes with the values the
  // tests set.
  zuda::testing::PointerScenario scenario{[](Window&, App&) { return zuda::testing::box_at(0, 0, 10, 10); }};
  std::optional<Entity<DataGrid>> grid;
  std::optional<zuda::subscription::Subscription> notifications;
  std::optional<zuda::subscription::Subscription> events;
  // Counts from the fixture's creation and is never reset, so later expectations in a test are
  // cumulative.
  std::size_t notify_count = 0;
  std::vector<DataGridEvent> emitted;
};

Column resizable_column(std::string_view id, float width) {
  return Column(xstd::SharedString(id), xstd::SharedString(id)).set_width(px(width)).set_resizable(true);
}

TEST(DataGridState, ANewStateHasNoColumnsNoRowsAndThirtyTwoPixelRows) {
  GridFixture fixture;
  EXPECT_TRUE(fixture.columns().empty());
  const SharedDataGridState state = fixture.state();
  EXPECT_EQ(state->borrow()->size, 2);
  EXPECT_EQ(row_height(state->borrow()->size), px(32));
  EXPECT_EQ(state->borrow()->min_column_width, px(10));
  EXPECT_EQ(state->borrow()->max_column_width, px(1200));
  EXPECT_FALSE(state->borrow()->on_style);
  // The row count callback is set from the start and answers 0, so it can be called without a
  // check, whereas on_style starts out empty.
  fixture.scenario.update([&](Window&, App& app) { EXPECT_EQ((*state->borrow()->on_row_count)(app), 0u); });
}

TEST(DataGridState, RowHeightBySize) {
  const std::pair<std::uint8_t, float> cases[] = {{0, 26}, {1, 30}, {2, 32}, {3, 40}};
  // The size is printed as an int because a std::uint8_t would be streamed as a character.
  for (const auto& [size, height] : cases) EXPECT_EQ(row_height(size), px(height)) << int(size);
}

TEST(DataGridState, ColumnsAreReindexedAfterEveryChangeOfTheList) {
  GridFixture fixture({ix_column(), Column("name", "Name"), Column("date", "Date")});
  // The index column is pinned and gets no non-pinned place, so "name" counts from 0 although it
  // is second in the list.
  EXPECT_EQ(fixture.places(), (std::vector<Place>{{0, std::nullopt}, {1, 0}, {2, 1}}));

  // A pinned column keeps whatever non-pinned place it had.
  Column pinned("pinned", "Pinned");
  pinned.is_pinned = true;
  // A value that indexing a list this short could not produce, so finding it later proves it was
  // left alone.
  pinned.non_pinned_ix = 7;
  const SharedDataGridState state = fixture.state();
  zuda::model::VecEntity<Column> list = state->borrow()->columns;
  fixture.scenario.update([&](Window&, App& app) { list.add_entity_object_first(pinned, app); });
  // The new first column moves the others up by one in ix only. Their non-pinned places stay 0 and
  // 1, because a pinned column is not counted there.
  EXPECT_EQ(fixture.places(), (std::vector<Place>{{0, 7}, {1, std::nullopt}, {2, 0}, {3, 1}}));

  // A change made to the list entity directly, then notified.
  fixture.scenario.update([&](Window&, App& app) {
    list.entity().update(app, [](auto& list, auto& cx) {
      // Reversing the vector goes around the list's own methods, so the notification is what
      // triggers the new indices. The order is now date, name, index column, pinned.
      std::reverse(list.entities.begin(), list.entities.end());
      cx.notify();
    });
  });
  EXPECT_EQ(fixture.places(), (std::vector<Place>{{0, 0}, {1, 1}, {2, std::nullopt}, {3, 7}}));
}

TEST(Column, DefaultsBuildersAndDebugForm) {
  const Column plain("title", "Title");
  EXPECT_EQ(plain.column_type, ColumnType::Value);
  EXPECT_EQ(plain.value_type, xvalue::ValueType::Text);
  EXPECT_EQ(plain.column_sort, ColumnSort::Default);
  EXPECT_FALSE(plain.is_resizable || plain.is_pinned || plain.is_sortable || plain.is_movable);
  EXPECT_EQ(plain.width, px(0));
  // ix_column() is checked apart from the defaults because it differs from them: it is of type
  // Index, pinned, resizable and 50 px wide.
  EXPECT_TRUE(is_index(ix_column().column_type));

  const Column built = Column("at", "At").set_width(px(120)).set_value_type(xvalue::ValueType::Timestamptz).set_resizable(true);
  EXPECT_EQ(built.width, px(120));
  EXPECT_EQ(built.value_type, xvalue::ValueType::Timestamptz);
  EXPECT_TRUE(built.is_resizable);

  // Fixes the field order and the spelling of absent values and lengths. The index and the bounds
  // are zero because this column was never put in a list or drawn.
  EXPECT_EQ(fmt::format("{:?}", ix_column()),
            "Column { ix: 0, non_pinned_ix: None, id: \"ix\", name: \"\", column_type: Index, width: 50 px, "
            "bounds: Bounds { origin: Point { x: 0 px, y: 0 px }, size: Size { 0 px × 0 px } }, "
            "value_type: Text, column_sort: Default, is_sortable: false, is_movable: false, is_resizable: true, "
            "is_pinned: true }");
  EXPECT_EQ(column_sort_name(ColumnSort::Descending), "Descending");
}

TEST(DataGridLike, ResizeColumnFloorsAndClampsTheWidth) {
  const struct {
    float new_width;
    // The width is rounded down first and then held between 10 and 1200: 5.7 becomes 5 and is
    // raised to 10, 1500 is cut to 1200, and 123.9 becomes 123.
    float expected;
  } cases[] = {{5.7f, 10}, {1500, 1200}, {123.9f, 123}};
  for (const auto& c : cases) {
    GridFixture fixture({resizable_column("a", 50), resizable_column("b", 80)});
    // Only a copy is passed on. Its ix of 1 tells resize_column which entity in the list to
    // change.
    const Column b = fixture.columns()[1];
    fixture.update([&](DataGrid& grid, Context<DataGrid>& cx) { grid.resize_column(b, px(c.new_width), cx); });
    EXPECT_EQ(fixture.widths(), (std::vector<float>{50, c.expected})) << c.new_width;
    EXPECT_EQ(fixture.notify_count, 1u) << c.new_width;
    // The mark stays after the call, since nothing has finished the resize yet.
    EXPECT_EQ(fixture.state()->borrow()->resizing_column, 1u) << c.new_width;
  }
}

TEST(DataGridLike, ResizeColumnLeavesAloneWhatItMayNotChange) {
  Column fixed = resizable_column("fixed", 80);
  fixed.is_resizable = false;
  GridFixture fixture({resizable_column("a", 50), fixed});
  const std::vector<Column> columns = fixture.columns();

  fixture.update([&](DataGrid& grid, Context<DataGrid>& cx) { grid.resize_column(columns[1], px(200), cx); });
  EXPECT_EQ(fixture.widths(), (std::vector<float>{50, 80})) << "not resizable";
  EXPECT_EQ(fixture.notify_count, 0u) << "not resizable";

  // 50.6 rounds down to the 50 the column already has, so there is nothing to change or announce.
  fixture.update([&](DataGrid& grid, Context<DataGrid>& cx) { grid.resize_column(columns[0], px(50.6f), cx); });
  EXPECT_EQ(fixture.notify_count, 0u) << "the width it has";

  Column gone = columns[0];
  // The list holds two columns, so index 5 matches no entity.
  gone.ix = 5;
  fixture.update([&](DataGrid& grid, Context<DataGrid>& cx) { grid.resize_column(gone, px(200), cx); });
  EXPECT_EQ(fixture.widths(), (std::vector<float>{50, 80})) << "an ix past the list";
  EXPECT_EQ(fixture.notify_count, 1u) << "an ix past the list only notifies";
  // None of the three calls started a resize, so finishing now would have nothing to report.
  EXPECT_EQ(fixture.state()->borrow()->resizing_column, std::nullopt);
}

TEST(DataGridLike, AResizeBackToTheStartingWidthSetsItAgain) {
  GridFixture fixture({resizable_column("a", 50)});
  // The drag's copy keeps the width from before the drag.
  const Column copy = fixture.columns()[0];
  fixture.update([&](DataGrid& grid, Context<DataGrid>& cx) { grid.resize_column(copy, px(90), cx); });
  fixture.update([&](DataGrid& grid, Context<DataGrid>& cx) { grid.resize_column(copy, px(50), cx); });
  EXPECT_EQ(fixture.widths(), (std::vector<float>{50}));
  EXPECT_EQ(fixture.notify_count, 2u);
}

// The statement runs in a child process, and its error output has to contain the message. The
// raised minimum of 1300 exceeds the default maximum of 1200, so no width could satisfy both.
// GoogleTest runs suites whose name ends in DeathTest before the others.
TEST(DataGridLikeDeathTest, AMinimumAboveTheMaximumStops) {
  EXPECT_DEATH(
      {
        GridFixture fixture({resizable_column("a", 50)});
        fixture.state()->borrow_mut()->min_column_width = px(1300);
        const Column a = fixture.columns()[0];
        fixture.update([&](DataGrid& grid, Context<DataGrid>& cx) { grid.resize_column(a, px(100), cx); });
      },
      "assertion failed: min <= max");
}

TEST(DataGridLike, EdgeScrollingMovesTheOffsetOnePixelPerCall) {
  // A grid from x = 100 to x = 500.
  const struct {
    const char* name;
    float column_right;
    float pointer_x;
    // The change of the horizontal offset per call. It is nonzero only when the pointer has left
    // the grid and the column's edge is near the side it left by: 10 px is near enough, 20 px is
    // not.
    float step;
  } cases[] = {
      {"pointer left of the grid, column edge 10 px inside", 110, 70, 1},
      {"pointer left of the grid, column edge 20 px inside", 120, 70, 0},
      {"pointer right of the grid, column edge 10 px inside", 490, 530, -1},
      {"pointer right of the grid, column edge 20 px inside", 480, 530, 0},
      {"pointer inside", 110, 300, 0},
  };
  for (const auto& c : cases) {
    GridFixture fixture;
    // A drawn grid would have these from layout. The origin of 100 plus the width of 400 puts the
    // right edge at 500.
    fixture.state()->borrow_mut()->bounds = {{px(100), px(0)}, {px(400), px(300)}};
    // Both parts are nonzero, so a vertical offset that was reset or moved would be noticed.
    fixture.state()->borrow_mut()->horizontal_scroll_handle.set_offset({px(-40), px(-8)});
    // The header cell is 60 px wide and ends at column_right; for 110 it runs from 50 to 110 and
    // so begins left of the grid.
    const Bounds<Pixels> header{{px(c.column_right - 60), px(0)}, {px(60), px(32)}};
    for (int call = 0; call < 2; ++call) {
      fixture.update([&](DataGrid& grid, Context<DataGrid>&) {
        grid.scroll_table_by_col_resizing(header, {px(c.pointer_x), px(10)});
      });
    }
    const geometry::Point<Pixels> offset = fixture.state()->borrow()->horizontal_scroll_handle.offset();
    // Two calls add up: a step of 1 takes -40 to -38, and a step of -1 takes it to -42.
    EXPECT_EQ(offset.x, px(-40 + 2 * c.step)) << c.name;
    EXPECT_EQ(offset.y, px(-8)) << c.name;
  }
}

TEST(DataGridLike, FinishingAResizeEmitsEveryWidthOnceWhenAWidthChanged) {
  GridFixture fixture({ix_column(), resizable_column("a", 80), resizable_column("b", 120)});
  fixture.update([&](DataGrid& grid, Context<DataGrid>& cx) { grid.finish_column_resize(cx); });
  EXPECT_TRUE(fixture.emitted.empty()) << "no resize under way";
  EXPECT_EQ(fixture.notify_count, 0u);

  const Column a = fixture.columns()[1];
  // The first finish emits and clears the mark, so the second one in the same update finds no
  // resize and stays silent.
  fixture.update([&](DataGrid& grid, Context<DataGrid>& cx) {
    grid.resize_column(a, px(97), cx);
    grid.finish_column_resize(cx);
    grid.finish_column_resize(cx);
  });
  // The list includes the pinned index column and the untouched b, not just the column that
  // changed.
  EXPECT_EQ(fixture.emitted, (std::vector<DataGridEvent>{DataGridEvent::columns_resized({px(50), px(97), px(120)})}));
  EXPECT_EQ(fmt::format("{:?}", fixture.emitted.at(0)), "ColumnsResized([50 px, 97 px, 120 px])");
  EXPECT_EQ(fixture.state()->borrow()->resizing_column, std::nullopt);
}

TEST(DataGridActions, TheFiveTableActionsAreRegisteredAndIgnoreTheirData) {
  const std::vector<zuda::action::ActionRegistration> registered = zuda::action::registered_actions();
  for (std::string_view name : {"table::Cancel", "table::SelectPreviousRow", "table::SelectNextRow",
                                "table::SelectPreviousColumn", "table::SelectNextColumn"}) {
    const auto found = std::find_if(registered.begin(), registered.end(),
                                    [&](const zuda::action::ActionRegistration& r) { return r.name == name; });
    // Stops here when the name is missing, because the lines below dereference the iterator.
    ASSERT_NE(found, registered.end()) << name;
    EXPECT_FALSE(found->json_schema()) << name;
    // Arbitrary data: building must succeed although these actions take no fields.
    auto built = found->build(nlohmann::ordered_json{{"any", 1}});
    ASSERT_TRUE(built.has_value()) << name;
    EXPECT_EQ((*built)->name(), name);
  }
  EXPECT_TRUE(xaction::Cancel{}.partial_eq(xaction::Cancel{}));
  // Two actions of different types can be compared and are simply unequal.
  EXPECT_FALSE(xaction::Cancel{}.partial_eq(xaction::SelectNextRow{}));
}

}  // namespace
}  // namespace headless::data_grid
