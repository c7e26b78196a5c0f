// The kit's data grid: its events on both levels, the closures it stores in
// the shared state, the quillet stop; and the radix cells drawn in a grid
// (the fake text system draws one sprite per visible character, so a
// cell's sprites tell what it shows and where).

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "headless/data_grid/column.h"
#include "headless/data_grid/data_grid.h"
#include "headless/data_grid/data_grid_event.h"
#include "lomira_ui/components/data_grid.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_icon_assets.h"
#include "radix_themes/xtheme/theme.h"
#include "xvalue/date_time.h"
#include "xvalue/uuid.h"
#include "xvalue/value.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/scene/scene.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/window.h"

namespace lomira_ui::components::kit_data_grid_test {
namespace {

using geometry::px;
using headless::data_grid::Column;
using headless::data_grid::DataGridEvent;
using xvalue::Value;
using xvalue::ValueType;
using zuda::app::App;
using zuda::components::Div;
using zuda::entity::Entity;
using zuda::window::Window;

using Cells = std::vector<std::optional<Value>>;
// The check marks drawn in the boolean cells of rows 0 and 1.
using Marks = std::pair<std::size_t, std::size_t>;

// Places the kit's grid in a scripted window over rows held in memory and reads the outcome back
// from the painted scene. GridWindow creates the grid in its first build and wires the count and
// cell closures to the shared rows; its cell() turns a row and column into a rectangle and counts
// the sprites in it. The sizes here feed that rectangle, so they must match what the grid lays
// out. Column 0 is the row numbers, and data column n reads cell n - 1 of its row.
constexpr float kColumnWidth = 110;
constexpr float kDateWidth = 200;
constexpr float kIxWidth = 50;
constexpr float kRowHeight = 32;  // the grid's default size

// The id doubles as the title. Header text draws sprites too, which cell() leaves out by starting
// below the header row.
Column value_column(const char* id, ValueType type, float width = kColumnWidth) {
  return Column(xstd::SharedString(std::string_view(id)), xstd::SharedString(std::string_view(id)))
      .set_width(px(width))
      .set_value_type(type);
}

xvalue::DateTime moment() {
  using namespace std::chrono;
  // Dereferenced unchecked, which holds because the date and time are fixed and real.
  return *xvalue::DateTime::from(year_month_day(year(2024), month(1), day(2)), hours(3) + minutes(4) + seconds(5));
}

// A kit grid over `rows` filling an 800 × 600 window: the row numbers,
// then `columns`.
class GridWindow {
 public:
  // The build closure captures `this`, so the object has to stay where it was built: after a copy
  // or move, the closure would still point at the old one.
  explicit GridWindow(std::vector<Column> columns, std::vector<Cells> rows,
                      xtheme::ThemeVariant variant = xtheme::ThemeVariant::Radix)
      : columns_(std::move(columns)),
        rows_(std::make_shared<std::vector<Cells>>(std::move(rows))),
        scenario_(
            std::make_shared<zuda::testing::TestPlatform>(),
            [this](Window&, App& app) {
              // The grid needs an App, which is at hand inside the build. Later builds reuse the
              // entity and so keep its column widths.
              if (!grid_) create(app);
              return zuda::testing::sized_box(800, 600).child(*grid_);
            },
            zuda::testing::ScenarioRoot::View, [variant](App& app) {
              app.set_asset_manager(std::make_shared<testing::RadixIconAssets>());
              app.set_global(radix_themes::xtheme::Theme());
              app.set_global(xtheme::Theme(variant, radix_themes::xtheme::Theme(), quillet_ui::xtheme::Theme()));
            }) {
    // The body's cells take the widths their header cells were drawn at.
    scenario_.redraw();
  }

  zuda::testing::PointerScenario& scenario() { return scenario_; }
  const Entity<DataGrid>& grid() const { return *grid_; }
  // Hands out the vector that the grid's closures read, so a test can change the data in place and
  // see it after the next redraw.
  std::vector<Cells>& rows() { return *rows_; }

