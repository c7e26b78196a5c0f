/*
 * Fills identifiers with libuuid's random generator and renders their bytes as hex, high half
 * first.
 */
#include "xvalue/uuid.h"

#include <uuid/uuid.h>

namespace xvalue {

Uuid Uuid::new_v4() {
  Uuid uuid;
  // The generator writes through a bare pointer, so the array must be exactly its size.
  static_assert(sizeof(uuid_t) == sizeof(uuid.bytes));
  uuid_generate_random(uuid.bytes.data());
  return uuid;
}

std::string Uuid::to_string() const {
  std::string text;
  text.reserve(36);
  constexpr char kDigits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens before these bytes group the 32 digits as 8-4-4-4-12, 36 characters in all.
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0xF]);
  }
  return text;
}

}  // namespace xvalue
