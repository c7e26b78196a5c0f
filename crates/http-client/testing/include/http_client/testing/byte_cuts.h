#pragma once

// Cutting a body into pieces so the server can replay it at arbitrary byte
// boundaries: in the middle of a line, of a "\r\n" pair or of a UTF-8
// character. Every function returns non-empty pieces that join back into the
// input; an empty input gives no pieces.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace http_client::testing {

// Cuts before each offset; offsets must rise strictly and lie inside the
// input (0 < offset < size).
std::vector<std::string> split_at(std::string_view bytes, const std::vector<std::size_t>& offsets);

// Pieces of `size` bytes; the last one may be shorter.
std::vector<std::string> split_every(std::string_view bytes, std::size_t size);

// Pieces of 1 to `max_piece` bytes, drawn from `seed`: the same seed cuts the
// same input the same way on every machine, so a failing seed can be replayed.
std::vector<std::string> split_randomly(std::string_view bytes, std::uint64_t seed, std::size_t max_piece = 16);

}  // namespace http_client::testing
