// The application state's two hot paths: the models on offer computed again
// (every provider notification), here with 400 and with 5,000 OpenRouter
// models among the eleven providers (goal with 5,000: under 5 ms, off the
// main thread), and the configuration record serialised and written (every
// setting change, once per bounds change while a window is dragged).
//
// BM_ProviderNotification5000OpenRouter follows one notification through the
// application on a real main loop with the runtime: "main_ms" is what the
// notification's flush holds the main thread (where a frame would wait),
// "main_cpu_ms" the main thread's processor time in it (the wall time also
// counts the main thread waiting for a core while the workers compute),
// "arrival_main_ms" the main thread's processor time from then until the new
// list is in place (the computed list taken in; the main thread otherwise
// sleeps while a worker computes), "shown_ms" the time until the new list is
// in place.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ai/provider/provider.h"
#include "lomira_ai_chat/chat_app/app_config_state.h"
#include "lomira_ai_chat/chat_app/app_config_state_json.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/chat_app/compute_provider_models.h"
#include "lomira_ui/xapp/app_config.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "syntax/syntax_manager.h"
#include "xdirs/testing/temp_dir.h"
#include "xfile/whole_file.h"
#include "xruntime/testing/loop_app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/entity/context.h"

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

double thread_cpu_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double percentile(std::vector<double> samples, double fraction) {
  std::ranges::sort(samples);
  const auto at = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1));
  return samples[at];
}

void BM_ProviderNotification5000OpenRouter(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const xdirs::testing::TempDir home;  // no configuration read or written but this one
  ::setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
  xruntime::testing::LoopApp f;
  std::optional<Clock::time_point> shown_at;
  const auto app_state = f.update([&](zuda::App& app) {
    app.set_global(lomira_ui::xtheme::Theme(lomira_ui::xtheme::ThemeVariant::Radix, radix_themes::xtheme::Theme(),
                                            quillet_ui::xtheme::Theme()));
    app.set_global(radix_themes::xtheme::Theme());
    app.set_global(syntax::SyntaxManager::make(syntax::light_syntax_theme()));
    return lomira_ai_chat::chat_app::app_state_entity(nullptr, app);
  });
  f.update([&](zuda::App& app) {
    app.on_notify_entity(app_state.read(app).provider_model_vec_entity, [&](zuda::AppManager&) {
         shown_at = Clock::now();
         f.loop.stop();
         return true;
       })
        .detach();
    const auto models = providers_with_open_router_models(5000)[3].models();
    app_state.read(app).open_router_provider_entity.update(app, [&](Provider& provider, auto&) {
      provider.set_models_(models);
    });
  });

  std::vector<double> main_ms;
  std::vector<double> arrival_main_ms;
  std::vector<double> main_cpu_ms;
  std::vector<double> shown_ms;
  std::size_t n = 0;
  for (auto _ : state) {
    // Another key each time: the list must be computed again.
    const xstd::SharedString key(std::string(n++ % 2 == 0 ? "key-a" : "key-b"));
    shown_at.reset();
    const auto start = Clock::now();
    const double cpu_start = thread_cpu_ms();
    f.update([&](zuda::App& app) {
      app_state.read(app).open_router_provider_entity.update(app, [&](Provider& provider, auto& cx) {
        provider.set_api_key_(key);
        cx.notify();
      });
    });
    const auto flushed = Clock::now();
    const double cpu_before_arrival = thread_cpu_ms();
    main_cpu_ms.push_back(cpu_before_arrival - cpu_start);
    if (!shown_at) f.loop.run();
    arrival_main_ms.push_back(thread_cpu_ms() - cpu_before_arrival);
    main_ms.push_back(std::chrono::duration<double, std::milli>(flushed - start).count());
    shown_ms.push_back(std::chrono::duration<double, std::milli>(*shown_at - start).count());
    state.SetIterationTime(std::chrono::duration<double>(flushed - start).count());
  }
  state.counters["main_p50_ms"] = percentile(main_ms, 0.50);
  state.counters["main_p99_ms"] = percentile(main_ms, 0.99);
  state.counters["main_cpu_p50_ms"] = percentile(main_cpu_ms, 0.50);
  state.counters["main_cpu_p99_ms"] = percentile(main_cpu_ms, 0.99);
  state.counters["arrival_main_p50_ms"] = percentile(arrival_main_ms, 0.50);
  state.counters["arrival_main_p99_ms"] = percentile(arrival_main_ms, 0.99);
  state.counters["shown_p50_ms"] = percentile(shown_ms, 0.50);
  state.counters["shown_p99_ms"] = percentile(shown_ms, 0.99);
}
BENCHMARK(BM_ProviderNotification5000OpenRouter)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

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
