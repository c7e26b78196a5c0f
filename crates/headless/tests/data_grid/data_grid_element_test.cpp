/*
 * Draws a real grid in a simulated window and checks where its parts land. GridScene supplies the
 * render callbacks, which put probe elements into header cells, rows and cells; when a frame is
 * prepainted, the probes write their bounds into one shared map that the tests read by key. The
 * grid entity is created while the first frame is built and kept for later ones, so scroll offsets
 * and resized widths carry over from frame to frame. A test therefore needs a drawn frame before
 * it touches the grid's state, and a fresh redraw after a change before it reads positions.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "geometry/length.h"
#include "headless/data_grid/column.h"
#include "headless/data_grid/data_grid.h"
#include "headless/data_grid/data_grid_event.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/scrollbar.h"
#include "zuda/mouse/scroll_delta.h"
#include "zuda/subscription/subscription.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/styled_test_element.h"
#include "zuda/window/window.h"

namespace headless::data_grid {
namespace {

using geometry::Bounds;
using geometry::Pixels;
using geometry::px;
using zuda::app::App;
using zuda::components::Div;
using zuda::entity::Context;
using zuda::entity::Entity;
using zuda::window::Window;

// Plain floats, so that expected bounds can be written as literals and compared exactly.
struct Box {
  float x, y, width, height;
  friend bool operator==(const Box&, const Box&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Box. A
// failure then reads "50,0 100x31" instead of a dump of bytes.
void PrintTo(const Box& b, std::ostream* os) { *os << b.x << "," << b.y << " " << b.width << "x" << b.height; }

using Probes = std::map<std::string, Box>;

// A box filling its parent that records where it was prepainted under `key`.
zuda::testing::StyledTestElement probe(std::shared_ptr<Probes> probes, std::string key, bool absolute = false) {
  zuda::style::Style style;
  // At full relative size the probe reports the space its parent leaves for content, not the
  // parent's outer box. That is why a 32 px header with a 1 px border is recorded as 31 high.
  style.size.width = style.size.height = geometry::Length(geometry::relative(1.0f));
  // Out of the flow, the probe takes no room from siblings that share its parent, as the cells of
  // a row do.
  if (absolute) {
    style.position = xlayout::Position::Absolute;
    style.inset.top = style.inset.left = geometry::Length(px(0));
  }
  // The callback shares ownership of the map, so it can write for as long as the element lives.
  // Prepainting the same key again overwrites the earlier bounds.
  return zuda::testing::StyledTestElement(style).on_prepaint(
      [probes = std::move(probes), key = std::move(key)](const zuda::element::UniqueElementId*,
                                                         const Bounds<Pixels>& b, Window&, App&) {
        (*probes)[key] = {b.origin.x.value, b.origin.y.value, b.size.width.value, b.size.height.value};
      });
}

Column value_column(const char* id, float width, bool resizable) {
  return Column(xstd::SharedString(std::string_view(id)), xstd::SharedString(std::string_view(id)))
      .set_width(px(width))
      .set_resizable(resizable);
}

// The grid columns of most scenes: "ix" pinned (50 px), then "a" (100,
// resizable), "b" (120, resizable) and "c" (150, fixed), which scroll.
std::vector<Column> four_columns() {
  // The columns start at x = 0, 50, 150 and 270 and end at 420, which is 20 px more than the
  // grid's 400, so there is something to scroll sideways.
  return {ix_column(), value_column("a", 100, true), value_column("b", 120, true), value_column("c", 150, false)};
}

// A data grid 400 × 200 at the window's origin, created with the first
// frame. Its header cells, body rows and body cells hold probes: "head:<id>",
// "row:<r>", "<r>:<id>"; the empty content holds "empty".
class GridScene {
 public:
  explicit GridScene(std::size_t rows, std::vector<Column> columns = four_columns())
      : rows(rows), columns(std::move(columns)) {}

  // The probes of a frame drawn now.
  Probes redraw() {
    // Without clearing, keys from an earlier frame would survive and the checks for absent cells
    // would mean nothing.
    probes->clear();
    scenario.redraw();
    return *probes;
  }

  // Needs the grid to exist, so a frame must have been built. The result is shared with the grid:
  // a change made through borrow_mut() is a change to the grid itself.
  SharedDataGridState state() {
    return scenario.update([&](Window&, App& app) { return grid->read(app).state(); });
  }

  std::vector<float> widths() {
    // Fetched before the update below, because state() runs an update of its own and would
    // otherwise be nested in it.
    const SharedDataGridState shared = state();
    return scenario.update([&](Window&, App& app) {
      std::vector<float> out;
      // These are the widths stored in the column entities, in list order with pinned columns
      // included, and not what the last frame drew.
      for (const Entity<Column>& column : shared->borrow()->columns.entities(app)) {
        out.push_back(column.read(app).width.value);
      }
      return out;
    });
  }

  // The scrollbar thumbs painted in the last frame.
  std::vector<Box> thumbs() {
    return scenario.update([](Window& window, App&) {
      std::vector<Box> out;
      for (const zuda::scene::Quad& quad : window.rendered_frame().scene.quads()) {
        // A thumb is recognised by its fill colour alone. The result keeps the scene's quad order,
        // which the tests use to tell the horizontal thumb from the vertical one.
        if (quad.fill.color != zuda::components::SCROLLBAR_THUMB) continue;
        const auto& b = quad.bounds;
        out.push_back({b.origin.x.value, b.origin.y.value, b.size.width.value, b.size.height.value});
      }
      return out;
    });
  }

  // Read through `this` whenever the grid asks for its row count.
  std::size_t rows;
  std::vector<Column> columns;
  // Pairs of row and column id whose cell the render callback refuses. It is consulted during
  // rendering, so a change shows from the next frame on.
  std::set<std::pair<std::size_t, std::string>> declined;
  std::shared_ptr<Probes> probes = std::make_shared<Probes>();
  // Counts calls of the row callback, including one made only to measure a row, and grows until a
  // test resets it.
  std::size_t rows_built = 0;
  std::size_t highest_row_built = 0;
  std::vector<DataGridEvent> events;
  // Empty until the first build().
  std::optional<Entity<DataGrid>> grid;
  std::optional<zuda::subscription::Subscription> subscription;
  // Declared last: the members its callback reaches through `this` are constructed before it and
  // destroyed after it.
  zuda::testing::PointerScenario scenario{[this](Window&, App& app) { return build(app); }};

 private:
  Div build(App& app) {
    // Creating the grid once is what keeps its columns, scroll position and subscription alive
    // over several frames.
    if (!grid) create(app);
    return zuda::testing::box_at(0, 0, 400, 200).child(*grid);
  }

  void create(App& app) {
    grid = data_grid_entity(app);
    subscription = app.subscribe<DataGridEvent>(
        *grid, [this](const Entity<DataGrid>&, const DataGridEvent& event, App&) { events.push_back(event); });
    grid->update(app, [&](DataGrid& grid, Context<DataGrid>&) {
      // Copying the list handle ends the borrow of the state on this line, before columns are
      // added. The copy still refers to the grid's own list.
      zuda::model::VecEntity<Column> list = grid.state()->borrow()->columns;
      for (const Column& column : columns) list.add_entity_object(column, app);
      grid.on_row_count_([this](App&) { return rows; });
      grid.on_render_cell_([this](Div cell, std::size_t row, const Column& column, Window&,
                                  App&) -> std::optional<Div> {
        const std::string id(column.id.view());
        // Returning no element leaves the cell out; the probe is then never made, so its key is
        // missing from the map.
        if (declined.contains({row, id})) return std::nullopt;
        return std::move(cell).child(probe(probes, std::to_string(row) + ":" + id));
      });
      // The row, header cell and empty callbacks are stored in the state directly.
      auto state = grid.state_ref_mut();
      state->on_render_row = std::make_shared<const std::function<DataGridState::RenderRow>>(
          [this](std::size_t row, Window&, App&) {
            ++rows_built;
            highest_row_built = std::max(highest_row_built, row);
            // The row's probe is absolute because the row's cells go into the same space.
            return zuda::components::div().child(probe(probes, "row:" + std::to_string(row), true));
          });
      state->on_render_head_cell = std::make_shared<const std::function<DataGridState::RenderHeadCell>>(
          [this](Div cell, const Column& column, Window&, App&) {
            return std::move(cell).child(probe(probes, "head:" + std::string(column.id.view())));
          });
      state->on_render_empty = std::make_shared<const std::function<DataGridState::RenderEmpty>>(
          [this](Window&, App&) { return zuda::components::div().size_full().child(probe(probes, "empty")); });
    });
  }
};

bool has(const Probes& probes, const std::string& key) { return probes.contains(key); }

TEST(DataGrid, WithoutRowsTheBodyIsTheEmptyContentUnderTheHeader) {
  GridScene scene(0);
  const Probes probes = scene.redraw();
  EXPECT_TRUE(has(probes, "empty"));
  EXPECT_EQ(scene.rows_built, 0u) << "no uniform list asks for rows";
  EXPECT_EQ(probes.at("head:ix"), (Box{0, 0, 50, 31})) << "31: the row's 1 px bottom border";
  EXPECT_EQ(probes.at("head:a"), (Box{50, 0, 100, 31}));
  EXPECT_EQ(probes.at("head:b"), (Box{150, 0, 120, 31}));
  // Only a lower bound, since the content may sit anywhere below the 32 px header.
  EXPECT_GE(probes.at("empty").y, 32.0f);
}

TEST(DataGrid, RowsAndHeaderAreThirtyTwoPixelsHighAndTheScrollbarsStartPastThePinnedAndHeaderParts) {
  GridScene scene(100);
  const Probes probes = scene.redraw();
  // Row r starts at 32 + 32 × r, so row 1 is at 64. A row is as wide as the grid's 400 px, not as
  // its 420 px of columns.
  EXPECT_EQ(probes.at("row:0"), (Box{0, 32, 400, 32}));
  EXPECT_EQ(probes.at("row:1"), (Box{0, 64, 400, 32}));
  EXPECT_EQ(probes.at("0:ix"), (Box{0, 32, 50, 32}));
  EXPECT_EQ(probes.at("0:a"), (Box{50, 32, 100, 32})) << "under its header";
  EXPECT_EQ(probes.at("1:b"), (Box{150, 64, 120, 32}));

  // The vertical thumb starts 5 px into a bar that starts at the row
  // height; the horizontal one 5 px into a bar that starts at the pinned width.
  const std::vector<Box> thumbs = scene.thumbs();
  // An assertion that stops the test, as the lines below index both entries.
  ASSERT_EQ(thumbs.size(), 2u);
  // 50 px of pinned width plus 5 gives 55, and 32 px of header plus 5 gives 37 for the vertical
  // thumb. Across their bars both lie 12 px from the far edge: 200 - 12 = 188 and 400 - 12 = 388.
  EXPECT_EQ(thumbs[0].x, 55.0f) << "horizontal";
  EXPECT_EQ(thumbs[0].y, 188.0f) << "horizontal";
  EXPECT_EQ(thumbs[1].x, 388.0f) << "vertical";
  EXPECT_EQ(thumbs[1].y, 37.0f) << "vertical";
}

TEST(DataGrid, WithOnlyPinnedColumnsTheScrollingSectionsAreEmpty) {
  Column name = value_column("name", 120, true);
  name.is_pinned = true;
  GridScene scene(3, {ix_column(), name});
  const Probes probes = scene.redraw();
  EXPECT_EQ(probes.at("head:name"), (Box{50, 0, 120, 31}));
  EXPECT_EQ(probes.at("2:name"), (Box{50, 96, 120, 32}));
  // Body cell keys may end only in the ids of the two pinned columns.
  for (const auto& [key, box] : probes) {
    EXPECT_TRUE(key.starts_with("head:") || key.starts_with("row:") || key.ends_with(":ix") ||
                key.ends_with(":name"))
        << key;
  }
}

TEST(DataGrid, ACellTheOwnerLeavesOutIsAbsentAndTheOthersStayUnderTheirHeaders) {
  GridScene scene(3);
  // One pinned and one scrolling cell of the same row, so both sections are covered.
  scene.declined = {{1, "ix"}, {1, "a"}};
  const Probes probes = scene.redraw();
  EXPECT_FALSE(has(probes, "1:ix"));
  EXPECT_FALSE(has(probes, "1:a"));
  // Still at 50 + 100 = 150: the missing cells keep their room.
  EXPECT_EQ(probes.at("1:b"), (Box{150, 64, 120, 32}));
  EXPECT_TRUE(has(probes, "0:a") && has(probes, "2:a"));
}

TEST(DataGrid, HeaderAndBodyScrollSidewaysTogetherAndThePinnedColumnsStay) {
  GridScene scene(3);
  // Creates the grid if no frame has done so yet; state() below depends on it.
  scene.redraw();
  // 15 px stays within the 20 px of overflow, so the offset can apply in full: a moves from 50 to
  // 35 and b from 150 to 135.
  scene.state()->borrow_mut()->horizontal_scroll_handle.set_offset({px(-15), px(0)});
  const Probes probes = scene.redraw();
  EXPECT_EQ(probes.at("head:a").x, 35.0f);
  EXPECT_EQ(probes.at("0:a").x, 35.0f);
  EXPECT_EQ(probes.at("2:b").x, 135.0f);
  EXPECT_EQ(probes.at("head:ix").x, 0.0f);
  EXPECT_EQ(probes.at("2:ix").x, 0.0f);
}

TEST(DataGrid, DraggingAHandleResizesTheColumnAndTheReleaseReportsEveryWidthOnce) {
  GridScene scene(3);
  // The first frame recorded where the header cells are, which asks for the
  // frame the display draws next, whose handles carry those bounds.
  scene.scenario.frame();
  // Column a's header runs from x = 50 to 150; its handle is the 3 px
  // that end 3 px inside the right edge. The pointer stops at 50 + 100.
  scene.scenario.drag({px(145), px(16)}, {px(150), px(16)});
  // The pointer ends 100 px from the column's left edge, yet the width becomes 97, which is 3 px
  // less. The other columns keep their widths.
  EXPECT_EQ(scene.widths(), (std::vector<float>{50, 97, 120, 150}));
  // One event for the whole drag, carrying the widths of all four columns, the pinned one too.
  EXPECT_EQ(scene.events, (std::vector<DataGridEvent>{DataGridEvent::columns_resized({px(50), px(97), px(120), px(150)})}));

  const Probes probes = scene.redraw();
  EXPECT_EQ(probes.at("head:a").width, 97.0f);
  // 50 px pinned plus the new 97 px.
  EXPECT_EQ(probes.at("head:b").x, 147.0f);
  EXPECT_EQ(probes.at("0:a").width, 97.0f);
  EXPECT_EQ(probes.at("0:b").x, 147.0f) << "the body follows the header";
}

TEST(DataGrid, AColumnThatIsNotResizableHasNoHandle) {
  std::vector<Column> columns = four_columns();
  columns[2].is_resizable = false;
  GridScene scene(3, std::move(columns));
  // Where column b's handle would be.
  scene.scenario.drag({px(265), px(16)}, {px(300), px(16)});
  // Column b spans 150 to 270, so a handle would cover 264 to 267 and the press at 265 would hit
  // it.
  EXPECT_EQ(scene.widths(), (std::vector<float>{50, 100, 120, 150}));
  EXPECT_TRUE(scene.events.empty());
}

TEST(DataGrid, OfTenThousandRowsOnlyThoseInViewAreBuilt) {
  GridScene scene(10'000);
  // Drops whatever was counted before the frame under test.
  scene.rows_built = 0;
  scene.redraw();
  // The measured row and the rows the 200 px body shows.
  EXPECT_GT(scene.rows_built, 0u);
  // The body is 200 - 32 = 168 px high, or 5.25 rows, so at most 7 rows can touch it at once. The
  // limit leaves a little room for measuring.
  EXPECT_LE(scene.rows_built, 9u);
  EXPECT_LE(scene.highest_row_built, 7u);

  // 3200 px is exactly 100 rows of 32 px, which brings row 100 to the top of the body.
  scene.scenario.scroll(200, 100, zuda::mouse::ScrollDelta(geometry::Point<Pixels>{px(0), px(-3200)}));
  scene.rows_built = 0;
  const Probes probes = scene.redraw();
  EXPECT_LE(scene.rows_built, 9u);
  EXPECT_TRUE(has(probes, "row:100"));
  EXPECT_FALSE(has(probes, "row:90"));
}

TEST(DataGrid, TheLastRowScrollsFullyIntoView) {
  GridScene scene(100);
  // Far more than the 100 × 32 - 168 = 3032 px there are to scroll, so the offset has to stop at
  // the end. Row 99 then starts at 32 + 3168 - 3032 = 168 and ends at 200.
  scene.scenario.scroll(200, 100, zuda::mouse::ScrollDelta(geometry::Point<Pixels>{px(0), px(-10'000)}));
  const Probes probes = scene.redraw();
  ASSERT_TRUE(has(probes, "row:99"));
  EXPECT_EQ(probes.at("row:99").y + probes.at("row:99").height, 200.0f) << "the grid's bottom edge";
}

}  // namespace
}  // namespace headless::data_grid
