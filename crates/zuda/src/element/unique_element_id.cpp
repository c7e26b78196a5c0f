#include "zuda/element/unique_element_id.h"

#include <algorithm>

#include "xstd/fx_hash.h"

namespace zuda::element {

bool operator==(const UniqueElementId& a, const UniqueElementId& b) {
  if (a.ids_ == b.ids_) return true;
  return std::ranges::equal(a.ids(), b.ids());
}

std::size_t UniqueElementId::hash() const noexcept {
  xstd::FxHasher hasher;
  hasher.write_word(ids().size());
  for (const ElementId& id : ids()) hasher.write_word(id.hash());
  return static_cast<std::size_t>(hasher.finish());
}

std::string UniqueElementId::debug_text() const {
  std::string text = "UniqueElementId([";
  const char* separator = "";
  for (const ElementId& id : ids()) {
    text += separator;
    text += id.debug_text();
    separator = ", ";
  }
  text += "])";
  return text;
}

}  // namespace zuda::element
