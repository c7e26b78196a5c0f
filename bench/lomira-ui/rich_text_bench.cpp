// The kit's rich text on a 20 KB reply with the real text system and fonts:
// making it (parsing, the entity and its renderers), and one frame of it
// (layout, prepaint, paint) in a window 800 px wide.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "headless/testing/rich_text.h"
#include "lomira_ui/rich_text/files_folder.h"
#include "lomira_ui/rich_text/rich_text.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "syntax/syntax_manager.h"
#include "syntax/syntax_theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/entity/context.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"
#include "zuda_text/testing/test_fonts.h"

namespace {

using lomira_ui::rich_text::RichText;

const std::string& reply() {
  static const std::string text = headless::testing::rich_text_corpus(7, 20 * 1024);
  return text;
}

// A window with the application's themes, showing `view` once it is set.
struct RichTextWindow {
  std::shared_ptr<std::optional<zuda::Entity<RichText>>> view =
      std::make_shared<std::optional<zuda::Entity<RichText>>>();
  std::shared_ptr<zuda::testing::TestPlatform> platform = [] {
    auto platform = std::make_shared<zuda::testing::TestPlatform>();
    zuda_text::testing::use_linux_text_system(*platform);
    return platform;
  }();
  zuda::testing::PointerScenario scenario{platform, [view = view](zuda::window::Window&, zuda::App&) {
                                            zuda::components::Div root = zuda::components::div();
                                            root.style().size.width = geometry::Length(geometry::px(800));
                                            if (*view) root.child_(**view);
                                            return root;
                                          }};

  RichTextWindow() {
    scenario.update([](zuda::window::Window&, zuda::App& app) {
      app.set_global(radix_themes::xtheme::Theme());
      app.set_global(lomira_ui::xtheme::Theme(lomira_ui::xtheme::ThemeVariant::Radix, radix_themes::xtheme::Theme(),
                                              quillet_ui::xtheme::Theme().set_density(0)));
      app.set_global(*syntax::SyntaxManager::make(syntax::light_syntax_theme()));
      lomira_ui::rich_text::init_files_folder(std::filesystem::temp_directory_path(), app);
    });
  }

  zuda::Entity<RichText> make() {
    return scenario.update([](zuda::window::Window& window, zuda::App& app) {
      return app.new_entity<RichText>([&](zuda::entity::Context<RichText>& cx) {
        return RichText(xstd::SharedString(reply()), window, cx);
      });
    });
  }
};

void BM_RichTextNew(benchmark::State& state) {
  RichTextWindow window;
  for (auto _ : state) benchmark::DoNotOptimize(window.make());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply().size()));
}
BENCHMARK(BM_RichTextNew)->Unit(benchmark::kMillisecond);

void BM_RichTextFrame(benchmark::State& state) {
  RichTextWindow window;
  *window.view = window.make();
  window.scenario.redraw();
  for (auto _ : state) window.scenario.redraw();
}
BENCHMARK(BM_RichTextFrame)->Unit(benchmark::kMillisecond);

}  // namespace
