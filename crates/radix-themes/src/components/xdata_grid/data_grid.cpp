/*
 * Styles a headless data grid from the theme. One function assembles five styles, for the root,
 * rows, cells, head row and head cells, out of small refinement steps that each take a style and
 * return it with more fields set. The wrapper entity rebuilds all five from the current theme on
 * each render and writes them into the wrapped grid. Row lines are drawn as inset shadows and
 * column lines as right borders, both in the same translucent gray.
 */
#include "radix_themes/components/xdata_grid/data_grid.h"

#include <cstddef>
#include <utility>

#include "color/hsla.h"
#include "geometry/definite_length.h"
#include "geometry/pixels.h"
#include "zuda/app/app_templates.h"
#include "zuda/style/box_shadow.h"
#include "zuda/style/text_style.h"

namespace radix_themes::components::xdata_grid {

namespace {

using xtheme::Theme;

// The solid gray scale serves backgrounds, text and the outer border; its alpha counterpart below
// serves the inner lines, which blend with what is under them.
const color::ColorScale& gray(const Theme& theme) { return theme.theme_polychromy().muted_color().scale; }
const color::ColorScale& gray_alpha(const Theme& theme) {
  return theme.theme_polychromy().muted_color().alpha_scale;
}

// Step `n` (from 1) of the theme's active space scale.
geometry::Pixels space(const Theme& theme, std::size_t n) { return theme.space_scale()[n - 1]; }

// A line along the bottom edge drawn inside the box, so rows keep their
// height.
zuda::style::BoxShadows bottom_line(const Theme& theme) {
  // With no blur and no spread, moving an inset shadow up by one pixel uncovers exactly a
  // one-pixel strip at the bottom. A real border could take up space in the row's layout, which
  // this does not.
  return {zuda::style::BoxShadow{.blur_radius = geometry::px(0.0f), .color = gray_alpha(theme).step(5), .inset = true,
                                 .offset = {geometry::px(0.0f), geometry::px(-1.0f)},
                                 .spread_radius = geometry::px(0.0f)}};
}

zuda::style::TextStyleRefinement& text_of(StyleRefinement& style) {
  // Keeps a text part that is already there, so steps can add to it in turn.
  if (!style.text) style.text.emplace();
  return *style.text;
}

// Gray 12 text at size and line height step 3.
StyleRefinement row_text(StyleRefinement style, const Theme& theme) {
  // `text` points into `style`, so it is valid only until `style` is returned.
  zuda::style::TextStyleRefinement& text = text_of(style);
  text.color = gray(theme).step(12);
  // Index 2 is the third step, as the scales are indexed from zero. Size and line height use the
  // same index and should be changed together.
  text.font_size = geometry::AbsoluteLength(theme.font_size_scale()[2]);
  text.line_height = geometry::DefiniteLength(theme.line_height_scale()[2]);
  return style;
}

StyleRefinement right_border(StyleRefinement style, const Theme& theme) {
  // Only the right width is set; the other three sides keep what the incoming style had. The
  // colour has no side of its own and applies to whichever borders have a width.
  style.border_widths.right = geometry::AbsoluteLength(geometry::px(1.0f));
  style.border_color = gray_alpha(theme).step(5);
  return style;
}

}  // namespace

StyleRefinement DataGridSkin::refine_cell_polychromy(StyleRefinement style, const Theme& theme) const {
  // Body and head cells use the same border, so the column lines continue from the head into the
  // rows.
  return right_border(std::move(style), theme);
}

StyleRefinement DataGridSkin::refine_head_polychromy(StyleRefinement style, const Theme& theme) const {
  return right_border(std::move(style), theme);
}

StyleRefinement DataGridSkin::refine_head_geometry(StyleRefinement style, const Theme& theme) const {
  // Step 3 is entry 2 of the space scale, applied to all four sides.
  const geometry::DefiniteLength padding(space(theme, 3));
  style.padding = geometry::EdgesRefinement<geometry::DefiniteLength>::all(padding);
  return style;
}

StyleRefinement DataGridSkin::refine_head_row_polychromy(StyleRefinement style, const Theme& theme) const {
  style.box_shadow = bottom_line(theme);
  // Clears the border widths, leaving the inset shadow as the line under the head row.
  style.border_0_();
  style.background = zuda::style::Background(gray(theme).step(2));
  return style;
}

StyleRefinement DataGridSkin::refine_head_row_typography(StyleRefinement style, const Theme& theme) const {
  style = row_text(std::move(style), theme);
  // Added after the shared row text, so the head differs from body rows in weight alone as far as
  // text goes.
  text_of(style).font_weight = theme.font_weights().semibold;
  return style;
}

StyleRefinement DataGridSkin::refine_row_polychromy(StyleRefinement style, const Theme& theme) const {
  // No background is set, so body rows show what is behind them, unlike the head row.
  style.box_shadow = bottom_line(theme);
  return style;
}

StyleRefinement DataGridSkin::refine_row_typography(StyleRefinement style, const Theme& theme) const {
  return row_text(std::move(style), theme);
}

DataGridStyles data_grid_styles(const Theme& theme) {
  const DataGridSkin skin;
  StyleRefinement root = StyleRefinement().border_1();
  // Takes the fourth scale entry as it is, without resolving it through the theme's radius
  // setting.
  const geometry::AbsoluteLength radius(theme.radius_scale()[3]);
  root.corner_radii = geometry::CornersRefinement<geometry::AbsoluteLength>::all(radius);
  root.border_color = gray(theme).step(5);

  StyleRefinement cell;
  // The same step as the head's padding, which keeps cell text lined up with its heading. Top and
  // bottom stay unset, so this style adds no height to the rows.
  cell.padding.left = cell.padding.right = geometry::DefiniteLength(space(theme, 3));
  // The inner call of each pair runs first and its result feeds the outer one.
  return DataGridStyles{
      .root = std::move(root),
      .row = skin.refine_row_typography(skin.refine_row_polychromy({}, theme), theme),
      .cell = skin.refine_cell_polychromy(std::move(cell), theme),
      .head_row = skin.refine_head_row_typography(skin.refine_head_row_polychromy({}, theme), theme),
      .head = skin.refine_head_polychromy(skin.refine_head_geometry({}, theme), theme),
  };
}

DataGrid DataGrid::new_from_entity(zuda::entity::Entity<Wrapped> grid, zuda::entity::Context<DataGrid>& cx) {
  // Taken before `grid` is moved into the wrapper on the next line.
  SharedDataGridState state = grid.read(cx.app()).state();
  return DataGrid({std::move(grid), std::move(state)});
}

zuda::entity::Entity<DataGrid::Wrapped> DataGrid::render(zuda::window::Window&, zuda::entity::Context<DataGrid>& cx) {
  DataGridStyles styles = data_grid_styles(cx.app().global<Theme>());
  // The callback moves each style out of `styles`, so it can use them only once; the next render
  // computes a new set.
  return wrapper_.restyle(cx.app(), [&](Wrapped& grid, zuda::entity::Context<Wrapped>&) {
    grid.set_style_(std::move(styles.root))
        .set_row_style_(std::move(styles.row))
        .set_cell_style_(std::move(styles.cell))
        .set_head_row_style_(std::move(styles.head_row))
        .set_head_style_(std::move(styles.head));
  });
}

zuda::entity::Entity<DataGrid> data_grid_entity_from_entity(zuda::entity::Entity<headless::data_grid::DataGrid> grid,
                                                            zuda::app::App& app) {
  return app.new_entity<DataGrid>(
      [&](zuda::entity::Context<DataGrid>& cx) { return DataGrid::new_from_entity(std::move(grid), cx); });
}

}  // namespace radix_themes::components::xdata_grid
