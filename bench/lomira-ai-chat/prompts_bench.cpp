// The prompts page over a library of 10,000 prompts:
//
// - BM_PromptRowsForKeystroke: the grid's rows recomputed for one search
//   keystroke (the fuzzy filter over every name and the rows built from the
//   matches); the search grows a letter at a time and starts over.
// - BM_PromptGridFrameScrolledToMiddle: one full frame of the page's kit
//   grid scrolled to the middle of the rows, on the test platform's fake
//   text system (the grid's own cost: the visible rows, their cells, the
//   action buttons).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "headless/xinit/init.h"
#include "lomira_ai_chat/app_asset_manager.h"
#include "lomira_ai_chat/settings/prompts_section.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"

namespace {

using lomira_ai_chat::settings::PromptLibrary;
using lomira_ai_chat::xmodels::Prompt;
using zuda::App;
using zuda::window::Window;

constexpr std::size_t kPrompts = 10'000;

std::vector<Prompt> library() {
  static constexpr const char* kWords[] = {"writer", "translator", "reviewer", "planner", "tutor", "critic", "coder"};
  std::vector<Prompt> prompts;
  prompts.reserve(kPrompts);
  for (std::size_t i = 0; i < kPrompts; ++i) {
    prompts.push_back(Prompt{
        .id = static_cast<std::int64_t>(i + 1),
        .name = xstd::SharedString(std::string(kWords[i % 7]) + " " + kWords[(i / 7) % 7] + " " + std::to_string(i)),
        .content = xstd::SharedString("Act as a helpful assistant for task " + std::to_string(i) + ".\nBe brief.")});
  }
  return prompts;
}

void BM_PromptRowsForKeystroke(benchmark::State& state) {
  const std::vector<Prompt> prompts = library();
  const std::string typed = "translator planner";
  std::size_t length = 0;
  for (auto _ : state) {
    length = length % typed.size() + 1;
    benchmark::DoNotOptimize(lomira_ai_chat::settings::prompt_rows_from_search_text(prompts, typed.substr(0, length)));
  }
}
BENCHMARK(BM_PromptRowsForKeystroke);

void BM_PromptGridFrameScrolledToMiddle(benchmark::State& state) {
  std::optional<zuda::Entity<lomira_ai_chat::settings::PromptsSection>> section;
  zuda::testing::PointerScenario scenario(
      std::make_shared<zuda::testing::TestPlatform>(),
      [&](Window& window, App& app) {
        zuda::components::Div root = zuda::testing::sized_box(900, 800);
        if (!section) {
          PromptLibrary prompts{lomira_ai_chat::settings::PromptList(app), lomira_ui::components::toaster_entity(app)};
          prompts.prompts.replace(library(), app);
          section = lomira_ai_chat::settings::prompts_section_entity(std::move(prompts), geometry::px(48), window, app);
        }
        return std::move(root).child(*section);
      },
      zuda::testing::ScenarioRoot::WindowRoot, [](App& app) {
        headless::xinit::init(app);
        app.set_asset_manager(std::make_shared<lomira_ai_chat::AppAssetManager>());
        app.set_global(radix_themes::xtheme::Theme());
        app.set_global(lomira_ui::xtheme::Theme(lomira_ui::xtheme::ThemeVariant::Radix, radix_themes::xtheme::Theme(),
                                                quillet_ui::xtheme::Theme().set_density(0)));
      });
  scenario.redraw();
  scenario.update([&](Window&, App& app) {
    const auto& grid = section->read(app).grid().read(app).state();
    zuda::components::ScrollHandle handle = grid->borrow()->vertical_scroll_handle.scroll_handle();
    handle.set_offset({geometry::px(0), geometry::px(-32.0f * kPrompts / 2)});
  });
  scenario.redraw();
  for (auto _ : state) scenario.redraw();
}
BENCHMARK(BM_PromptGridFrameScrolledToMiddle)->Unit(benchmark::kMicrosecond);

}  // namespace
