#pragma once

#include <string>
#include <string_view>

namespace zuda::util {

// `text` between double quotes, with quotes, backslashes and control
// characters escaped: the debug form of a string in records and debug text.
std::string debug_quoted(std::string_view text);

}  // namespace zuda::util
