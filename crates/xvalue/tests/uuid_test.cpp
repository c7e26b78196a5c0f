/*
 * Checks the text form on fixed bytes and the properties random identifiers must have.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "xvalue/uuid.h"

namespace xvalue {
namespace {

TEST(Uuid, TextIsLowercaseAndHyphenated) {
  const Uuid uuid{{0x67, 0xE5, 0x50, 0x44, 0x10, 0xB1, 0x42, 0x6F, 0x92, 0x47, 0xBB, 0x68, 0x0E, 0x5F, 0xE0, 0xC8}};
  EXPECT_EQ(uuid.to_string(), "67e55044-10b1-426f-9247-bb680e5fe0c8");
  EXPECT_EQ(Uuid{}.to_string(), "00000000-0000-0000-0000-000000000000");
}

TEST(Uuid, NewV4CarriesTheVersionAndVariantAndDiffers) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const Uuid uuid = Uuid::new_v4();
    // The high four bits of byte 6 hold the version.
    EXPECT_EQ(uuid.bytes[6] >> 4, 4) << uuid.to_string();
    // The variant is the top two bits, so byte 8 lies in 0x80 to 0xBF.
    EXPECT_EQ(uuid.bytes[8] >> 6, 0b10) << uuid.to_string();
    seen.insert(uuid.to_string());
  }
  // The set drops duplicates, so 100 entries mean that no two were equal.
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace xvalue
