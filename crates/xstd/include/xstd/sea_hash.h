#pragma once

// SeaHash: a 64-bit non-cryptographic hash, used where a hash leaves the
// process and must match what other programs compute (the clipboard's text
// hash). The input is read as 8-byte little-endian words, the last one
// zero-padded; word i is mixed into lane i % 4 of a state started from four
// seeds as lane = diffuse(lane ^ word). The result is
// diffuse(a ^ b ^ c ^ d ^ length), where
//   diffuse(x): x *= P; x ^= (x >> 32) >> (x >> 60); x *= P
// with P = 0x6eed0e9da4d94a4f.

#include <cstdint>
#include <string_view>

namespace xstd {

struct SeaHashSeeds {
  std::uint64_t a = 0x16f11fe89b0d677c;
  std::uint64_t b = 0xb480a793d8e6c86c;
  std::uint64_t c = 0x6fe2e5aaf078ebc9;
  std::uint64_t d = 0x14f994a4c5259381;
};

// The hash of `bytes` with the four standard seeds unless others are given.
std::uint64_t sea_hash(std::string_view bytes, SeaHashSeeds seeds = {}) noexcept;

}  // namespace xstd
