#include "xstd/scale.h"

#include <fmt/core.h>

#include "xlog/fatal.h"
#include "xstd/number_text.h"

namespace xstd {

double scale(double x, double in_min, double in_max, double out_min, double out_max) {
  if (!(in_min <= in_max)) {
    xlog::fatal(fmt::format("min > max, or either was NaN. min = {}, max = {}", format_float(in_min, FloatStyle::Debug),
                            format_float(in_max, FloatStyle::Debug)));
  }
  // Comparisons with NaN are false, so a NaN x passes through unchanged.
  const double clamped = x < in_min ? in_min : x > in_max ? in_max : x;
  const double ratio = (out_max - out_min) / (in_max - in_min);
  return (clamped - in_min) * ratio + out_min;
}

}  // namespace xstd
