// The kit's data grid drawn through the offscreen renderer with the real
// fonts, in light and in dark: the radix frame, header row and row lines,
// and a cell of each kind (row numbers, a number, text cut at its first
// line, a zoned and an unzoned time, a UUID left empty, booleans).

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "headless/data_grid/column.h"
#include "lomira_ui/components/data_grid.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_icon_assets.h"
#include "radix_themes/xtheme/theme.h"
#include "xvalue/date_time.h"
#include "xvalue/uuid.h"
#include "xvalue/value.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"
#include "zuda_gl/testing/gl_windows.h"
#include "zuda_gl/testing/golden.h"
#include "zuda_text/testing/test_fonts.h"

namespace lomira_ui::components::data_grid_pixels_test {
namespace {

using headless::data_grid::Column;
using xsystem::xtheme::ThemeMode;
using xvalue::Value;
using xvalue::ValueType;
using zuda::App;
using zuda::components::Div;
using zuda::window::Window;

// Draws one small grid per theme mode and compares the finished frame with a stored image. The
// column list and the row table are built apart and meet in the cell callback, which pairs a
// column with the value one place to its left, so the two must change together. The setup closure
// installs the themes, the first build creates the grid entity and fills it, and later builds
// reuse it. Pointer, column widths and animation are brought to rest before the image is taken.
const std::filesystem::path kGoldens = LOMIRA_UI_GOLDENS_DIR;

using Cells = std::vector<std::optional<Value>>;

// The type given here agrees with the kind of Value that rows() holds at the same position.
Column column(const char* id, const char* name, ValueType type, float width) {
  return Column(xstd::SharedString(std::string_view(id)), xstd::SharedString(std::string_view(name)))
      .set_width(geometry::px(width))
      .set_value_type(type)
      .set_resizable(true);
}

// The row-number column comes first, so the data starts at index 1: "amount" is column 1 and takes
// cell 0 of a row, "done" is column 6 and takes cell 5.
std::vector<Column> columns() {
  return {headless::data_grid::ix_column(),
          column("amount", "Amount", ValueType::F64, 90),
          column("note", "Note", ValueType::Text, 140),
          column("at", "At (UTC)", ValueType::Timestamptz, 210),
          column("local", "Local", ValueType::Timestamp, 180),
          column("id", "Id", ValueType::Uuid, 60),
          column("done", "Done", ValueType::Boolean, 70)};
}

// A row holds six cells, in the order of the data columns. The cell callback indexes them
// unchecked, so a missing value is written as nullopt: leaving it out would shift the later cells
// and read past the row's end.
std::vector<Cells> rows() {
  using namespace std::chrono;
  // Gives a time in January 2024 with fixed minutes and seconds: moment(2, 3) is 2024-01-02
  // 03:04:05. The result is dereferenced unchecked, so the arguments must form a real date and
  // time.
  const auto moment = [](int day, int hour) {
    // The type is spelled std::chrono::day because the parameter `day` hides the name from the
    // using directive.
    return *xvalue::DateTime::from(year_month_day(year(2024), month(1), std::chrono::day(static_cast<unsigned>(day))),
                                   hours(hour) + minutes(4) + seconds(5));
  };
  // The notes cover text after a line break, no break at all, and a break as the last character.
  return {
      {Value(3.5), Value(xstd::SharedString("First line\nsecond line")), Value(xvalue::Timestamptz{moment(2, 3)}),
       Value(xvalue::Timestamp{moment(2, 3)}), Value(xvalue::Uuid{}), Value(true)},
      {Value(1250.0), Value(xstd::SharedString("One line")), Value(xvalue::Timestamptz{moment(3, 14)}),
       Value(xvalue::Timestamp{moment(3, 14)}), std::nullopt, Value(false)},
      {Value(-7.25), Value(xstd::SharedString("Ends in a line feed\n")), std::nullopt, std::nullopt, std::nullopt,
       Value(true)},
  };
}

std::shared_ptr<zuda::testing::TestPlatform> gl_platform() {
  auto platform = std::make_shared<zuda::testing::TestPlatform>();
  zuda_text::testing::use_linux_text_system(*platform);
  zuda_gl::testing::use_gl_renderers(*platform);
  return platform;
}

TEST(DataGridPixels, TheRadixGridWithACellOfEachKindInLightAndDark) {
  for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
    const bool dark = mode == ThemeMode::Dark;
    // The slot is shared with the build closure and outlasts a single build, so that the grid
    // keeps its state, such as column widths, from one redraw to the next.
    auto grid = std::make_shared<std::optional<zuda::Entity<DataGrid>>>();
    auto data = std::make_shared<std::vector<Cells>>(rows());
    zuda::testing::PointerScenario scenario(gl_platform(), [grid, data](Window&, App& app) {
      const xtheme::Theme& theme = app.global<xtheme::Theme>();
      if (!*grid) {
        *grid = data_grid_entity(app);
        (*grid)->update(app, [&](DataGrid& g, zuda::Context<DataGrid>&) {
          zuda::model::VecEntity<Column> list = g.state_ref()->columns;
          for (Column& c : columns()) list.add_entity_object(std::move(c), app);
          g.on_row_count_([data](App&) { return data->size(); });
          g.on_render_cell_([data](Div cell, std::size_t row, const Column& c, Window&, App& app) -> std::optional<Div> {
            // Column 0 has no entry in the data, so it is handled before the index is lowered by
            // one.
            if (c.ix == 0) return render_ix_cell(std::move(cell), row, app);
            return render_cell(std::move(cell), row, c, (*data)[row][c.ix - 1], app);
          });
        });
      }
      Div root = zuda::components::div().size_full().p_4().bg(theme.content_bg());
      // The first star opens the shared pointer, the second the optional, which the branch above
      // has filled by now.
      Div frame = zuda::testing::sized_box(780, 170).child(**grid);
      return std::move(root).child(std::move(frame));
    }, zuda::testing::ScenarioRoot::View, [mode](App& app) {
      app.set_asset_manager(std::make_shared<testing::RadixIconAssets>());
      // The same radix theme, with its mode set, is installed as a global and passed to the kit
      // theme, so both agree on light or dark.
      radix_themes::xtheme::Theme radix;
      radix.set_theme_mode_(mode);
      app.set_global(radix);
      app.set_global(xtheme::Theme(xtheme::ThemeVariant::Radix, radix, quillet_ui::xtheme::Theme().set_density(0)));
    });
    // A point right of and below the 780 by 170 frame, so that no row or header is drawn hovered.
    scenario.move_to(1000, 740);
    scenario.redraw();
    scenario.redraw();  // the body's cells take their header cells' widths
    scenario.platform().dispatcher().advance_clock(std::chrono::milliseconds(200));  // past the check marks' fade-in
    scenario.redraw();
    const auto image = zuda_gl::testing::shown_image(scenario.native());
    // An ASSERT, because the next check dereferences the image. A mismatch there is an EXPECT, so
    // dark is still compared when light differs.
    ASSERT_TRUE(image) << image.error().report();
    EXPECT_TRUE(zuda_gl::testing::matches_golden(
        *image, kGoldens / (dark ? "data_grid_dark.png" : "data_grid_light.png"), {.channel = 8, .pixels = 200}));
  }
}

}  // namespace
}  // namespace lomira_ui::components::data_grid_pixels_test
