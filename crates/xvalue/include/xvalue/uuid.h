#pragma once

#include <array>
#include <cstdint>

namespace xvalue {

// A 128-bit identifier, bytes in their written order.
struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  friend bool operator==(const Uuid&, const Uuid&) = default;
};

}  // namespace xvalue
