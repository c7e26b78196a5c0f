#pragma once

// A point as {"x": …, "y": …}, in that order. Reading takes the keys in any
// order; both must be there, once each; other keys are skipped. A point
// refinement has the same keys, each optional (absent or null leaves it unset).

#include "geometry/pixels_json.h"
#include "geometry/point.h"
#include "xstd/json/schema.h"

namespace geometry {

template <typename T>
constexpr auto json_schema(std::type_identity<Point<T>>) {
  using namespace xstd::json;
  return record(member("x", &Point<T>::x), member("y", &Point<T>::y));
}

template <typename T>
constexpr auto json_schema(std::type_identity<PointRefinement<T>>) {
  using namespace xstd::json;
  return record(member("x", &PointRefinement<T>::x), member("y", &PointRefinement<T>::y));
}

}  // namespace geometry
