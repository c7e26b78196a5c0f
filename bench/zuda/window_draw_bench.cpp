// The frame cycle of a document window (about 1,500 elements and 60 lines
// of text, window_fixture.h) on the test platform, with no GPU: the
// renderer draws nothing and the text system is the fixed-advance fake.
//
// - BM_StreamingFrame: the last line grows by a word and is notified, then
//   the frame request draws and presents; the time is the frame request's,
//   with the 50th and 99th percentiles of the frames as counters (goal: p99
//   under 8 ms).
// - BM_IdleFrameRequest: a frame request of a window with nothing to do
//   (clean, more than a second after input).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "zuda/testing/test_platform.h"
#include "zuda/testing/test_window.h"

#include "window_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_StreamingFrame(benchmark::State& state) {
  auto platform = std::make_shared<zuda::testing::TestPlatform>();
  auto cell = zuda::app::AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), platform);
  const zuda_bench::DocumentWindow document = zuda_bench::open_document(*cell);
  zuda::testing::TestWindow& window = *platform->window(document.handle);
  window.limit_presented_scenes(0);
  std::vector<double> frames_ms;
  for (auto _ : state) {
    zuda_bench::stream_word(*cell, document.streaming);
    const auto started = Clock::now();
    window.simulate_request_frame();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    state.SetIterationTime(elapsed);
    frames_ms.push_back(elapsed * 1000.0);
  }
  zuda_bench::report_frame_percentiles(state, std::move(frames_ms));
}
BENCHMARK(BM_StreamingFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_IdleFrameRequest(benchmark::State& state) {
  auto platform = std::make_shared<zuda::testing::TestPlatform>();
  auto cell = zuda::app::AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), platform);
  zuda::testing::TestWindow& window = *platform->window(zuda_bench::open_document(*cell).handle);
  window.simulate_request_frame();  // the first frame, presented
  platform->dispatcher().advance_clock(std::chrono::seconds(2));
  for (auto _ : state) window.simulate_request_frame();
}
BENCHMARK(BM_IdleFrameRequest);

}  // namespace
