// The radix data grid: the five refinements it gives the behaviour-only
// grid, and the wrapper that pushes them in at every render without
// touching the grid's own state.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "geometry/length.h"
#include "headless/data_grid/column.h"
#include "headless/data_grid/data_grid.h"
#include "radix_themes/components/xdata_grid/data_grid.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/style/box_shadow.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"

namespace radix_themes::components::xdata_grid {
namespace {

using geometry::AbsoluteLength;
using geometry::DefiniteLength;
using geometry::px;
using xtheme::Theme;

// The styles are a function of the theme alone, so they can be checked here with no grid and no
// window. The second test then compares the grid's stored styles with the same function's result.
TEST(RadixDataGrid, TheFiveRefinements) {
  const Theme theme;
  const auto& gray = theme.theme_polychromy().muted_color();
  const DataGridStyles styles = data_grid_styles(theme);

  EXPECT_EQ(styles.root.border_widths.left, AbsoluteLength(px(1)));
  EXPECT_EQ(styles.root.border_widths.bottom, AbsoluteLength(px(1)));
  EXPECT_EQ(styles.root.corner_radii.top_left, AbsoluteLength(px(8)));
  EXPECT_EQ(styles.root.corner_radii.bottom_right, AbsoluteLength(px(8)));
  // The outer frame uses the solid scale, while the lines between cells and rows below use the
  // alpha scale, which lets the row's background show through.
  EXPECT_EQ(styles.root.border_color, gray.scale.step(5));

  // Every cell, the last of a row too, draws its right border.
  for (const StyleRefinement* cell : {&styles.cell, &styles.head}) {
    EXPECT_EQ(cell->border_widths.right, AbsoluteLength(px(1)));
    // With a left border as well, two neighbouring cells would draw a 2 px line between them.
    EXPECT_EQ(cell->border_widths.left, std::nullopt);
    EXPECT_EQ(cell->border_color, gray.alpha_scale.step(5));
    EXPECT_EQ(cell->padding.left, DefiniteLength(px(12)));
    EXPECT_EQ(cell->padding.right, DefiniteLength(px(12)));
  }
  EXPECT_EQ(styles.cell.padding.top, std::nullopt) << "body cells keep the row's height";
  // The head cells do get vertical padding, so the head row grows with its content where the body
  // rows do not.
  EXPECT_EQ(styles.head.padding.top, DefiniteLength(px(12)));

  // Rows are separated by a line drawn inside them, which takes no space.
  const zuda::style::BoxShadows line{zuda::style::BoxShadow{.blur_radius = px(0), .color = gray.alpha_scale.step(5),
                                                            .inset = true, .offset = {px(0), px(-1)},
                                                            .spread_radius = px(0)}};
  // An inset shadow without blur or spread, moved up by 1 px, leaves a 1 px strip along the bottom
  // edge. A real border there would take that pixel from the row's height.
  EXPECT_EQ(styles.row.box_shadow, line);
  EXPECT_EQ(styles.head_row.box_shadow, line);
  EXPECT_EQ(styles.row.background, std::nullopt);
  EXPECT_EQ(styles.head_row.background, zuda::style::Background(gray.scale.step(2)));
  // Set to zero, not left unset, so that the inset line is the head row's one separator.
  EXPECT_EQ(styles.head_row.border_widths.bottom, AbsoluteLength(px(0)));

  for (const StyleRefinement* row : {&styles.row, &styles.head_row}) {
    // The text refinement is optional and is read through a pointer below, so its absence has to
    // end the test.
    ASSERT_TRUE(row->text);
    EXPECT_EQ(row->text->color, gray.scale.step(12));
    EXPECT_EQ(row->text->font_size, AbsoluteLength(px(16)));
    EXPECT_EQ(row->text->line_height, DefiniteLength(px(24)));
  }
  EXPECT_EQ(styles.head_row.text->font_weight, zuda::font::FontWeight{600.0f});
  EXPECT_EQ(styles.row.text->font_weight, std::nullopt);
}

// The skin writes its refinements into the grid at each render and leaves
// what the grid owns (its columns, their widths) as it was.
TEST(RadixDataGrid, RenderingPushesTheStylesAndKeepsTheGridsState) {
  // Declared before the scenario and outside the builder: the builder runs at each draw and has to
  // find the same entity again, and the test reads it afterwards.
  std::optional<zuda::Entity<DataGrid>> skin;
  zuda::testing::PointerScenario scenario(
      std::make_shared<zuda::testing::TestPlatform>(),
      [&](zuda::window::Window&, zuda::App& app) {
        // The grid is made in the first draw, when an app is available. Making it in each draw
        // would start over with an empty state, and nothing would be left to preserve.
        if (!skin) {
          auto grid = headless::data_grid::data_grid_entity(app);
          // The copy is a handle to the grid's column list: the column added through it is found
          // in the grid's state at the end. The borrow ends with this statement, before the list
          // is changed.
          zuda::model::VecEntity<headless::data_grid::Column> columns = grid.read(app).state()->borrow()->columns;
          columns.add_entity_object(headless::data_grid::Column("a", "A").set_width(px(120)), app);
          // The radix wrapper takes the grid over; from here on the test reaches the grid's state
          // through the wrapper.
          skin = data_grid_entity_from_entity(std::move(grid), app);
        }
        return zuda::testing::sized_box(400, 300).child(*skin);
      },
      zuda::testing::ScenarioRoot::View, [](zuda::App& app) { app.set_global(Theme()); });
  scenario.update([&](zuda::window::Window&, zuda::App& app) {
    // A fresh default theme equals the installed one, so these are the styles that the render
    // should have written.
    const DataGridStyles expected = data_grid_styles(Theme());
    auto state = skin->read(app).state()->borrow();
    EXPECT_EQ(state->style, expected.root);
    EXPECT_EQ(state->row_style, expected.row);
    EXPECT_EQ(state->cell_style, expected.cell);
    EXPECT_EQ(state->head_row_style, expected.head_row);
    EXPECT_EQ(state->head_style, expected.head);
    // The width was set before the first styles were pushed in. Finding 120 px here shows that the
    // push left the columns alone.
    EXPECT_EQ(state->columns.entities(app).front().read(app).width, px(120));
  });
}

}  // namespace
}  // namespace radix_themes::components::xdata_grid
