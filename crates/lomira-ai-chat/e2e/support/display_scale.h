#pragma once

// The display scales the scenarios run at: 1, and 2 as on a high-density
// screen whose desktop sets Xft.dpi to 192. A scenario at a scale other than
// 1 sets the test's X server's resources before the program starts, and
// compares with reference images of its own ("<name>_scale2"):
//
//   class OneReply : public ::testing::TestWithParam<DisplayScale> {};
//   TEST_P(OneReply, ...) {
//     use_display_scale(GetParam());
//     AppInProcess program;
//     EXPECT_TRUE(program.matches_reference(reference_name("conversation_replied", GetParam())));
//   }
//   INSTANTIATE_TEST_SUITE_P(Scales, OneReply, kDisplayScales, display_scale_name);

#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace lomira_ai_chat::tests {

struct DisplayScale {
  int factor = 1;
};

inline void PrintTo(DisplayScale scale, std::ostream* out) { *out << "scale " << scale.factor; }

inline const auto kDisplayScales = ::testing::Values(DisplayScale{1}, DisplayScale{2});

// "Scale1", "Scale2": the test names' suffix.
std::string display_scale_name(const ::testing::TestParamInfo<DisplayScale>& info);

// Sets Xft.dpi for `scale` on the test's X server.
void use_display_scale(DisplayScale scale);

// The reference image of `name` at `scale`: `name` itself at 1.
std::string reference_name(std::string_view name, DisplayScale scale);

// A length of logical pixels in the window's device pixels.
inline int device(int logical, DisplayScale scale) { return logical * scale.factor; }

}  // namespace lomira_ai_chat::tests
