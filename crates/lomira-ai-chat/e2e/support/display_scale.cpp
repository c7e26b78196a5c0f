/*
 * Turns a scale's one integer factor into a test name suffix, the X server's font resolution and a
 * reference image's name.
 */
#include "support/display_scale.h"

#include <fmt/format.h>

#include "zuda_x11/testing/x_server.h"

namespace lomira_ai_chat::tests {

std::string display_scale_name(const ::testing::TestParamInfo<DisplayScale>& info) {
  return fmt::format("Scale{}", info.param.factor);
}

void use_display_scale(DisplayScale scale) {
  // 96 dpi counts as scale 1, so factor 2 writes 192.
  zuda_x11::testing::set_x_resources(fmt::format("Xft.dpi:\t{}\n", 96 * scale.factor));
}

std::string reference_name(std::string_view name, DisplayScale scale) {
  if (scale.factor == 1) return std::string(name);
  return fmt::format("{}_scale{}", name, scale.factor);
}

}  // namespace lomira_ai_chat::tests