  // The sprites drawn inside the body cell of `column` (0: the row
  // numbers) in row `row`: their count and the right end of the last.
  struct Drawn {
    // Both values stay 0 for an empty cell, so check the count before reading anything into
    // `right`.
    std::size_t sprites = 0;
    float right = 0;  // from the cell's left edge
  };
  Drawn cell(std::size_t row, std::size_t column) {
    // Starts after one pixel at the grid's edge and the row numbers, then adds the data columns to
    // the left. With columns 110 wide, column 3 starts at 1 + 50 + 110 + 110 = 271.
    float left = 1 + kIxWidth;
    for (std::size_t c = 1; c < column; ++c) left += columns_[c - 1].width.value;
    // The loop does not run for column 0, which starts at the grid's edge and not after the row
    // numbers.
    if (column == 0) left = 1;
    const float width = column == 0 ? kIxWidth : columns_[column - 1].width.value;
    // The extra one skips the header: row 0 starts at 33, row 2 at 97.
    const float top = 1 + kRowHeight * static_cast<float>(row + 1);
    return scenario_.update([&](Window& window, App&) {
      Drawn drawn;
      for (const zuda::scene::MonochromeSprite& sprite : window.rendered_frame().scene.monochrome_sprites()) {
        const float x = sprite.bounds.origin.x.value;
        // Uses the middle of the sprite, so that a glyph box reaching a little over the row's edge
        // still counts for its row.
        const float y = sprite.bounds.origin.y.value + sprite.bounds.size.height.value / 2;
        // The near edges are included and the far ones are not, so a sprite on a shared edge
        // belongs to one cell only.
        if (x < left || x >= left + width || y < top || y >= top + kRowHeight) continue;
        ++drawn.sprites;
        // Keeps the largest end, so the result does not depend on the order of sprites in the
        // scene.
        drawn.right = std::max(drawn.right, x + sprite.bounds.size.width.value - left);
      }
      return drawn;
    });
  }

 private:
  void create(App& app) {
    grid_ = data_grid_entity(app);
    grid_->update(app, [&](DataGrid& grid, zuda::entity::Context<DataGrid>&) {
      zuda::model::VecEntity<Column> list = grid.state_ref()->columns;
      // Added before the data columns, which gives it index 0; the cell closure below relies on
      // that.
      list.add_entity_object(headless::data_grid::ix_column(), app);
      // `columns_` is kept after this loop, because cell() needs the widths.
      for (const Column& column : columns_) list.add_entity_object(column, app);
      // The closures hold the rows by shared pointer and not through `this`, so the data lives as
      // long as the grid keeps them.
      grid.on_row_count_([rows = rows_](App&) { return rows->size(); });
      grid.on_render_cell_([rows = rows_](Div cell, std::size_t row, const Column& column, Window&,
                                          App& app) -> std::optional<Div> {
        if (column.ix == 0) return render_ix_cell(std::move(cell), row, app);
        // The index is not checked, so each row needs an entry for every data column, nullopt
        // where there is no value.
        return render_cell(std::move(cell), row, column, (*rows)[row][column.ix - 1], app);
      });
    });
  }

  std::vector<Column> columns_;
  std::shared_ptr<std::vector<Cells>> rows_;
  std::optional<Entity<DataGrid>> grid_;
  // Declared last, so that the columns, rows and grid slot its build closure uses are constructed
  // before it and destroyed after it.
  zuda::testing::PointerScenario scenario_;
};

TEST(KitDataGrid, EveryEventReachesTheKitOnceAfterTheGridItself) {
  GridWindow w({}, {});
  std::vector<std::pair<std::string, DataGridEvent>> heard;
  // Declared after `heard`, so the subscriptions are gone before the vector their callbacks write
  // to.
  std::vector<zuda::subscription::Subscription> subscriptions;
  w.scenario().update([&](Window&, App& app) {
    // There are three levels: the kit's grid holds a skin, and the skin holds the headless grid,
    // where the event starts.
    const Entity<headless::data_grid::DataGrid> inner = w.grid().read(app).skin().read(app).grid();
    // The kit's listener is registered first but expected to hear second, so the order cannot come
    // from registration.
    subscriptions.push_back(app.on_notify_entity_event<DataGridEvent>(
        w.grid(), [&](const DataGridEvent& event, App&) { heard.emplace_back("kit", event); }));
    subscriptions.push_back(app.on_notify_entity_event<DataGridEvent>(
        inner, [&](const DataGridEvent& event, App&) { heard.emplace_back("grid", event); }));
  });
  const DataGridEvent resized = DataGridEvent::columns_resized({px(50), px(97)});
  w.scenario().update([&](Window&, App& app) {
    w.grid().read(app).skin().read(app).grid().update(
        app, [&](headless::data_grid::DataGrid&, zuda::entity::Context<headless::data_grid::DataGrid>& cx) {
          cx.emit(resized);
        });
  });
  // An exact count shows that neither level hears the event twice, and guards the indexing below.
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].first, "grid");
  EXPECT_EQ(heard[1].first, "kit");
  EXPECT_EQ(heard[1].second, resized);
}

