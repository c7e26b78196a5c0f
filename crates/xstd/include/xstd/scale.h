#pragma once

// Maps x from [in_min, in_max] onto [out_min, out_max]; x is clamped into the
// input interval first (a NaN x stays NaN). An empty input interval divides by
// zero and gives a non-finite result. in_min > in_max, or a NaN bound, is a
// programming error and stops the program.
//
//   scale(0.5, 0.0, 1.0, 0.0, 2.0) == 1.0

namespace xstd {

double scale(double x, double in_min, double in_max, double out_min, double out_max);

}  // namespace xstd
