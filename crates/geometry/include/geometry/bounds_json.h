#pragma once

// Bounds as {"origin": {"x": …, "y": …}, "size": {"width": …, "height": …}}.
//
// A record tagged by its kind carries the bounds' members beside its tag when
// its variants derive from Bounds and reuse this declaration:
//
//   struct Windowed : geometry::Bounds<geometry::Pixels> {};
//   constexpr auto json_schema(std::type_identity<Windowed>) {
//     return json_schema(std::type_identity<geometry::Bounds<geometry::Pixels>>());
//   }
//   // in a tagged("kind", tag<Windowed>("Windowed"), …) union:
//   // {"kind":"Windowed","origin":{…},"size":{…}}

#include "geometry/bounds.h"
#include "geometry/point_json.h"
#include "geometry/size_json.h"
#include "xstd/json/schema.h"

namespace geometry {

template <typename T>
constexpr auto json_schema(std::type_identity<Bounds<T>>) {
  using namespace xstd::json;
  return record(member("origin", &Bounds<T>::origin), member("size", &Bounds<T>::size));
}

}  // namespace geometry
