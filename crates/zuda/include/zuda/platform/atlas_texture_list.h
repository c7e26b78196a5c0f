#pragma once

// AtlasTextureList: the textures of one kind, each in a numbered slot. A slot
// index is the texture's id in tiles and sprites, so slots never move; a
// released texture leaves its slot empty, and the next texture fills the slot
// freed last (last in, first out) before the list grows.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "xlog/fatal.h"

namespace zuda::platform {

template <typename Texture>
class AtlasTextureList {
 public:
  // The slot the next `insert` fills.
  std::uint32_t next_index() const {
    return free_list_.empty() ? static_cast<std::uint32_t>(slots_.size()) : free_list_.back();
  }

  // Puts the texture into slot `next_index()`.
  Texture& insert(Texture texture) {
    if (free_list_.empty()) return slots_.emplace_back(std::move(texture)).value();
    const std::uint32_t index = free_list_.back();
    free_list_.pop_back();
    return slots_[index].emplace(std::move(texture));
  }

  // The texture in slot `index`, or null for an empty or missing slot.
  Texture* get(std::uint32_t index) {
    return index < slots_.size() && slots_[index] ? &*slots_[index] : nullptr;
  }
  const Texture* get(std::uint32_t index) const {
    return index < slots_.size() && slots_[index] ? &*slots_[index] : nullptr;
  }

  // Empties slot `index`, which holds a texture, and frees it for reuse.
  Texture take(std::uint32_t index) {
    if (get(index) == nullptr) xlog::fatal("an empty atlas texture slot cannot be freed");
    Texture texture = std::move(*slots_[index]);
    slots_[index].reset();
    free_list_.push_back(index);
    return texture;
  }

  // Every slot, the empty ones included, in index order.
  std::span<std::optional<Texture>> slots() { return slots_; }

 private:
  std::vector<std::optional<Texture>> slots_;
  std::vector<std::uint32_t> free_list_;
};

}  // namespace zuda::platform
