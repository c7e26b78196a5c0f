/*
 * Builds the grid's element tree: a header row, a list of rows, scrollbars laid over them, and
 * canvases that record where things were drawn. DataGrid::render copies what the frame needs into
 * one FrameInputs, shared by the row and cell builders that the lists call for the ranges they
 * want. Header and body meet in two places: each header's recorded bounds are written to its
 * Column and size the body's slots, and one horizontal scroll handle serves the header strip and
 * each row's list. A header's resize handle sends its drags back to the grid.
 */
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geometry/axis.h"
#include "geometry/length.h"
#include "headless/data_grid/column_resize_drag.h"
#include "headless/data_grid/data_grid.h"
#include "headless/util/handlers.h"
#include "headless/virtual_list/virtual_list.h"
#include "xlog/xlog.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/canvas.h"
#include "zuda/components/scrollbar.h"
#include "zuda/components/uniform_list.h"
#include "zuda/element/any_element.h"
#include "zuda/element/empty.h"
#include "zuda/mouse/drag_move_event.h"
#include "zuda/mouse/mouse_button.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/style/cursor_style.h"
#include "zuda/window/window.h"

namespace headless::data_grid {

namespace {

using geometry::Length;
using geometry::Pixels;
using geometry::px;
using zuda::app::App;
using zuda::components::Div;
using zuda::element::AnyElement;
using zuda::entity::Context;
using zuda::window::Window;

constexpr std::string_view kRenderTarget = "headless::components::data_grid::data_grid";
constexpr std::string_view kHeadTarget = "headless::components::data_grid::xrender_head";
constexpr std::string_view kRowTarget = "headless::components::data_grid::xrender_row";

// The resize handle's width, and its distance from the cell's right edge.
constexpr Pixels kHandleWidth = px(3);

// One frame's copy of the columns, shared by every row of one body build.
using ColumnSnapshot = std::shared_ptr<const std::vector<Column>>;

// Copies the columns, so a change to an entity while rows are being built, such as newly recorded
// bounds, can't leave rows of one build with different sizes.
ColumnSnapshot snapshot_columns(const zuda::model::VecEntity<Column>& columns, const App& app) {
  auto snapshot = std::make_shared<std::vector<Column>>();
  for (const zuda::entity::Entity<Column>& column : columns.entities(app)) snapshot->push_back(column.read(app));
  return snapshot;
}

// Sums the set widths, not the drawn bounds: pinned columns of 50 and 120 beside a scrolling one
// of 200 give 170.
Pixels pinned_width(const std::vector<Column>& columns) {
  Pixels width{};
  for (const Column& column : columns) {
    if (column.is_pinned) width += column.width;
  }
  return width;
}

// The header sizes of the columns that scroll, in column order: the slots
// of every row's virtual list.
virtual_list::ItemSizes non_pinned_sizes(const std::vector<Column>& columns) {
  // Position i here has to be the column whose non_pinned_ix is i, because the row's cell builder
  // finds its column by that number.
  auto sizes = std::make_shared<std::vector<geometry::Size<Pixels>>>();
  for (const Column& column : columns) {
    if (!column.is_pinned) sizes->push_back(column.bounds.size);
  }
  return sizes;
}

Div flex_row() {
  Div row = zuda::components::div();
  row.style().display = xlayout::Display::Flex;
  row.style().flex_direction = xlayout::FlexDirection::Row;
  return row;
}

void refine_if_set(Div& element, const std::optional<zuda::style::StyleRefinement>& style) {
  if (style) element.refine_style_(*style);
}

// What every part of a frame reads from the state, taken in one borrow so
// that the owner's callbacks run with the state free.
struct FrameInputs {
  // This and the two callbacks below are called without a null check, so the state must hold them
  // before the grid renders.
  SharedCallback<DataGridState::RenderHeadCell> render_head_cell;
  SharedCallback<DataGridState::RenderCell> render_cell;
  SharedCallback<DataGridState::RenderRow> render_row;
  std::optional<zuda::style::StyleRefinement> head_style;
  std::optional<zuda::style::StyleRefinement> head_row_style;
  std::optional<zuda::style::StyleRefinement> row_style;
  std::optional<zuda::style::StyleRefinement> cell_style;
  // Handed to the header strip and to each row's list, which is what keeps them at the same
  // horizontal offset.
  zuda::components::ScrollHandle horizontal_scroll_handle;
  // The live list, not a snapshot: the body reads it again when it builds rows, and the header's
  // canvases write bounds through it.
  zuda::model::VecEntity<Column> columns;
  Pixels row_height{};

