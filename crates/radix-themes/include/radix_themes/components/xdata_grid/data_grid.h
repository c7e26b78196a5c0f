#pragma once

// DataGrid: the radix skin entity over a behaviour-only data grid. Each
// render works out the grid's five refinements from the radix Theme global
// and writes them into the grid in one update, then stands the grid in its
// place:
//
//   root       1 px border in gray 5 all round, corners radius step 4
//   body row   the bottom line: one inset shadow (y -1) in gray a5, which
//              takes no layout space; gray 12 text, font size and line
//              height step 3
//   body cell  side padding s3; a 1 px right border in gray a5 (the last
//              cell of a row too, inside the root's border)
//   head row   the bottom line, no borders, gray 2 behind; the body row's
//              text at weight 600
//   head cell  padding s3 all round; the body cell's right border
//
// The space scale is the theme's active one (compact when its scaling flag
// is off), so padding shrinks with it while text sizes stay. The grid's own
// state (columns, widths, scrolling) is untouched: a restyle keeps it.

#include <string_view>

#include "headless/data_grid/data_grid.h"
#include "headless/data_grid/data_grid_state.h"
#include "headless/skin/skin_wrapper.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/Forward.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/style/style.h"

namespace radix_themes::components::xdata_grid {

using headless::data_grid::SharedDataGridState;
using zuda::style::StyleRefinement;

// The radix look of the grid's parts; none of them carries state.
struct DataGridSkin {
  // A 1 px right border in gray a5 (head and body cells alike).
  StyleRefinement refine_cell_polychromy(StyleRefinement style, const xtheme::Theme& theme) const;
  StyleRefinement refine_head_polychromy(StyleRefinement style, const xtheme::Theme& theme) const;
  // Padding s3 all round.
  StyleRefinement refine_head_geometry(StyleRefinement style, const xtheme::Theme& theme) const;
  // The bottom line, all borders 0, gray 2 behind.
  StyleRefinement refine_head_row_polychromy(StyleRefinement style, const xtheme::Theme& theme) const;
  // Gray 12, size and line height step 3, weight 600.
  StyleRefinement refine_head_row_typography(StyleRefinement style, const xtheme::Theme& theme) const;
  // The bottom line only.
  StyleRefinement refine_row_polychromy(StyleRefinement style, const xtheme::Theme& theme) const;
  // Gray 12, size and line height step 3.
  StyleRefinement refine_row_typography(StyleRefinement style, const xtheme::Theme& theme) const;
};

// The five refinements a grid takes for one frame.
struct DataGridStyles {
  StyleRefinement root;
  StyleRefinement row;
  StyleRefinement cell;
  StyleRefinement head_row;
  StyleRefinement head;
};

DataGridStyles data_grid_styles(const xtheme::Theme& theme);

class DataGrid {
 public:
  static constexpr std::string_view type_name = "radix_themes::components::xdata_grid::data_grid::DataGrid";
  using Wrapped = headless::data_grid::DataGrid;

  static DataGrid new_from_entity(zuda::entity::Entity<Wrapped> grid, zuda::entity::Context<DataGrid>& cx);

  const SharedDataGridState& state() const { return wrapper_.state(); }
  const zuda::entity::Entity<Wrapped>& grid() const { return wrapper_.wrapped(); }

  zuda::entity::Entity<Wrapped> render(zuda::window::Window& window, zuda::entity::Context<DataGrid>& cx);

 private:
  explicit DataGrid(headless::skin::SkinWrapper<Wrapped, SharedDataGridState> wrapper)
      : wrapper_(std::move(wrapper)) {}

  headless::skin::SkinWrapper<Wrapped, SharedDataGridState> wrapper_;
};

// A new skin entity over `grid`.
zuda::entity::Entity<DataGrid> data_grid_entity_from_entity(zuda::entity::Entity<headless::data_grid::DataGrid> grid,
                                                            zuda::app::App& app);

}  // namespace radix_themes::components::xdata_grid
