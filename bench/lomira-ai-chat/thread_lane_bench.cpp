// A thread's lane of 10,000 messages of realistic Markdown (code blocks,
// lists, tables, a few images) as the whole 500 × 600 window, with the real
// text system on the test platform: the message views' cost beside
// bench-zuda's BM_ScrollLongConversation, whose list holds plain text spans.
// Each runs twice: with no renderer (the test platform draws nothing, so
// the figure is the framework's and the views' CPU alone), and with the
// "Llvmpipe" suffix through the offscreen GL renderer on llvmpipe, each frame
// waited for until the rasteriser is done.
//
// - BM_ScrollLongThread: one wheel event of three lines over the lane, then
//   the frame; the lane scrolls up from the end (measuring the messages it
//   reaches for the first time) and turns back at either end.
// - BM_StreamIntoLongThread: one 40-byte piece appended to the reply at the
//   end, as the engine does (the message updated and notified), then the
//   frame; the reply's length when the run ended is a counter.
// The time is the event's (or piece's) and the frame's, with the 50th and
// 99th percentiles as counters (goal: p99 under 8 ms). The window keeps no
// presented scene (a run presents thousands).

#include <benchmark/benchmark.h>

#include <EGL/egl.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "headless/testing/rich_text.h"
#include "lomira_ai_chat/ai_chat/thread_section/thread_section.h"
#include "lomira_ai_chat/testing/chat_app.h"
#include "lomira_ui/rich_text/files_folder.h"
#include "lomira_ui/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_window.h"
#include "zuda_gl/testing/gl_windows.h"

#include "../zuda/window_fixture.h"
#include "window_bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using lomira_ai_chat::ai_chat::thread_section::ThreadSection;
using lomira_ai_chat::xmodels::AsyncStatus;
using lomira_ai_chat::xmodels::Message;
using zuda::App;
using zuda::window::Window;

constexpr std::size_t kMessages = 10'000;
constexpr std::int64_t kReplyId = kMessages;

std::vector<Message> long_thread() {
  std::vector<Message> messages;
  messages.reserve(kMessages);
  for (std::size_t i = 1; i <= kMessages; ++i) {
    const bool is_reply = i % 2 == 0;
    std::string text = headless::testing::rich_text_corpus(static_cast<std::uint32_t>(i), is_reply ? 900 : 200);
    if (i % 500 == 0) text += "\n\n<img src=\"file:///nowhere/picture.png\" title=\"picture\">\n";
    messages.push_back(Message{.id = static_cast<std::int64_t>(i),
                               .thread_id = 1,
                               .role = is_reply ? ai::api::Role::Assistant : ai::api::Role::User,
                               .content = ai::api::Content(xstd::SharedString(text))});
  }
  messages.back().async_status = AsyncStatus::Awaiting;
  return messages;
}

// Where the frames go.
enum class Renderer : std::uint8_t { None, Llvmpipe };

class LongLane {
 public:
  explicit LongLane(Renderer renderer)
      : renderer_(renderer),
        scenario_(platform_for(renderer),
                  [this](Window&, App&) {
                    zuda::components::Div root = zuda::testing::sized_box(500, 600);
                    if (section_) root = std::move(root).child(*section_);
                    return root;
                  },
                  zuda::testing::ScenarioRoot::View, install_globals) {
    scenario_.update([&](Window& window, App& app) {
      auto app_state = lomira_ai_chat::chat_app::app_state_entity(nullptr, app);
      auto state =
          lomira_ai_chat::xai_chat::new_window_state(app_state.read(app).app_config_state_entity, window, app);
      lomira_ai_chat::xmodels::Thread record{.id = 1, .conversation_id = 1,
                                             .message_vec_entity = zuda::model::VecEntity<Message>(app)};
      record.message_vec_entity.replace(long_thread(), app);
      messages_ = record.message_vec_entity;
      auto thread = app.new_entity<lomira_ai_chat::xmodels::Thread>([&](auto&) { return std::move(record); });
      section_ = app.new_entity<ThreadSection>(
          [&](zuda::Context<ThreadSection>& cx) { return ThreadSection(thread, state, app_state, cx); });
    });
    scenario_.native().limit_presented_scenes(0);
    // Untimed: through llvmpipe these first frames also compile its shaders.
    scenario_.redraw();
    scenario_.move_to(250, 300);
    finish_frame();
  }

