/*
 * Fills the cells of a data grid with content chosen by the column's value type. The general cell
 * function logs the value, then hands numbers, dates and times, text and booleans to their own
 * functions, each of which takes the cell, styles it or adds a child, and gives it back. Row
 * number cells have a separate entry that needs no value. Booleans appear as checkboxes that are
 * set from the value at each render and do not change when clicked.
 */
#include "radix_themes/components/xdata_grid/cell.h"

#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "headless/checkbox/checkbox.h"
#include "radix_themes/components/checkbox/checkbox.h"
#include "xlog/xlog.h"
#include "xstd/shared_string.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/element_id.h"
#include "zuda/element/state_component.h"
#include "zuda/style/text_style.h"

namespace radix_themes::components::xdata_grid {

namespace {

// Targets for the debug log lines. Text and boolean cells have none of their own and show up only
// in the line logged by the general cell function.
constexpr std::string_view kCellTarget = "radix_themes::components::xdata_grid::cell::xrender_cell";
constexpr std::string_view kNumberTarget = "radix_themes::components::xdata_grid::cell::xrender_number_cell";
constexpr std::string_view kIxTarget = "radix_themes::components::xdata_grid::cell::xrender_ix_cell";
constexpr std::string_view kDateTimeTarget = "radix_themes::components::xdata_grid::cell::xrender_date_time_cell";

using headless::checkbox::CheckboxCheck;
using xvalue::ValueType;

// Content at the cell's right end, its text right-aligned.
Div at_right_end(Div cell) {
  // A reference into `cell`, so the changes are part of the returned element. The reversed row
  // direction places the first child at the right once the cell is laid out as a flex box; the
  // text alignment covers text inside a wider child.
  zuda::style::StyleRefinement& style = cell.style();
  style.flex_direction = zuda::style::FlexDirection::RowReverse;
  if (!style.text) style.text.emplace();
  style.text->text_align = zuda::style::TextAlign::Right;
  return cell;
}

Div with_text(Div cell, std::optional<xstd::SharedString> text) {
  // No text means no child at all, not an empty one; the styling already on the cell stays.
  if (!text) return cell;
  return std::move(cell).child(std::move(*text));
}

// Up to the first line feed followed by "…", else the whole text.
xstd::SharedString first_line(xstd::SharedString text) {
  // `view` looks into `text`, which stays alive until the new string has been built. "ab\ncd"
  // becomes "ab…", a text that starts with a line feed becomes "…" alone, and a text without one
  // is handed back without building a new string.
  const std::string_view view = text.view();
  const std::size_t line_feed = view.find('\n');
  if (line_feed == std::string_view::npos) return text;
  return xstd::SharedString(std::string(view.substr(0, line_feed)) + "\u2026");
}

// "Some(Text(\"a\"))", "Some(I32(3))", "None": the value for a log line.
std::string debug_text(const std::optional<xvalue::Value>& value) {
  if (!value) return "None";
  // Indexed by the position of the active alternative in the payload variant, so the names must
  // keep the order of the variant's types and cover them all: index 0 gives "Text", index 1 gives
  // "I16". A type added to the variant needs its name added here at the same place.
  static constexpr std::string_view kKinds[] = {"Text", "I16",  "I32",    "I64",       "F32",        "F64",  "Boolean",
                                                "Uuid", "Date", "Time", "Timetz", "Timestamp", "Timestamptz"};
  const std::string_view kind = kKinds[value->payload().index()];
  // Booleans are printed straight from the payload, before the text conversion is tried.
  if (const auto* boolean = std::get_if<bool>(&value->payload())) return fmt::format("Some({}({}))", kind, *boolean);
  const auto text = value->as_text();
  if (std::holds_alternative<xstd::SharedString>(value->payload())) {
    // The `?` format quotes and escapes the string, which keeps line feeds in a cell from breaking
    // the log line. `text` is dereferenced unchecked, so a string payload must convert to text.
    return fmt::format("Some({}({:?}))", kind, text->view());
  }
  // Other kinds print their text form, or "..." when they have none.
  return fmt::format("Some({}({}))", kind, text ? text->view() : std::string_view("..."));
}

// A radix checkbox showing `check` whatever its check entity held: the
// value is written into the entity each frame before the checkbox reads
// it, and a click keeps what it found.
class ReadOnlyCheckbox : public zuda::element::StateComponent<ReadOnlyCheckbox> {
 public:
  static constexpr std::string_view type_name = "radix_themes::components::xdata_grid::cell::ReadOnlyCheckbox";

  ReadOnlyCheckbox(zuda::element::ElementId id, CheckboxCheck check) : checkbox_(checkbox::checkbox_stateful(0)) {
    headless::checkbox::CheckboxState& state = checkbox_.state_mut();
    // The id is built by the caller from the row and column, so checkboxes in different cells have
    // different ids.
    state.interactivity.element_id = std::move(id);
    state.check = check;
    state.on_check = std::make_shared<const std::function<CheckboxCheck(CheckboxCheck, zuda::window::Window&,
                                                                        zuda::app::App&)>>(
        [](CheckboxCheck found, zuda::window::Window&, zuda::app::App&) { return found; });
  }

