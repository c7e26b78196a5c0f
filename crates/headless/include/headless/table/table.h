#pragma once

// Table, TableHead, TableRow and TableCell: a plain table the caller builds
// whole in every frame, with no state between frames and no callbacks. Each
// is a render component that becomes a flex box:
//
//   table().child(TableHead().child(TableCell().set_column_count(2).child("Model"))...)
//          .child(table_row().child(TableCell().set_column_count(2)
//                                       .set_column_alignment(ColumnAlignment::Right)
//                                       .child("12")))
//
//   Table      an outer flex box (the style) around one growing column of
//              the children
//   TableHead  a flex row of the children
//   TableRow   a flex row of the children
//   TableCell  a box 1/column_count of its row wide, breaking long words,
//              its text aligned by the column's alignment
//
// A component's style stays absent until something styles it through
// Styled (style() makes it), so an untouched component renders only its own
// settings. A cell without a column count (0) sets no width.

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

#include "headless/rich_text/rich_text_tags.h"
#include "zuda/components/div.h"
#include "zuda/element/any_element.h"
#include "zuda/element/parental.h"
#include "zuda/style/style.h"
#include "zuda/style/styled.h"

namespace headless::table {

using rich_text::ColumnAlignment;

// The children and the optional style every table component holds.
template <typename Self>
class TablePart : public zuda::element::Parental<Self>, public zuda::style::Styled<Self> {
 public:
  template <typename Children>
  void extend(Children&& children) {
    zuda::element::append_children(children_, std::forward<Children>(children));
  }

  // The style, made empty first when it was absent.
  zuda::style::StyleRefinement& style() {
    if (!style_) style_.emplace();
    return *style_;
  }

 protected:
  // The children, then the style, moved out of the component.
  zuda::element::ChildList take_children() { return std::move(children_); }
  const std::optional<zuda::style::StyleRefinement>& style_if_set() const { return style_; }

 private:
  zuda::element::ChildList children_;
  std::optional<zuda::style::StyleRefinement> style_;
};

class Table : public TablePart<Table> {
 public:
  static constexpr std::string_view type_name = "headless::components::table::Table";
  zuda::components::Div render(zuda::window::Window& window, zuda::app::App& app) &&;
};

class TableHead : public TablePart<TableHead> {
 public:
  static constexpr std::string_view type_name = "headless::components::table::TableHead";
  zuda::components::Div render(zuda::window::Window& window, zuda::app::App& app) &&;
};

class TableRow : public TablePart<TableRow> {
 public:
  static constexpr std::string_view type_name = "headless::components::table::TableRow";
  zuda::components::Div render(zuda::window::Window& window, zuda::app::App& app) &&;
};

class TableCell : public TablePart<TableCell> {
 public:
  static constexpr std::string_view type_name = "headless::components::table::TableCell";

  TableCell set_column_count(std::size_t count) && {
    column_count_ = count;
    return std::move(*this);
  }
  TableCell set_column_alignment(ColumnAlignment alignment) && {
    column_alignment_ = alignment;
    return std::move(*this);
  }

  zuda::components::Div render(zuda::window::Window& window, zuda::app::App& app) &&;

 private:
  std::size_t column_count_ = 0;
  std::optional<ColumnAlignment> column_alignment_;
};

inline Table table() { return Table(); }
inline TableRow table_row() { return TableRow(); }

}  // namespace headless::table
