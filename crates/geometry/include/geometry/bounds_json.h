#pragma once

// Bounds as {"origin": {"x": …, "y": …}, "size": {"width": …, "height": …}}.
// Written through nlohmann::ordered_json, into the object the caller passes in
// without clearing it, so a record tagged by variant can put its tag first:
//
//   nlohmann::ordered_json json = {{"kind", "Windowed"}};
//   geometry::write_bounds(json, bounds);

#include <nlohmann/json.hpp>

#include "geometry/bounds.h"
#include "geometry/point_json.h"
#include "geometry/size_json.h"

namespace geometry {

// Adds the "origin" and "size" members to an object.
template <typename T>
void write_bounds(nlohmann::ordered_json& object, const Bounds<T>& bounds) {
  object["origin"] = bounds.origin;
  object["size"] = bounds.size;
}

template <typename T>
void to_json(nlohmann::ordered_json& json, const Bounds<T>& bounds) {
  json = nlohmann::ordered_json::object();
  write_bounds(json, bounds);
}

template <typename BasicJson, typename T>
void from_json(const BasicJson& json, Bounds<T>& bounds) {
  bounds = {json.at("origin").template get<Point<T>>(), json.at("size").template get<Size<T>>()};
}

}  // namespace geometry
