#pragma once

// The JSON form of SharedString: a plain JSON string. Reading accepts only a
// string and always gives the shared form; anything else fails with the JSON
// library's own type error, before anything is allocated.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "xstd/shared_string.h"

namespace xstd {

template <typename BasicJson>
void to_json(BasicJson& json, const SharedString& text) {
  json = std::string_view(text);
}

template <typename BasicJson>
void from_json(const BasicJson& json, SharedString& text) {
  text = SharedString(json.template get<std::string>());
}

}  // namespace xstd