TEST(KitDataGrid, ClosuresStoredThroughTheKitAreTheOnesTheGridCalls) {
  GridWindow w({value_column("n", ValueType::I32)}, {{Value(std::int32_t{7})}});
  w.scenario().update([&](Window&, App& app) {
    const auto& kit_state = w.grid().read(app).state();
    const auto& grid_state = w.grid().read(app).skin().read(app).grid().read(app).state();
    // The test set these closures on the kit's grid alone; finding them equal in the inner grid's
    // state shows that both levels use the same ones.
    EXPECT_EQ(kit_state->borrow()->on_render_cell, grid_state->borrow()->on_render_cell);
    EXPECT_EQ(kit_state->borrow()->on_row_count, grid_state->borrow()->on_row_count);
  });
  // The value 7 is a single character, so one sprite means that the closure was called and its
  // cell painted.
  EXPECT_EQ(w.cell(0, 1).sprites, 1u) << "the grid drew the kit's cell";
}

// What each value type shows, and where: numbers and dates at the cell's
// right end, text at its left; the first line only; nothing for a UUID, an
// unknown type or no value.
TEST(KitDataGrid, EachValueTypeFillsItsCellAsItShould) {
  const xvalue::Uuid uuid{};
  // The uuid and unknown columns do get values in row 0, so their empty cells follow from the
  // column's type and not from missing data.
  GridWindow w({value_column("number", ValueType::F64), value_column("text", ValueType::Text),
                value_column("zoned", ValueType::Timestamptz, kDateWidth),
                value_column("plain", ValueType::Timestamp, kDateWidth), value_column("uuid", ValueType::Uuid, 60),
                value_column("unknown", ValueType::Unknown, 60)},
               {
                   {Value(3.5), Value(xstd::SharedString("a\nb")), Value(xvalue::Timestamptz{moment()}),
                    Value(xvalue::Timestamp{moment()}), Value(uuid), Value(xstd::SharedString("x"))},
                   {std::nullopt, Value(xstd::SharedString("a\n")), std::nullopt, std::nullopt, std::nullopt,
                    std::nullopt},
                   {std::nullopt, Value(xstd::SharedString("abcdefgh")), std::nullopt, std::nullopt, std::nullopt,
                    std::nullopt},
               });
  // Spaces draw no sprite. The zoned time has 23 characters with two spaces, which leaves 21; the
  // plain one has 19 with one space, which leaves 18. The ellipsis counts as one.
  const struct {
    std::size_t row, column, sprites;
    const char* what;
  } cases[] = {
      {0, 1, 3, "3.5"},
      {0, 2, 2, "a… (first line, then the ellipsis)"},
      {1, 2, 2, "a… (a trailing line feed)"},
      {2, 2, 8, "a long single line, whole"},
      {0, 3, 21, "2024-01-02 03:04:05 UTC"},
      {0, 4, 18, "2024-01-02 03:04:05"},
      {0, 5, 0, "a UUID"},
      {0, 6, 0, "an unknown type"},
      {1, 1, 0, "no value"},
      {0, 0, 1, "row number 1"},
      {2, 0, 1, "row number 3"},
  };
  for (const auto& c : cases) EXPECT_EQ(w.cell(c.row, c.column).sprites, c.sprites) << c.what;
  // The expected right end is the width less the padding and one pixel more: 110 - 12 - 1 = 97 for
  // the number and 200 - 12 - 1 = 187 for the date, give or take 4.
  const float padding = 12;
  EXPECT_NEAR(w.cell(0, 1).right, kColumnWidth - padding - 1, 4.0f) << "a number ends at the cell's end";
  EXPECT_NEAR(w.cell(0, 4).right, kDateWidth - padding - 1, 4.0f) << "so does a date";
  EXPECT_LT(w.cell(0, 2).right, kColumnWidth / 2) << "text keeps to the left";
}