  checkbox::Checkbox render(zuda::window::Window& window, zuda::app::App& app) {
    // Copied out first, because the member is moved away at the end.
    const CheckboxCheck check = checkbox_.state().check;
    const auto entity = headless::checkbox::checkbox_check_entity(checkbox_.state(), window, app);
    // The comparison avoids an entity update on renders where the stored value already matches.
    // After the grid shows other data under the same id, the old value differs and is replaced
    // here.
    if (entity.read(app).check != check) {
      entity.update(app, [check](headless::checkbox::CheckboxValue& value, auto&) { value.check = check; });
    }
    // Gives the checkbox away, so one instance can be rendered once; a new one is made each time
    // the cell is built.
    return std::move(checkbox_);
  }

 private:
  checkbox::Checkbox checkbox_;
};

}  // namespace

Div render_cell(Div cell, std::size_t row_ix, const headless::data_grid::Column& column,
                const std::optional<xvalue::Value>& value) {
  XLOG_DEBUG_T(kCellTarget, "cell, row_ix={}, column_ix={}, value={}", row_ix, column.ix, debug_text(value));
  // An absent value leaves the cell exactly as it came in, so it has no right alignment and no
  // checkbox either.
  if (!value) return cell;
  // The column's declared type decides, not the type held by `value`. A number in a text column is
  // therefore shown as left as it is by the text function, without the right alignment of number
  // cells.
  switch (column.value_type) {
    case ValueType::I16:
    case ValueType::I32:
    case ValueType::I64:
    case ValueType::F32:
    case ValueType::F64:
      return render_number_cell(std::move(cell), row_ix, column.ix, *value);
    case ValueType::Date:
    case ValueType::Time:
    case ValueType::Timetz:
    case ValueType::Timestamp:
    case ValueType::Timestamptz:
      return render_date_time_cell(std::move(cell), row_ix, column.ix, *value);
    case ValueType::Varchar:
    case ValueType::Text:
      return render_text_cell(std::move(cell), row_ix, column.ix, *value);
    case ValueType::Boolean:
      return render_boolean_cell(std::move(cell), row_ix, column.ix, *value);
    // Columns of these types show an empty cell even when there is a value; the log line above
    // still prints it.
    case ValueType::Uuid:
    case ValueType::Unknown:
      break;
  }
  return cell;
}

Div render_number_cell(Div cell, std::size_t row_ix, std::size_t column_ix, const xvalue::Value& value) {
  XLOG_DEBUG_T(kNumberTarget, "render_number_cell, row_ix={}, column_ix={}", row_ix, column_ix);
  // The alignment is applied first and does not depend on the text, so a value without a text form
  // gives an aligned but empty cell.
  return with_text(at_right_end(std::move(cell)), value.as_text());
}

Div render_date_time_cell(Div cell, std::size_t row_ix, std::size_t column_ix, const xvalue::Value& value) {
  XLOG_DEBUG_T(kDateTimeTarget, "render_date_time_cell, row_ix={}, column_ix={}", row_ix, column_ix);
  return with_text(at_right_end(std::move(cell)), value.as_text());
}

Div render_text_cell(Div cell, std::size_t, std::size_t, const xvalue::Value& value) {
  std::optional<xstd::SharedString> text = value.as_text();
  // Only the first line is shown, so a value with line feeds does not add lines to the cell.
  if (text) text = first_line(std::move(*text));
  return with_text(std::move(cell), std::move(text));
}

Div render_boolean_cell(Div cell, std::size_t row_ix, std::size_t column_ix, const xvalue::Value& value) {
  // `style` refers into `cell` and must not be used after the cell is moved in the return
  // statement.
  zuda::style::StyleRefinement& style = cell.style();
  style.display = zuda::style::Display::Flex;
  style.flex_direction = zuda::style::FlexDirection::Row;
  style.justify_content = zuda::style::AlignContent::Center;
  // A value that is not a boolean counts as false and shows an unchecked box.
  const CheckboxCheck check = headless::checkbox::checkbox_check_from(value.as_boolean().value_or(false));
  return std::move(cell).child(
      ReadOnlyCheckbox(zuda::element::ElementId(fmt::format("BooleanCell:{}:{}", row_ix, column_ix)), check));
}

Div render_ix_cell(Div cell, std::size_t row_ix) {
  XLOG_DEBUG_T(kIxTarget, "render_ix_cell, row_ix={}", row_ix);
  Div ix = at_right_end(std::move(cell));
  // The reversed row direction set by at_right_end takes effect only in a flex box, so the display
  // is set here as well.
  ix.style().display = zuda::style::Display::Flex;
  // Row indexes count from zero and the shown numbers from one: `row_ix` 0 is shown as "1".
  return std::move(ix).child(xstd::SharedString(std::to_string(row_ix + 1)));
}

}  // namespace radix_themes::components::xdata_grid
