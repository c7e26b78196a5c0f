/*
 * Hashes bytes to 64 bits by feeding eight-byte words in turn to four seeded lanes, then folding
 * the lanes and the length together.
 */
#include "xstd/sea_hash.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace xstd {
namespace {

constexpr std::uint64_t diffuse(std::uint64_t x) noexcept {
  constexpr std::uint64_t kPrime = 0x6eed0e9da4d94a4f;
  x *= kPrime;
  // The top four bits choose the distance, so x is shifted by 32 to 47 in total.
  x ^= (x >> 32) >> (x >> 60);
  return x * kPrime;
}

// Up to eight bytes as a little-endian word, zero-padded.
std::uint64_t little_endian_word(std::string_view bytes) noexcept {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  }
  return word;
}

}  // namespace

std::uint64_t sea_hash(std::string_view bytes, SeaHashSeeds seeds) noexcept {
  std::array<std::uint64_t, 4> lanes{seeds.a, seeds.b, seeds.c, seeds.d};
  std::size_t lane = 0;
  for (std::size_t at = 0; at < bytes.size(); at += 8) {
    const std::string_view word = bytes.substr(at, std::min<std::size_t>(8, bytes.size() - at));
    lanes[lane] = diffuse(lanes[lane] ^ little_endian_word(word));
    lane = (lane + 1) % lanes.size();
  }
  // The length tells apart inputs that zero-padding makes equal, such as "a" and "a" followed by a
  // zero byte.
  return diffuse(lanes[0] ^ lanes[1] ^ lanes[2] ^ lanes[3] ^ static_cast<std::uint64_t>(bytes.size()));
}

}  // namespace xstd
