#pragma once

// The bytes two texts begin with alike. A text that grows or changes near
// its end (a reply streaming in, a line typed) shares almost everything with
// its last version, so the texts are compared a block at a time before the
// bytes of the block that differs.

#include <cstddef>
#include <string_view>

namespace xstd {

std::size_t common_prefix_bytes(std::string_view a, std::string_view b);

}  // namespace xstd
