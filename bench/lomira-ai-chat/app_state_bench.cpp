// The application state's two hot paths: the models on offer computed again
// (every provider notification), here with 400 and with 5,000 OpenRouter
// models among the eleven providers (goal with 5,000: under 5 ms), and the configuration record serialised and written
// (every setting change, once per bounds change while a window is dragged).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ai/provider/provider.h"
#include "lomira_ai_chat/chat_app/app_config_state.h"
#include "lomira_ai_chat/chat_app/app_config_state_json.h"
#include "lomira_ai_chat/chat_app/compute_provider_models.h"
#include "lomira_ui/xapp/app_config.h"
#include "xfile/whole_file.h"

namespace {

using ai::provider::Member;
using ai::provider::Provider;

std::vector<Provider> providers_with_open_router_models(int count) {
  std::vector<Provider> providers;
  for (const Member member : {Member::OpenAI, Member::HuggingFace, Member::Stability, Member::OpenRouter,
                              Member::Anthropic, Member::GoogleAI, Member::PublicAICo, Member::XAI, Member::Vercel,
                              Member::LMStudio, Member::Ollama}) {
    Provider provider(member, nullptr);
    provider.set_api_key_(xstd::SharedString("key"));
    if (member == Member::OpenRouter) {
      std::vector<ai::api::Model> models;
      for (int n = 0; n < count; ++n) {
        models.push_back(ai::api::LanguageModel{.id = xstd::SharedString("vendor/model-" + std::to_string(n)),
                                                .name = xstd::SharedString("Model " + std::to_string(n))});
      }
      provider.set_models_(std::move(models));
    }
    providers.push_back(std::move(provider));
  }
  return providers;
}

void BM_ComputeProviderModels400OpenRouter(benchmark::State& state) {
  const auto providers = providers_with_open_router_models(400);
  for (auto _ : state) {
    auto models = lomira_ai_chat::chat_app::compute_provider_models(providers);
    benchmark::DoNotOptimize(models.data());
  }
}
BENCHMARK(BM_ComputeProviderModels400OpenRouter)->Unit(benchmark::kMicrosecond);

void BM_ComputeProviderModels5000OpenRouter(benchmark::State& state) {
  const auto providers = providers_with_open_router_models(5000);
  for (auto _ : state) {
    auto models = lomira_ai_chat::chat_app::compute_provider_models(providers);
    benchmark::DoNotOptimize(models.data());
  }
}
BENCHMARK(BM_ComputeProviderModels5000OpenRouter)->Unit(benchmark::kMicrosecond);

lomira_ai_chat::chat_app::AppConfigState full_record() {
  return {
      .ai_chat_window_display_id = zuda::display::DisplayId{1},
      .ai_chat_window_bounds = zuda::windowing::WindowBounds::windowed(
          {{geometry::px(270), geometry::px(162)}, {geometry::px(900), geometry::px(576)}}),
      .ai_chat_sidebar_width = 300.0f,
      .app_theme_mode = xsystem::xtheme::AppThemeMode::System,
      .light_syntax_theme_name = xstd::SharedString("Github Light"),
      .dark_syntax_theme_name = xstd::SharedString("Github Dark"),
      .ollama_api_base = xstd::SharedString("http://localhost:11434"),
      .lm_studio_api_base = xstd::SharedString("http://localhost:1234"),
  };
}

void BM_SerialiseAppConfig(benchmark::State& state) {
  const auto record = full_record();
  for (auto _ : state) {
    auto bytes = lomira_ui::xapp::app_config_bytes(record);
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_SerialiseAppConfig);

// One write as the writer's blocking thread makes it: temporary file, flush
// to the disk, rename.
void BM_WriteAppConfig(benchmark::State& state) {
  char folder[] = "/tmp/lomira-app-config-bench-XXXXXX";
  if (!::mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path path = std::filesystem::path(folder) / "app_config.json";
  const auto bytes = lomira_ui::xapp::app_config_bytes(full_record());
  for (auto _ : state) {
    if (!xfile::write_whole_file(path, bytes)) state.SkipWithError("write failed");
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_WriteAppConfig)->Unit(benchmark::kMicrosecond);

}  // namespace
