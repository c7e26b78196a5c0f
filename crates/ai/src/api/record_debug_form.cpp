/*
 * Joins the words of a name, split at '_' or '.', raising each first letter if it is ASCII lower
 * case: "response.output_text" gives ResponseOutputText.
 */
#include "api/record_debug_form.h"

namespace ai::api::record_debug::detail {

std::string camel_case(std::string_view name) {
  std::string out;
  bool upper = true;
  for (const char c : name) {
    if (c == '_' || c == '.') {
      upper = true;
      continue;
    }
    out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    upper = false;
  }
  return out;
}

}  // namespace ai::api::record_debug::detail
