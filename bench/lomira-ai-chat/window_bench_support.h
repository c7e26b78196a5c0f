#pragma once

// What the benchmarks of the chat window's parts share: the test platform
// with the real text system (no GPU), and the globals those parts read (the
// runtime, the behaviours and their key bindings, the application's
// assets, both themes in the radix look, the light syntax theme).

#include <memory>

#include "headless/xinit/init.h"
#include "lomira_ai_chat/app_asset_manager.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "syntax/syntax_manager.h"
#include "syntax/syntax_theme.h"
#include "xruntime/runtime.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/testing/test_platform.h"
#include "zuda_text/testing/test_fonts.h"

namespace lomira_bench {

inline std::shared_ptr<zuda::testing::TestPlatform> platform_with_real_text() {
  auto platform = std::make_shared<zuda::testing::TestPlatform>();
  zuda_text::testing::use_linux_text_system(*platform);
  return platform;
}

inline void install_chat_window_globals(zuda::App& app) {
  xruntime::init(app);
  headless::xinit::init(app);
  app.set_asset_manager(std::make_shared<lomira_ai_chat::AppAssetManager>());
  app.set_global(radix_themes::xtheme::Theme());
  app.set_global(lomira_ui::xtheme::Theme(lomira_ui::xtheme::ThemeVariant::Radix, radix_themes::xtheme::Theme(),
                                          quillet_ui::xtheme::Theme().set_density(0)));
  app.set_global(syntax::SyntaxManager::make(syntax::light_syntax_theme()));
}

}  // namespace lomira_bench
