/*
 * Checks reading a colour from hex text with Rgba::try_from and printing it back through fmt.
 * Failures are compared by their full message, which pins down whether the overall form, the split
 * into components or a digit was rejected.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include <fmt/core.h>

#include "color/rgba.h"

namespace color {
namespace {

TEST(RgbaText, ReadsTheFourHexForms) {
  struct Case {
    const char* text;
    std::uint32_t rgba;
  };
  // Short forms double each digit, so #f80 reads as ff8800, and forms without alpha become opaque.
  // In the long forms a component is two bytes, so "+f" reads as 0f.
  const Case cases[] = {
      {" #FFF ", 0xffffffff},         // white space around, upper case
      {"\u00a0#fff\u3000", 0xffffffff},  // Unicode white space
      {"#fff0", 0xffffff00},
      {"#0000", 0x00000000},
      {"#f80", 0xff8800ff},
      {"#3e63dd", 0x3e63ddff},
      {"#3E63DD80", 0x3e63dd80},
      {"#+f+f+f", 0x0f0f0fff},  // a component may carry a plus sign
      {"#+f+f+f+f", 0x0f0f0f0f},
  };
  for (const Case& c : cases) {
    const auto parsed = Rgba::try_from(c.text);
    // Stops at the first failure, because the next line dereferences the result.
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().message();
    EXPECT_EQ(*parsed, rgba_hex(c.rgba)) << c.text;
  }
}

TEST(RgbaText, BadTextFailsQuotingTheInput) {
  const std::string expected_forms = "Expected #rgb, #rgba, #rrggbb, or #rrggbbaa";
  struct Case {
    const char* text;
    std::string message;
  };
  // Length is counted in bytes after trimming, yet messages quote the untrimmed text. An é takes
  // two bytes, so "#aéb" has four and is read as #rgba, with g ending inside the é.
  const Case cases[] = {
      {"fff", "invalid RGBA hex color: 'fff'. " + expected_forms},
      {"a#fff", "invalid RGBA hex color: 'a#fff'. " + expected_forms},
      {"#ff", "invalid RGBA hex color: '#ff'. " + expected_forms},
      {"  #fffffff ", "invalid RGBA hex color: '  #fffffff '. " + expected_forms},
      {"##ffffff", "invalid RGBA hex color: '##ffffff'. " + expected_forms},
      {"", "invalid RGBA hex color: ''. " + expected_forms},
      {"#", "invalid RGBA hex color: '#'. " + expected_forms},
      {"#ggg", "invalid digit found in string"},
      {"#ff-fff", "invalid digit found in string"},
      {"#+ff", "invalid digit found in string"},  // a lone sign in the short form
      {"#12345g", "invalid digit found in string"},
      {" #a\u00e9b", "invalid unicode characters in color: g component of #rgb/#rgba for value: ' #a\u00e9b'"},
      {"#\u00e9ff", "invalid unicode characters in color: r component of #rgb/#rgba for value: '#\u00e9ff'"},
      {"#ff\u00e9ff", "invalid digit found in string"},  // é fills green's two bytes exactly
      {"#fff\u00e9f", "invalid unicode characters in color: g component of #rrggbb/#rrggbbaa for value: '#fff\u00e9f'"},
      {"#fffff\u00e9f",
       "invalid unicode characters in color: b component of #rrggbb/#rrggbbaa for value: '#fffff\u00e9f'"},
  };
  for (const Case& c : cases) {
    const auto parsed = Rgba::try_from(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().message(), c.message);
  }
}

// Fractions are dropped when printing: 0.5 * 255 is 127.5 and gives 7f.
TEST(RgbaText, PrintsOneHexNumber) {
  EXPECT_EQ(fmt::format("{}", rgba_hex(0xffffffff)), "rgba(0xffffffff)");
  EXPECT_EQ(fmt::format("{:?}", rgba_hex(0x3e63dd80)), "rgba(0x3e63dd80)");
  EXPECT_EQ(fmt::format("{}", Rgba{}), "rgba(0x00000000)");
  // Each channel is kept within its own byte.
  EXPECT_EQ(fmt::format("{}", rgba_unit(2.0f, -1.0f, 0.5f, std::numeric_limits<float>::quiet_NaN())),
            "rgba(0xff007f00)");

  // The fixed seed repeats the same values on each run. Every byte must survive division by 255
  // and the conversion back.
  std::mt19937 random(91);
  for (int i = 0; i < 1000; ++i) {
    const std::uint32_t value = random();
    // The width of ten includes the 0x prefix, leaving eight zero-padded digits.
    EXPECT_EQ(fmt::format("{}", rgba_hex(value)), fmt::format("rgba({:#010x})", value));
  }
}

}  // namespace
}  // namespace color
