#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace xvalue {

// A 128-bit identifier, bytes in their written order.
struct Uuid {
  std::array<std::uint8_t, 16> bytes{};

  // A fresh random (version 4) identifier from the system's random source.
  static Uuid new_v4();

  // The lowercase hyphenated text: "67e55044-10b1-426f-9247-bb680e5fe0c8".
  std::string to_string() const;

  friend bool operator==(const Uuid&, const Uuid&) = default;
};

}  // namespace xvalue