  // Through llvmpipe, waits until the rasteriser has drawn the last frame.
  void finish_frame() const {
    if (renderer_ == Renderer::Llvmpipe) eglWaitClient();
  }

  zuda::testing::PointerScenario& scenario() { return scenario_; }

  // Appends `piece` to the reply at the end and notifies it; returns the
  // reply's length.
  std::size_t stream(const xstd::SharedString& piece) {
    return scenario_.update([&](Window&, App& app) {
      const auto reply = messages_->entities(app).back();
      return reply.update(app, [&](Message& message, zuda::Context<Message>& cx) {
        message.add_content_text_(piece);
        cx.notify();
        return message.content->text().view().size();
      });
    });
  }

 private:
  static std::shared_ptr<zuda::testing::TestPlatform> platform_for(Renderer renderer) {
    auto platform = lomira_bench::platform_with_real_text();
    if (renderer == Renderer::Llvmpipe) zuda_gl::testing::use_gl_renderers(*platform);
    return platform;
  }

  static void install_globals(App& app) {
    lomira_bench::install_chat_window_globals(app);
    lomira_ui::rich_text::init_files_folder(std::filesystem::temp_directory_path(), app);
  }

  Renderer renderer_;
  lomira_ai_chat::testing::DataHome home_;
  std::optional<zuda::Entity<ThreadSection>> section_;
  std::optional<zuda::model::VecEntity<Message>> messages_;
  zuda::testing::PointerScenario scenario_;
};

void scroll_long_thread(benchmark::State& state, Renderer renderer) {
  LongLane lane(renderer);
  float lines = 3;  // up, towards the first message
  std::vector<double> frames_ms;
  float last_y = 0;
  for (auto _ : state) {
    const auto started = Clock::now();
    lane.scenario().scroll(250, 300, zuda::mouse::ScrollDelta(geometry::Point<float>{0.0f, lines}));
    lane.finish_frame();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    state.SetIterationTime(elapsed);
    frames_ms.push_back(elapsed * 1000.0);
    // Turn back every 2,000 events: the whole thread is far longer than a run.
    last_y += lines;
    if (last_y >= 6000 || last_y <= 0) lines = -lines;
  }
  zuda_bench::report_frame_percentiles(state, std::move(frames_ms));
}

void BM_ScrollLongThread(benchmark::State& state) { scroll_long_thread(state, Renderer::None); }
BENCHMARK(BM_ScrollLongThread)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_ScrollLongThreadLlvmpipe(benchmark::State& state) { scroll_long_thread(state, Renderer::Llvmpipe); }
BENCHMARK(BM_ScrollLongThreadLlvmpipe)->UseManualTime()->Unit(benchmark::kMillisecond);

void stream_into_long_thread(benchmark::State& state, Renderer renderer) {
  LongLane lane(renderer);
  const xstd::SharedString piece("and the reply goes on with *more* text. ");
  std::vector<double> frames_ms;
  std::size_t length = 0;
  for (auto _ : state) {
    const auto started = Clock::now();
    length = lane.stream(piece);
    lane.scenario().frame();
    lane.finish_frame();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    state.SetIterationTime(elapsed);
    frames_ms.push_back(elapsed * 1000.0);
  }
  zuda_bench::report_frame_percentiles(state, std::move(frames_ms));
  state.counters["reply_bytes"] = static_cast<double>(length);
}

void BM_StreamIntoLongThread(benchmark::State& state) { stream_into_long_thread(state, Renderer::None); }
BENCHMARK(BM_StreamIntoLongThread)->UseManualTime()->Unit(benchmark::kMillisecond);
void BM_StreamIntoLongThreadLlvmpipe(benchmark::State& state) { stream_into_long_thread(state, Renderer::Llvmpipe); }
BENCHMARK(BM_StreamIntoLongThreadLlvmpipe)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