  // The height function is called with its namespace because the member row_height hides its plain
  // name.
  explicit FrameInputs(const DataGridState& state)
      : render_head_cell(state.on_render_head_cell),
        render_cell(state.on_render_cell),
        render_row(state.on_render_row),
        head_style(state.head_style),
        head_row_style(state.head_row_style),
        row_style(state.row_style),
        cell_style(state.cell_style),
        horizontal_scroll_handle(state.horizontal_scroll_handle),
        columns(state.columns),
        row_height(data_grid::row_height(state.size)) {}
};

// Shared by every row and cell builder of a frame.
using SharedInputs = std::shared_ptr<const FrameInputs>;

// The cell of `column` in row `row_ix`, or none when the owner leaves it out.
std::optional<Div> body_cell(const FrameInputs& inputs, std::size_t row_ix, const Column& column, Window& window,
                             App& app) {
  // The shared cell style goes on before the owner's callback, so the callback receives the styled
  // cell and may change or drop it.
  Div cell = render_cell(column.width);
  refine_if_set(cell, inputs.cell_style);
  return (*inputs.render_cell)(std::move(cell), row_ix, column, window, app);
}

//-----------------------------------------------------------------------------
// Header
//-----------------------------------------------------------------------------

Div resize_handle(const Column& column, const Context<DataGrid>& cx) {
  // Placed absolutely inside the header's relative wrapper. With that wrapper's right edge at x =
  // 200 the handle covers 194 to 197, since it is both 3 px wide and 3 px in.
  Div handle = zuda::components::div();
  zuda::components::Interactivity& interactivity = handle.interactivity();
  interactivity.element_id = zuda::element::ElementId("ResizeHandle");
  interactivity.occlude_mouse();
  zuda::style::StyleRefinement& style = handle.style();
  style.position = xlayout::Position::Absolute;
  style.inset.right = Length(kHandleWidth);
  style.size.width = Length(kHandleWidth);
  style.size.height = Length(geometry::relative(1.0f));
  style.mouse_cursor = zuda::style::CursorStyle::ResizeColumn;

  // Travels with the drag so that a move listener can tell its own grid's drags from those of
  // another grid.
  const zuda::entity::EntityId grid_id = cx.entity_id();
  // The drag carries a copy of the column as this render saw it, so the moves below measure from
  // the bounds the drag began with.
  interactivity.on_drag(ColumnResizeDrag{grid_id, column},
                        [](const ColumnResizeDrag& drag, geometry::Point<Pixels>, Window&, App& app) {
                          return app.new_entity<ColumnResizeDrag>(
                              [&](Context<ColumnResizeDrag>&) { return drag; });
                        });
  // The handlers hold the grid weakly, so the element's listeners don't keep it alive.
  interactivity.on_drag_move<ColumnResizeDrag>(util::weak_handler(
      cx.weak_entity(), [grid_id](DataGrid& grid, const zuda::mouse::DragMoveEvent<ColumnResizeDrag>& event, Window&,
                                  Context<DataGrid>& cx) {
        const ColumnResizeDrag& drag = event.dragged();
        if (drag.grid_id != grid_id) return;
        const geometry::Point<Pixels> pointer = event.event.position;
        // The distance from the column's left edge to the pointer, less the handle's inset: origin
        // 100 and pointer 253 ask for 150.
        grid.resize_column(drag.column, pointer.x - kHandleWidth - drag.column.bounds.origin.x, cx);
        if (grid.scroll_table_by_col_resizing(drag.column.bounds, pointer)) cx.notify();
      }));
  // During a drag the pointer easily leaves the 3 px strip, so the release is caught outside it.
  // The handler looks at no drag, so finish_column_resize is also called for releases that end no
  // resize.
  interactivity.on_mouse_up_out(
      zuda::mouse::MouseButton::Left,
      util::weak_handler(cx.weak_entity(), [](DataGrid& grid, const zuda::mouse::MouseUpEvent&, Window&,
                                              Context<DataGrid>& cx) { grid.finish_column_resize(cx); }));
  return handle;
}

// Puts three children in a relative wrapper: the owner's header cell, the resize handle or an
// empty element, and a canvas that paints nothing and measures the wrapper.
Div render_head(const FrameInputs& inputs, const Column& column, Window& window, Context<DataGrid>& cx) {
  const SharedCallback<DataGridState::RenderHeadCell> render_head_cell = inputs.render_head_cell;
  XLOG_DEBUG_T(kHeadTarget, "column.width={}", column.width);

  // Full height (as the cell inside it), also where the row centres its items.
  Div wrapper = flex_row();
  // Made from the column's id, so two columns with the same id would get the same element id.
  wrapper.interactivity().element_id = zuda::element::ElementId(std::string("Head:") + std::string(column.id.view()));
  wrapper.style().position = xlayout::Position::Relative;
  wrapper.style().size.height = Length(geometry::relative(1.0f));

  Div cell = render_cell(column.width);
  refine_if_set(cell, inputs.head_style);
  wrapper.child_((*render_head_cell)(std::move(cell), column, window, cx));
  if (column.is_resizable) {
    wrapper.child_(resize_handle(column, cx));
  } else {
    wrapper.child_(zuda::element::Empty());
  }

  // Where the cell was drawn, for the body's slots and for a drag, which
  // copies the column as this render saw it. A change asks for one more
  // frame (a draw cannot invalidate itself otherwise), rendered with the
  // bounds just recorded: a drag that starts before anything else redraws
  // must not measure from stale bounds.
  zuda::components::Canvas<bool> bounds_recorder = zuda::components::canvas<bool>(
      [columns = inputs.columns, ix = column.ix](const geometry::Bounds<Pixels>& bounds, Window& window, App& app) {
        // Looks the column up afresh by its index, so column.ix must be its place in the list; the
        // check below ignores an index left over from a longer list.
        const std::vector<zuda::entity::Entity<Column>> entities = columns.entities(app);
        if (ix >= entities.size()) return true;
        // Stores the new bounds and compares the old ones with them in one step. Unchanged bounds
        // give false and ask for no refresh, which lets the extra frames come to an end.
        const bool moved = entities[ix].update(app, [&](Column& column, Context<Column>&) {
          return std::exchange(column.bounds, bounds) != bounds;
        });
        if (moved) window.mark_for_refresh();
        return true;
      },
      nullptr);
  // Absolute and full size, so it measures the wrapper without taking room from the cell.
  bounds_recorder.style().position = xlayout::Position::Absolute;
  bounds_recorder.size_full_();
  wrapper.child_(std::move(bounds_recorder));
  return wrapper;
}

// Splits the columns into a pinned group on the left and a strip that scrolls; each group keeps
// the list's order.
Div render_head_row(const FrameInputs& inputs, const std::vector<Column>& columns, Window& window,
                    Context<DataGrid>& cx) {
  Div row = flex_row();
  row.w_full_();
  row.style().size.height = Length(inputs.row_height);
  // Without this the root's column layout could squeeze the header when the body wants more
  // height.
  row.style().flex_shrink = 0.0f;
  row.style().border_widths.bottom = geometry::AbsoluteLength(px(1));
  row.style().border_color = color::Hsla{0.0f, 0.0f, 0.0f, 0.5f};
  refine_if_set(row, inputs.head_row_style);

  Div pinned = flex_row();
  pinned.style().position = xlayout::Position::Relative;
  pinned.style().size.height = Length(geometry::relative(1.0f));

  Div scrolling = flex_row();
  scrolling.interactivity().element_id = zuda::element::ElementId("NonPinned");
  scrolling.size_full_();
  scrolling.style().overflow.x = scrolling.style().overflow.y = xlayout::Overflow::Scroll;
  scrolling.style().position = xlayout::Position::Relative;
  scrolling.interactivity().scroll_handle = inputs.horizontal_scroll_handle;
  Div scrolling_cells = zuda::components::div().stack_h();
  scrolling_cells.style().position = xlayout::Position::Relative;
  scrolling_cells.style().size.height = Length(geometry::relative(1.0f));

  for (const Column& column : columns) {
    (column.is_pinned ? pinned : scrolling_cells).child_(render_head(inputs, column, window, cx));
  }
  scrolling.child_(std::move(scrolling_cells));
  return std::move(row).child(std::move(pinned)).child(std::move(scrolling));
}

//-----------------------------------------------------------------------------
// Body
//-----------------------------------------------------------------------------

AnyElement render_row(const SharedInputs& shared_inputs, std::size_t row_ix, const ColumnSnapshot& columns,
                      const virtual_list::ItemSizes& item_sizes, Window& window, Context<DataGrid>& cx) {
  const FrameInputs& inputs = *shared_inputs;
  // The owner's row comes first. The id, flex layout, width and height set below replace its own,
  // while row_style, applied last, can still override the layout.
  Div row = (*inputs.render_row)(row_ix, window, cx);
  row.interactivity().element_id = zuda::element::ElementId("Row", row_ix);
  row.style().display = xlayout::Display::Flex;
  row.style().flex_direction = xlayout::FlexDirection::Row;
  row.style().align_items = xlayout::AlignItems::Center;
  row.w_full_();
  row.style().size.height = Length(inputs.row_height);
  refine_if_set(row, inputs.row_style);

  Div pinned = zuda::components::div().stack_h();
  pinned.style().position = xlayout::Position::Relative;
  pinned.style().size.height = Length(geometry::relative(1.0f));
  // Pinned cells are built for each row however far the strip is scrolled, since they are outside
  // the virtual list.
  for (const Column& column : *columns) {
    if (!column.is_pinned) continue;
    if (std::optional<Div> cell = body_cell(inputs, row_ix, column, window, cx)) {
      pinned.child_(std::move(*cell));
    } else {
      // Left out: an empty box keeps its width, so the cells after it stay
      // under their headers.
      Div gap = zuda::components::div();
      gap.style().size.width = Length(column.width);
      pinned.child_(std::move(gap));
    }
  }

  // The cells that scroll, built as they come into view. A cell the owner
  // leaves out keeps its slot empty, so the cells after it stay under
  // their headers.
  auto build_cells = cx.new_update_callback([shared_inputs, row_ix, columns](DataGrid&, xstd::Range range,
                                                                             Window& window, Context<DataGrid>& cx) {
    // The inputs and the snapshot are held by shared pointer because the list keeps this builder
    // beyond render_row's return.
    const FrameInputs& inputs = *shared_inputs;
    XLOG_DEBUG_T(kRowTarget, "range={}..{}", range.start, range.end);
    std::vector<AnyElement> cells;
    // `i` counts scrolling columns only. With a pinned index column, then A and B, slot 1 is B,
    // though B is third in the list.
    for (std::size_t i = range.start; i < range.end; ++i) {
      XLOG_DEBUG_T(kRowTarget, "columns={}", fmt::join(*columns, ", "));
      const Column* column = nullptr;
      for (const Column& candidate : *columns) {
        if (!candidate.is_pinned && candidate.non_pinned_ix == i) column = &candidate;
      }
      std::optional<Div> cell;
      if (column) {
        XLOG_DEBUG_T(kRowTarget, "column={:?}", *column);
        cell = body_cell(inputs, row_ix, *column, window, cx);
      }
      // One element is pushed for each slot in the range, found or not; skipping one would shift
      // the later cells out of their slots.
      cells.push_back(cell ? zuda::element::into_any_element(std::move(*cell))
                           : zuda::element::into_any_element(zuda::element::Empty()));
    }
    return cells;
  });
  // The slot sizes come from the drawn headers, so each cell lies under its own; the row's index
  // gives each list a different id.
  virtual_list::VirtualList scrolling =
      virtual_list::virtual_list(zuda::element::ElementId(row_ix), geometry::Axis::Horizontal, item_sizes,
                                 std::move(build_cells));
  scrolling.style().overflow.x = scrolling.style().overflow.y = xlayout::Overflow::Scroll;
  scrolling.interactivity().scroll_handle = inputs.horizontal_scroll_handle;

  return zuda::element::into_any_element(std::move(row).child(std::move(pinned)).child(std::move(scrolling)));
}

zuda::components::UniformList render_rows(std::size_t row_count, const SharedInputs& inputs,
                                          const zuda::components::UniformListScrollHandle& scroll_handle,
                                          Context<DataGrid>& cx) {
  auto build_rows = cx.new_update_callback([inputs](DataGrid&, xstd::Range range, Window& window,
                                                    Context<DataGrid>& cx) {
    // Taken when the rows are built rather than handed over from render, so header bounds recorded
    // in between are seen. The snapshot and sizes then serve the whole range.
    const ColumnSnapshot columns = snapshot_columns(inputs->columns, cx);
    const virtual_list::ItemSizes item_sizes = non_pinned_sizes(*columns);
    std::vector<AnyElement> rows;
    rows.reserve(range.size());
    for (std::size_t row_ix = range.start; row_ix < range.end; ++row_ix) {
      rows.push_back(render_row(inputs, row_ix, columns, item_sizes, window, cx));
    }
    return rows;
  });
  // The list is sized by its style, full size here, and not by its rows, so it scrolls inside the
  // space below the header.
  zuda::components::UniformList body =
      zuda::components::uniform_list("UniformList", row_count, std::move(build_rows))
          .with_sizing_behavior(zuda::components::UniformListSizingBehavior::FromStyle);
  body.style().overflow.x = body.style().overflow.y = xlayout::Overflow::Scroll;
  body.size_full_();
  body.interactivity().scroll_handle = scroll_handle.scroll_handle();
  return body;
}

//-----------------------------------------------------------------------------
// Scrollbars
//-----------------------------------------------------------------------------

Div render_horizontal_scrollbar(const zuda::components::ScrollbarState& state, Pixels pinned_width) {
  // Starts to the right of the pinned columns, so the bar spans just the part that scrolls.
  Div container = zuda::components::div().inset_b();
  container.style().position = xlayout::Position::Absolute;
  container.style().inset.left = Length(pinned_width);
  return std::move(container).child(zuda::components::horizontal_scrollbar(state));
}

Div render_vertical_scrollbar(const zuda::components::ScrollbarState& state, Pixels row_height) {
  Div container = zuda::components::div().inset_r();
  container.style().position = xlayout::Position::Absolute;
  // Starts one row height down, since the header has that height too and doesn't scroll with the
  // rows.
  container.style().inset.top = Length(row_height);
  return std::move(container).child(zuda::components::vertical_scrollbar(state));
}

}  // namespace

// Header and body cells both start from this box, which is what gives a column one width
// throughout. Hidden overflow and unwrapped text cut long content off instead of letting it spill
// into the next cell.
Div render_cell(Pixels width) {
  Div cell = flex_row();
  cell.style().align_items = xlayout::AlignItems::Center;
  cell.style().size.width = Length(width);
  cell.style().size.height = Length(geometry::relative(1.0f));
  cell.style().overflow.x = cell.style().overflow.y = xlayout::Overflow::Hidden;
  cell.whitespace_nowrap_();
  return cell;
}

// Reads the state in short borrows and calls the owner's callbacks with none held, so that they
// can use the state themselves. Children go in as header, body or empty view, bounds canvas, then
// scrollbar overlay, which comes last to lie over the others.
Div DataGrid::render(Window& window, Context<DataGrid>& cx) {
  // 1. What this frame reads, taken with the state free for the callbacks.
  SharedInputs taken;
  SharedCallback<DataGridState::RowCount> row_count_callback;
  SharedCallback<DataGridState::RenderEmpty> render_empty;
  zuda::style::StyleRefinement root_style;
  zuda::style::StyleCallback on_style;
  zuda::focus::FocusHandle focus_handle = [&] {
    auto state = state_ref();
    taken = std::make_shared<const FrameInputs>(*state);
    row_count_callback = state->on_row_count;
    render_empty = state->on_render_empty;
    root_style = state->style;
    on_style = state->on_style;
    return state->focus_handle;
  }();
  const FrameInputs& inputs = *taken;
  const zuda::components::UniformListScrollHandle vertical_scroll_handle = state_ref()->vertical_scroll_handle;
  const std::size_t row_count = (*row_count_callback)(cx);

  // 2-3.
  root_style.on_style_(on_style);
  const ColumnSnapshot columns = snapshot_columns(inputs.columns, cx);
  const Pixels pinned = pinned_width(*columns);
  XLOG_DEBUG_T(kRenderTarget, "row_count={}, column_count={} pinned_width={}", row_count, columns->size(), pinned);

  // 4.
  // A column, so the body takes the height the header leaves (a block
  // would give it the grid's full height and hide its last rows' worth of
  // it below the grid).
  Div root = zuda::components::div().size_full();
  root.style().overflow.x = root.style().overflow.y = xlayout::Overflow::Hidden;
  root.style().display = xlayout::Display::Flex;
  root.style().flex_direction = xlayout::FlexDirection::Column;
  // The owner's style comes after the defaults and can override them; the key context, focus
  // handle and id are set after it.
  root.refine_style_(root_style);
  root = std::move(root).key_context("DataGrid").focusable(focus_handle);
  root.interactivity().element_id = zuda::element::ElementId("DataGrid");

  // 5-6.
  root.child_(render_head_row(inputs, *columns, window, cx));
  // With no rows there is no list at all, just the owner's empty view.
  if (row_count > 0) {
    root.child_(render_rows(row_count, taken, vertical_scroll_handle, cx));
  } else {
    root.child_(zuda::components::div().child((*render_empty)(window, cx)));
  }

  // 7. The grid's bounds, for edge scrolling.
  zuda::components::Canvas<bool> bounds_recorder = zuda::components::canvas<bool>(
      [weak_grid = cx.weak_entity()](const geometry::Bounds<Pixels>& bounds, Window&, App& app) {
        (void)weak_grid.update(app, [&](DataGrid& grid, Context<DataGrid>&) { grid.state_ref_mut()->bounds = bounds; });
        return true;
      },
      nullptr);
  root.child_(std::move(bounds_recorder));

  // 8.
  Div overlay = zuda::components::div().size_full();
  // Covers the whole grid from its top left corner, so the scrollbars' insets count from the
  // grid's edges.
  overlay.style().position = xlayout::Position::Absolute;
  overlay.style().inset.top = overlay.style().inset.left = Length(px(0));
  {
    // This borrow ends with the block, and the two helpers inside it call nothing of the owner's.
    auto state = state_ref();
    overlay.child_(render_horizontal_scrollbar(state->horizontal_scrollbar, pinned));
    overlay.child_(render_vertical_scrollbar(state->vertical_scrollbar, inputs.row_height));
  }
  root.child_(std::move(overlay));
  return root;
}

}  // namespace headless::data_grid
