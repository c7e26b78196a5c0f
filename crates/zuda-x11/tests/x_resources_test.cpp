/*
 * Checks the scale factor read from X resource text, including the fallback to 1 for a missing or
 * unusable Xft.dpi.
 */
#include "x_resources.h"

#include <gtest/gtest.h>

namespace zuda_x11 {
namespace {

TEST(XResources, TheScaleFactorIsXftDpiOver96) {
  // For example, 120.0 with a trailing carriage return gives 120 / 96 = 1.25, while the wildcard
  // name counts as missing.
  const struct {
    const char* resources;
    float scale;
  } cases[] = {
      {"", 1.0f},
      {"Xft.dpi:\t144\n", 1.5f},
      {"Xcursor.size: 24\nXft.dpi: 192\nXft.antialias: 1\n", 2.0f},
      {"Xft.dpi:96", 1.0f},
      {"Xft.dpi:\t120.0\r\n", 1.25f},
      {"Xft.dpi:\t0\n", 1.0f},
      {"Xft.dpi:\t-96\n", 1.0f},
      {"Xft.dpi:\tlarge\n", 1.0f},
      {"Xft.dpitch: 192\n", 1.0f},
      {"*Xft.dpi: 192\n", 1.0f},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.resources);
    EXPECT_FLOAT_EQ(scale_factor_from_resources(each.resources), each.scale);
  }
}

}  // namespace
}  // namespace zuda_x11
