/*
 * Keeps a path of element ids in a shared, immutable block beside its hash, which is computed
 * once.
 */
#include "zuda/element/unique_element_id.h"

#include <algorithm>

#include "xstd/fx_hash.h"

namespace zuda::element {

UniqueElementId::UniqueElementId(std::vector<ElementId> ids) {
  // Must come before the move below, which empties the vector.
  const std::size_t hash = hash_of(ids);
  path_ = std::make_shared<const Path>(Path{std::move(ids), hash});
}

bool operator==(const UniqueElementId& a, const UniqueElementId& b) {
  if (a.path_ == b.path_) return true;
  // Different hashes settle the answer cheaply, but equal ones may collide, so the ids are still
  // compared.
  if (a.hash() != b.hash()) return false;
  return std::ranges::equal(a.ids(), b.ids());
}

std::size_t UniqueElementId::hash_of(std::span<const ElementId> ids) noexcept {
  xstd::FxHasher hasher;
  hasher.write_word(ids.size());
  for (const ElementId& id : ids) hasher.write_word(id.hash());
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
