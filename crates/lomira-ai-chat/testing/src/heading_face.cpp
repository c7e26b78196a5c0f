#include "lomira_ai_chat/testing/heading_face.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "lomira_ai_chat/app_asset_manager.h"
#include "zuda/app/app.h"
#include "zuda/platform/platform_text_system.h"
#include "zuda/text_system/text_system.h"

namespace lomira_ai_chat::testing {

void add_heading_face(zuda::App& app) {
  // The fake text system reads a font file's bytes as the family's name.
  std::vector<zuda::platform::FontFile> fonts;
  fonts.emplace_back(std::vector<std::uint8_t>(kHeadingFamily.begin(), kHeadingFamily.end()));
  EXPECT_TRUE(app.text_system()->add_fonts(std::move(fonts)).has_value());
}

}  // namespace lomira_ai_chat::testing
