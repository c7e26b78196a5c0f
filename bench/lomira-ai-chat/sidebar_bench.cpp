// The conversation sidebar holding 1,000 stored conversations, with the real
// text system on the test platform (no GPU): the sidebar as the chat window
// draws it, 260 px wide down the whole 800 × 600 window. Its list builds
// the entries in view only; building all 1,000 in every frame cost some
// 65 ms a frame.
//
// The entries: names of realistic length (one in 25 unnamed, shown as
// "Untitled"), every fifth starred, providers in turn (each entry draws its
// provider's icon). They are put straight into the window state's preview
// list, as the load at opening does, so the figures hold the sidebar's
// frame and not the database.
//
// - BM_SidebarIdle: a full redraw with nothing changed, as any other part of
//   the window redrawing costs the sidebar.
// - BM_SidebarScroll: one wheel event of three lines over the list, then the
//   frame; the list scrolls down and turns back at either end.
// The time is the frame's (the event's and the frame's), with the 50th and
// 99th percentiles as counters (goal: p99 under 8 ms).

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "lomira_ai_chat/ai_chat/ai_chat_sidebar/ai_chat_sidebar.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/testing/chat_app.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ai_chat/xmodels/conversation_preview.h"
#include "lomira_ui/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/testing/pointer_scenario.h"

#include "../zuda/window_fixture.h"
#include "window_bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using lomira_ai_chat::ai_chat::ai_chat_sidebar::AIChatSidebar;
using lomira_ai_chat::xmodels::ConversationPreview;
using zuda::App;
using zuda::window::Window;

constexpr std::int64_t kConversations = 1'000;
constexpr float kSidebarWidth = 260.0f;

// Newest first, as the load lists them.
std::vector<ConversationPreview> stored_previews() {
  constexpr std::array<std::string_view, 6> providers{"open-ai", "anthropic", "google-ai", "ollama", "lm-studio",
                                                      "open-router"};
  constexpr std::array<std::string_view, 5> topics{"Refactoring the parser's error recovery",
                                                   "Weekend trip ideas near the coast", "Explain borrow checking",
                                                   "Draft of the quarterly report", "Why is my build slow"};
  std::vector<ConversationPreview> previews;
  previews.reserve(kConversations);
  for (std::int64_t id = kConversations; id >= 1; --id) {
    const auto i = static_cast<std::size_t>(id);
    ConversationPreview preview{.id = id, .provider_id = xstd::SharedString(providers[i % providers.size()])};
    if (id % 25 != 0) preview.name = xstd::SharedString(fmt::format("{} ({})", topics[i % topics.size()], id));
    if (id % 5 == 0) preview.is_pinned = true;
    previews.push_back(std::move(preview));
  }
  return previews;
}

class StoredSidebar {
 public:
  StoredSidebar()
      : scenario_(lomira_bench::platform_with_real_text(),
                  [this](Window&, App&) {
                    zuda::components::Div root = zuda::testing::sized_box(800, 600);
                    if (sidebar_) root = std::move(root).child(zuda::testing::sized_box(kSidebarWidth, 600).child(*sidebar_));
                    return root;
                  },
                  zuda::testing::ScenarioRoot::WindowRoot, lomira_bench::install_chat_window_globals) {
    scenario_.update([&](Window& window, App& app) {
      auto app_state = lomira_ai_chat::chat_app::app_state_entity(nullptr, app);
      auto state =
          lomira_ai_chat::xai_chat::new_window_state(app_state.read(app).app_config_state_entity, window, app);
      sidebar_ = app.new_entity<AIChatSidebar>(
          [&](zuda::Context<AIChatSidebar>& cx) { return AIChatSidebar::new_(state, app_state, window, cx); });
      // The sidebar lists what it is told of: the load notifies the list.
      auto previews = state.read(app).conversation_preview_vec_entity;
      previews.replace(stored_previews(), app);
      app.notify_entity(previews.entity().entity_id());
    });
    scenario_.redraw();
    scenario_.move_to(kSidebarWidth / 2, 300);
  }

  zuda::testing::PointerScenario& scenario() { return scenario_; }
  std::size_t listed() {
    return scenario_.update([&](Window&, App& app) { return sidebar_->read(app).conversation_previews.size(); });
  }

 private:
  lomira_ai_chat::testing::DataHome home_;
  std::optional<zuda::Entity<AIChatSidebar>> sidebar_;
  zuda::testing::PointerScenario scenario_;
};

void BM_SidebarIdle(benchmark::State& state) {
  StoredSidebar sidebar;
  std::vector<double> frames_ms;
  for (auto _ : state) {
    const auto started = Clock::now();
    sidebar.scenario().redraw();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    state.SetIterationTime(elapsed);
    frames_ms.push_back(elapsed * 1000.0);
  }
  zuda_bench::report_frame_percentiles(state, std::move(frames_ms));
  state.counters["entries"] = static_cast<double>(sidebar.listed());
}
BENCHMARK(BM_SidebarIdle)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SidebarScroll(benchmark::State& state) {
  StoredSidebar sidebar;
  float lines = -3;  // down, towards the oldest
  float travelled = 0;
  std::vector<double> frames_ms;
  for (auto _ : state) {
    const auto started = Clock::now();
    sidebar.scenario().scroll(kSidebarWidth / 2, 300, zuda::mouse::ScrollDelta(geometry::Point<float>{0.0f, lines}));
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    state.SetIterationTime(elapsed);
    frames_ms.push_back(elapsed * 1000.0);
    // 1,000 entries of about 32 px: some 1,600 lines of travel.
    travelled -= lines;
    if (travelled >= 1'600 || travelled <= 0) lines = -lines;
  }
  zuda_bench::report_frame_percentiles(state, std::move(frames_ms));
  state.counters["entries"] = static_cast<double>(sidebar.listed());
}
BENCHMARK(BM_SidebarScroll)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
