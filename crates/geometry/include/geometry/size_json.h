#pragma once

// A size as {"width": …, "height": …}, in that order. Reading takes the keys in
// any order; both must be there, once each; other keys are skipped. A size
// refinement has the same keys, each optional (absent or null leaves it unset).

#include "geometry/pixels_json.h"
#include "geometry/size.h"
#include "xstd/json/schema.h"

namespace geometry {

template <typename T>
constexpr auto json_schema(std::type_identity<Size<T>>) {
  using namespace xstd::json;
  return record(member("width", &Size<T>::width), member("height", &Size<T>::height));
}

template <typename T>
constexpr auto json_schema(std::type_identity<SizeRefinement<T>>) {
  using namespace xstd::json;
  return record(member("width", &SizeRefinement<T>::width), member("height", &SizeRefinement<T>::height));
}

}  // namespace geometry
