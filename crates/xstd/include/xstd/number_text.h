#pragma once

// Numbers as text. Every float the system prints goes through here, so unit
// strings, typed values and JSON agree on their digits. All styles use the
// shortest digits that read back to the same value.
//
//   style     1.0    0.5    1e21                      1e-7     NaN   inf
//   Display   "1"    "0.5"  "1000000000000000000000"  "0.0000001" "NaN" "inf"
//   Debug     "1.0"  "0.5"  "1e21"                    "1e-7"   "NaN" "inf"
//   Json      "1.0"  "0.5"  "1e21"                    "1e-7"   "null" "null"
//
// Display never uses an exponent. Debug uses one below 1e-4 and from 1e16 up.
// Json uses one outside [1e-5, 1e16) for f64 and [1e-5, 1e13) for f32.

#include <string>

namespace xstd {

enum class FloatStyle { Display, Debug, Json };

std::string format_float(double value, FloatStyle style);
std::string format_float(float value, FloatStyle style);
void append_float(std::string& out, double value, FloatStyle style);
void append_float(std::string& out, float value, FloatStyle style);

}  // namespace xstd
