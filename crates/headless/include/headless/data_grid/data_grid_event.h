#pragma once

// DataGridEvent: what a data grid entity emits. Its one form,
// ColumnsResized, comes once at the end of a column-resize drag that changed
// a width, with the width of every column in column order, so the owner can
// keep what the user dragged. Debug form ("{:?}"): "ColumnsResized([50 px, 97 px])".

#include <string>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "geometry/pixels.h"
#include "zuda/util/debug_formatter.h"

namespace headless::data_grid {

struct DataGridEvent {
  // ColumnsResized: every column's width, in column order.
  std::vector<geometry::Pixels> widths;

  static DataGridEvent columns_resized(std::vector<geometry::Pixels> widths) { return {std::move(widths)}; }

  std::string debug_text() const;

  friend bool operator==(const DataGridEvent&, const DataGridEvent&) = default;
};

}  // namespace headless::data_grid

template <>
struct fmt::formatter<headless::data_grid::DataGridEvent> : zuda::util::DebugFormatter {
  fmt::format_context::iterator format(const headless::data_grid::DataGridEvent& event,
                                       fmt::format_context& ctx) const {
    return fmt::format_to(ctx.out(), "{}", event.debug_text());
  }
};