TEST(KitDataGrid, RowNumbersCountFromOne) {
  // Twelve rows take the numbers from one digit to two: index 8 shows 9 and index 9 shows 10. Each
  // row still holds one empty cell, because the cell closure reads it.
  std::vector<Cells> rows(12, Cells{std::nullopt});
  GridWindow w({value_column("n", ValueType::I32)}, std::move(rows));
  EXPECT_EQ(w.cell(8, 0).sprites, 1u) << "9";
  EXPECT_EQ(w.cell(9, 0).sprites, 2u) << "10";
  EXPECT_NEAR(w.cell(9, 0).right, kIxWidth - 12 - 1, 4.0f);
}

// Each boolean cell shows its own value, follows the data, and a click
// changes nothing: the grid writes no cell back.
TEST(KitDataGrid, BooleanCellsShowTheirOwnValuesEveryFrame) {
  GridWindow w({value_column("flag", ValueType::Boolean)}, {{Value(true)}, {Value(false)}});
  // Draws a new frame before counting, so whatever a test changed beforehand, data or clicks, is
  // in the result.
  const auto marks = [&] {
    w.scenario().platform().dispatcher().advance_clock(std::chrono::milliseconds(200));  // past the fade-in
    w.scenario().redraw();
    return std::pair(w.cell(0, 1).sprites, w.cell(1, 1).sprites);
  };
  EXPECT_EQ(marks(), (Marks{1, 0}));

  // Swaps the two values inside the shared vector; the grid itself is told nothing.
  w.rows() = {{Value(false)}, {Value(true)}};
  EXPECT_EQ(marks(), (Marks{0, 1})) << "the new data shows";

  // By now row 1 is checked and row 0 is not, so the clicks try both turning a mark off and
  // turning one on.
  w.scenario().click_element({zuda::element::ElementId(std::string("BooleanCell:1:1"))});
  w.scenario().click_element({zuda::element::ElementId(std::string("BooleanCell:0:1"))});
  EXPECT_EQ(marks(), (Marks{0, 1})) << "clicks change nothing";
}

TEST(KitDataGrid, UnderQuilletACellIsAFreshEmptyBox) {
  // No window is opened: the cell functions are called directly, since a whole grid stops under
  // this theme, as the last test shows.
  zuda::app::AppManager manager;
  App& app = manager.app();
  app.set_global(radix_themes::xtheme::Theme());
  app.set_global(xtheme::Theme(xtheme::ThemeVariant::Quillet, radix_themes::xtheme::Theme(), quillet_ui::xtheme::Theme()));
  const auto given = [] {
    Div cell = zuda::components::div();
    // Marks the cell passed in. If it were handed back, its style would differ from the default
    // one.
    cell.style().flex_grow = 3.0f;
    return cell;
  };
  const Column column = value_column("n", ValueType::F64);
  EXPECT_EQ(render_cell(given(), 0, column, Value(3.5), app).style(), zuda::style::StyleRefinement());
  EXPECT_EQ(render_ix_cell(given(), 0, app).style(), zuda::style::StyleRefinement());
}

TEST(KitDataGridDeathTest, UnderQuilletTheGridStops) {
  // The stop comes while GridWindow is being constructed, so the declaration alone is enough.
  EXPECT_DEATH(GridWindow w({}, {}, xtheme::ThemeVariant::Quillet), "not yet implemented");
}

}  // namespace
}  // namespace lomira_ui::components::kit_data_grid_test
