#include "xstd/common_prefix.h"

#include <algorithm>
#include <cstring>

namespace xstd {

std::size_t common_prefix_bytes(std::string_view a, std::string_view b) {
  const std::size_t length = std::min(a.size(), b.size());
  // The same bytes in memory (a text handed on unchanged) need no reading.
  if (a.data() == b.data()) return length;
  constexpr std::size_t kBlock = 4096;
  std::size_t at = 0;
  while (at + kBlock <= length && std::memcmp(a.data() + at, b.data() + at, kBlock) == 0) at += kBlock;
  const std::string_view rest_a = a.substr(at, length - at);
  const std::string_view rest_b = b.substr(at, length - at);
  return at + static_cast<std::size_t>(std::ranges::mismatch(rest_a, rest_b).in1 - rest_a.begin());
}

}  // namespace xstd
