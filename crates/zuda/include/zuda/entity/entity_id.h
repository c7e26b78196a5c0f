#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <typeindex>  // std::hash, without the rest of <functional>

namespace zuda::entity {

// A versioned key: the slot `index` in the count map and the state map, and
// the slot's `version` (odd while the id is live). Index 0 is never handed
// out, so a default id matches no entity. Ids print in their 64-bit form.
struct EntityId {
  std::uint32_t version = 0;
  std::uint32_t index = 0;

  constexpr std::uint64_t as_u64() const {
    return (static_cast<std::uint64_t>(version) << 32) | index;
  }

  friend constexpr bool operator==(EntityId, EntityId) = default;
  friend constexpr auto operator<=>(EntityId a, EntityId b) { return a.as_u64() <=> b.as_u64(); }
};

// A multiplicative hash of the 64-bit form; ids are dense small numbers, so
// the multiply spreads them over the table.
struct EntityIdHash {
  std::size_t operator()(EntityId id) const noexcept {
    return static_cast<std::size_t>(id.as_u64() * 0x517cc1b727220a95ULL);
  }
};

}  // namespace zuda::entity

template <>
struct std::hash<zuda::entity::EntityId> : zuda::entity::EntityIdHash {};
