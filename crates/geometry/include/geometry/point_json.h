#pragma once

// A point as {"x": …, "y": …}. Written through nlohmann::ordered_json so the
// keys keep their order; read from any JSON object (missing keys fail, other
// keys are ignored). A point refinement reads the same keys, each optional.

#include <nlohmann/json.hpp>

#include "geometry/detail/json.h"
#include "geometry/pixels_json.h"
#include "geometry/point.h"

namespace geometry {

template <typename T>
void to_json(nlohmann::ordered_json& json, const Point<T>& point) {
  json = nlohmann::ordered_json::object();
  json["x"] = point.x;
  json["y"] = point.y;
}

template <typename BasicJson, typename T>
void from_json(const BasicJson& json, Point<T>& point) {
  point = {json.at("x").template get<T>(), json.at("y").template get<T>()};
}

template <typename BasicJson, typename T>
void from_json(const BasicJson& json, PointRefinement<T>& point) {
  point = {detail::optional_member<T>(json, "x"), detail::optional_member<T>(json, "y")};
}

}  // namespace geometry
