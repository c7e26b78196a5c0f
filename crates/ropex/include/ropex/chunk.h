#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sum_tree/sum_tree.h"
#include "xlog/fatal.h"

namespace ropex {

// A piece of a rope's text: at most 32 bytes of whole UTF-8 characters, held
// inline. Its summary is its length in bytes, which is also the dimension
// cursors seek by.
class Chunk {
 public:
  static constexpr std::size_t kCapacity = 32;
  using Summary = std::size_t;

  Chunk() = default;
  explicit Chunk(std::string_view text) { push(text); }

  std::string_view text() const { return {bytes_.data(), len_}; }
  std::size_t len() const { return len_; }
  Summary summary() const { return len_; }

  void push(std::string_view text) {
    if (text.size() > kCapacity - len_) xlog::fatal("text does not fit in the chunk");
    text.copy(bytes_.data() + len_, text.size());
    len_ += static_cast<std::uint32_t>(text.size());
  }

 private:
  std::uint32_t len_ = 0;
  std::array<char, kCapacity> bytes_{};
};

using ChunkTree = sum_tree::SumTree<Chunk>;

}  // namespace ropex
