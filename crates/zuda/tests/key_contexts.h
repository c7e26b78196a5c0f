#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

#include "zuda/keymap/key_context.h"

namespace zuda::keymap::testing {

// A context stack from each context's text, outermost first.
inline std::vector<KeyContext> stack(std::initializer_list<std::string_view> texts) {
  std::vector<KeyContext> contexts;
  for (const std::string_view text : texts) contexts.push_back(*KeyContext::parse(text));
  return contexts;
}

}  // namespace zuda::keymap::testing
