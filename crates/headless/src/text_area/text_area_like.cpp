/*
 * Computes how many whole rows fit in a view, with a defined answer for quotients an integer can't
 * hold.
 */
#include "headless/text_area/text_area_like.h"

namespace headless::text_area {

std::int64_t page_row_count(float view_height, float line_height) {
  const double rows = static_cast<double>(view_height) / static_cast<double>(line_height);
  // Zero divided by zero lands here; casting NaN to an integer is undefined.
  if (std::isnan(rows)) return 0;
  // As a double the maximum rounds up to 2^63, one past the largest integer, so equality must be
  // caught as well.
  if (rows >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) {
    return std::numeric_limits<std::int64_t>::max();
  }
  if (rows <= static_cast<double>(std::numeric_limits<std::int64_t>::min())) {
    return std::numeric_limits<std::int64_t>::min();
  }
  // Truncates toward zero: 100 px over 30 px lines gives 3.
  return static_cast<std::int64_t>(rows);
}

}  // namespace headless::text_area
