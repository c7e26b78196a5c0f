#pragma once

// A size as {"width": …, "height": …}, in that order: written through
// nlohmann::ordered_json; read from any JSON object (missing keys fail, other
// keys are ignored). A size refinement reads the same keys, each optional.

#include <nlohmann/json.hpp>

#include "geometry/detail/json.h"
#include "geometry/pixels_json.h"
#include "geometry/size.h"

namespace geometry {

template <typename T>
void to_json(nlohmann::ordered_json& json, const Size<T>& size) {
  json = nlohmann::ordered_json::object();
  json["width"] = size.width;
  json["height"] = size.height;
}

template <typename BasicJson, typename T>
void from_json(const BasicJson& json, Size<T>& size) {
  size = {json.at("width").template get<T>(), json.at("height").template get<T>()};
}

template <typename BasicJson, typename T>
void from_json(const BasicJson& json, SizeRefinement<T>& size) {
  size = {detail::optional_member<T>(json, "width"), detail::optional_member<T>(json, "height")};
}

}  // namespace geometry
