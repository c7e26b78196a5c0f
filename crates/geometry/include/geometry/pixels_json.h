#pragma once

// Pixels as a JSON number: the shortest decimal that reads back as the same
// 32-bit float ("10.0", "0.7"); NaN and the infinities are written as null.
// Reading takes any JSON number, narrowed to 32 bits.

#include <charconv>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "geometry/detail/json.h"
#include "geometry/pixels.h"
#include "xstd/number_text.h"

namespace geometry {

namespace detail {

// The double nearest the float's shortest decimal, which the JSON writer then
// prints as that decimal: 0.7f is written 0.7, not 0.699999988079071.
inline double json_number(float value) {
  const std::string text = xstd::format_float(value, xstd::FloatStyle::Json);
  double number = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

}  // namespace detail

template <typename BasicJson>
void to_json(BasicJson& json, Pixels pixels) {
  if (std::isfinite(pixels.value)) {
    json = detail::json_number(pixels.value);
  } else {
    json = nullptr;
  }
}

template <typename BasicJson>
void from_json(const BasicJson& json, Pixels& pixels) {
  if (!json.is_number()) detail::throw_json_type_error(json, "number");
  pixels = Pixels::from_f64(json.template get<double>());
}

}  // namespace geometry
