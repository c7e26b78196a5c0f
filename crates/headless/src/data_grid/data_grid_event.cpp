/*
 * Formats the resized widths as text, comma-separated in their stored order; no widths give
 * ColumnsResized([]).
 */
#include "headless/data_grid/data_grid_event.h"

namespace headless::data_grid {

std::string DataGridEvent::debug_text() const {
  std::string out = "ColumnsResized([";
  for (std::size_t i = 0; i < widths.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("{:?}", widths[i]);
  }
  return out + "])";
}

}  // namespace headless::data_grid
