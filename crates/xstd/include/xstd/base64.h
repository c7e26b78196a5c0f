#pragma once

// Base64 with the standard alphabet (A-Z, a-z, 0-9, "+", "/") and canonical
// "=" padding, in both directions.
//
// Decoding is strict: no white space, no other alphabet, padding present and
// exactly as long as the data needs, and no set bits left over in the last
// symbol. Errors name the fault and where it is:
//   "Invalid symbol 36, offset 3."       a byte outside the alphabet (or "=" too early)
//   "Invalid last symbol 66, offset 1."  the last symbol carries bits beyond the data
//   "Invalid padding"                    missing, short or excess "="
//   "Invalid input length."              a single symbol after the last full group

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xstd/error.h"

namespace xstd::base64 {

std::string encode(std::span<const std::uint8_t> bytes);
std::string encode(std::string_view bytes);

Result<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace xstd::base64
