// A document window (about 1,500 elements and 60 lines of text, from
// bench/zuda/window_fixture.h) on the test platform with the offscreen
// renderer on llvmpipe and the real text system.
//
// - BM_WindowFirstFrame: in a fresh process each time, from its spawn to the
//   first present, alternating with the floor program (bench/floor: the
//   least an EGL and OpenGL program does before its first frame) in the same
//   run; medians of the five alternations as counters (ms): start_ms and
//   floor_start_ms, their ratio, the time each spends before main, and the
//   framework's split after main: the application and its text system,
//   opening the window (the GL device, context and programs come with its
//   renderer) with its first draw, and the first present. Goal: within 1.5
//   times the floor.
// - BM_WindowStreamingFrame: the last line grows by a word and is notified,
//   then the frame request draws and presents through llvmpipe (waiting for
//   the rasteriser); p50 and p99 as counters (goal: p99 under 8 ms).
// - BM_WindowIdleMemory: in a fresh process, the resident memory after the
//   first frame and after 1,000 idle frame requests, in MB: VmRSS, RssAnon
//   and RssFile apart (llvmpipe alone maps about 50 MB of files), with the
//   floor program's after its frame and the differences. Goal: RssAnon
//   within the floor's + 15 MB, RssFile within the floor's + 10 MB.
//
// The fresh processes are this executable started again with a filter that
// runs only a hidden "window_child/<case>" benchmark, which hands its
// figures back through a pipe (a forked copy would inherit the GPU state of
// the other benchmarks).

#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zuda/testing/test_platform.h"
#include "zuda/testing/test_window.h"
#include "zuda_gl/testing/gl_test_device.h"
#include "zuda_gl/testing/gl_windows.h"
#include "zuda_text/testing/test_fonts.h"

#include "../zuda/window_fixture.h"
#include "child_process.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kWindowChildPipe = "ZUDA_GL_WINDOW_CHILD_FD";
constexpr const char* kFloorPipe = "ZUDA_GL_FLOOR_FD";
constexpr std::size_t kFigures = 6;
using Figures = std::array<double, kFigures>;

double lap_milliseconds(Clock::time_point& start) {
  const auto now = Clock::now();
  const double elapsed = std::chrono::duration<double, std::milli>(now - start).count();
  start = now;
  return elapsed;
}

// An application on the test platform with GL renderers and real text.
struct GlApp {
  std::shared_ptr<zuda::testing::TestPlatform> platform = make_platform();
  std::shared_ptr<zuda::app::AppCell> cell =
      zuda::app::AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), platform);

  static std::shared_ptr<zuda::testing::TestPlatform> make_platform() {
    auto platform = std::make_shared<zuda::testing::TestPlatform>();
    zuda_gl::testing::use_gl_renderers(*platform);
    zuda_text::testing::use_linux_text_system(*platform);
    return platform;
  }
};

// VmRSS, RssAnon and RssFile of this process, in MB.
std::array<double, 3> resident_memory() {
  std::array<double, 3> megabytes{};
  std::ifstream status("/proc/self/status");
  std::string key;
  double kilobytes = 0;
  std::string unit;
  while (status >> key) {
    const int slot = key == "VmRSS:" ? 0 : key == "RssAnon:" ? 1 : key == "RssFile:" ? 2 : -1;
    if (slot < 0) continue;
    status >> kilobytes >> unit;
    megabytes[static_cast<std::size_t>(slot)] = kilobytes / 1024.0;
  }
  return megabytes;
}

// The first frame: app, window (renderer and first draw), present; the total last.
Figures first_frame() {
  Figures figures{};
  auto start = Clock::now();
  const auto began = start;
  GlApp app;
  figures[0] = lap_milliseconds(start);
  const zuda_bench::DocumentWindow document = zuda_bench::open_document(*app.cell);
  figures[1] = lap_milliseconds(start);
  app.platform->window(document.handle)->simulate_request_frame();
  eglWaitClient();
  figures[2] = lap_milliseconds(start);
  figures[3] = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
  return figures;
}

// Resident memory after the first frame, then after 1,000 idle requests.
Figures idle_memory() {
  GlApp app;
  const zuda_bench::DocumentWindow document = zuda_bench::open_document(*app.cell);
  zuda::testing::TestWindow& window = *app.platform->window(document.handle);
  window.limit_presented_scenes(1);
  window.simulate_request_frame();
  eglWaitClient();
  const auto after_first = resident_memory();
  // Clean and more than a second after input: each request does nothing.
  app.platform->dispatcher().advance_clock(std::chrono::seconds(2));
  for (int request = 0; request < 1000; ++request) window.simulate_request_frame();
  const auto after_idle = resident_memory();
  return {after_first[0], after_first[1], after_first[2], after_idle[0], after_idle[1], after_idle[2]};
}

void window_child(benchmark::State& state) {
  bench_child::report(kWindowChildPipe, state.range(0) == 0 ? first_frame() : idle_memory());
}
const bool kWindowChildRegistered = std::getenv(kWindowChildPipe) != nullptr &&
                              benchmark::RegisterBenchmark("window_child", window_child)
                                      ->Arg(0)
                                      ->Arg(1)
                                      ->Iterations(1) != nullptr;

// A child's figures with the time from its spawn to them.
template <typename Array>
struct Timed {
  Array figures;
  double spawn_to_figures_ms;
};

// Runs one child case; its figures, or nothing when it failed.
std::optional<Timed<Figures>> run_child(int which) {
  Timed<Figures> timed{};
  // Iterations(1) puts "/iterations:1" after the argument.
  if (!bench_child::run_and_read(kWindowChildPipe, "^window_child/" + std::to_string(which) + "/", {},
                                 std::as_writable_bytes(std::span(timed.figures)), &timed.spawn_to_figures_ms) ||
      timed.figures[0] == 0) {
    return std::nullopt;
  }
  return timed;
}

// The floor program's figures: ms from its main to its frame read back, then
// VmRSS, RssAnon and RssFile in MB.
using FloorFigures = std::array<double, 4>;

std::optional<Timed<FloorFigures>> run_floor() {
  Timed<FloorFigures> timed{};
  if (!bench_child::run_program_and_read(ZUDA_GL_FLOOR_PROGRAM, {}, kFloorPipe, {},
                                         std::as_writable_bytes(std::span(timed.figures)),
                                         &timed.spawn_to_figures_ms)) {
    return std::nullopt;
  }
  return timed;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_WindowFirstFrame(benchmark::State& state) {
  enum Series { kStart, kFloorStart, kBeforeMain, kFloorBeforeMain, kApp, kWindowAndDraw, kPresent, kSeries };
  std::array<std::vector<double>, kSeries> series;
  // Both children inherit the test set-up: the software rasteriser and its shader cache.
  zuda_gl::testing::set_up_test_rendering();
  for (auto _ : state) {
    // Alternately, so that both see the same machine.
    const auto floor = run_floor();
    const auto window = run_child(0);
    if (!floor || !window) {
      state.SkipWithError(floor ? "the child process could not draw" : "the floor program could not draw");
      return;
    }
    state.SetIterationTime(window->spawn_to_figures_ms / 1000.0);
    series[kStart].push_back(window->spawn_to_figures_ms);
    series[kFloorStart].push_back(floor->spawn_to_figures_ms);
    series[kBeforeMain].push_back(window->spawn_to_figures_ms - window->figures[3]);
    series[kFloorBeforeMain].push_back(floor->spawn_to_figures_ms - floor->figures[0]);
    series[kApp].push_back(window->figures[0]);
    series[kWindowAndDraw].push_back(window->figures[1]);
    series[kPresent].push_back(window->figures[2]);
  }
  state.counters["start_ms"] = median(series[kStart]);
  state.counters["floor_start_ms"] = median(series[kFloorStart]);
  state.counters["start_over_floor"] = median(series[kStart]) / median(series[kFloorStart]);
  state.counters["before_main_ms"] = median(series[kBeforeMain]);
  state.counters["floor_before_main_ms"] = median(series[kFloorBeforeMain]);
  state.counters["app_ms"] = median(series[kApp]);
  state.counters["window_and_draw_ms"] = median(series[kWindowAndDraw]);
  state.counters["present_ms"] = median(series[kPresent]);
}
BENCHMARK(BM_WindowFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WindowIdleMemory(benchmark::State& state) {
  std::optional<Timed<Figures>> timed;
  std::optional<Timed<FloorFigures>> floor;
  zuda_gl::testing::set_up_test_rendering();
  for (auto _ : state) {
    floor = run_floor();
    timed = run_child(1);
    if (!floor || !timed) {
      state.SkipWithError(floor ? "the child process could not draw" : "the floor program could not draw");
      return;
    }
  }
  const Figures* figures = &timed->figures;
  state.counters["floor_VmRSS_MB"] = floor->figures[1];
  state.counters["floor_RssAnon_MB"] = floor->figures[2];
  state.counters["floor_RssFile_MB"] = floor->figures[3];
  state.counters["idle_RssAnon_over_floor_MB"] = (*figures)[4] - floor->figures[2];
  state.counters["idle_RssFile_over_floor_MB"] = (*figures)[5] - floor->figures[3];
  state.counters["first_VmRSS_MB"] = (*figures)[0];
  state.counters["first_RssAnon_MB"] = (*figures)[1];
  state.counters["first_RssFile_MB"] = (*figures)[2];
  state.counters["idle_VmRSS_MB"] = (*figures)[3];
  state.counters["idle_RssAnon_MB"] = (*figures)[4];
  state.counters["idle_RssFile_MB"] = (*figures)[5];
}
BENCHMARK(BM_WindowIdleMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WindowStreamingFrame(benchmark::State& state) {
  GlApp app;
  const zuda_bench::DocumentWindow document = zuda_bench::open_document(*app.cell);
  zuda::testing::TestWindow& window = *app.platform->window(document.handle);
  window.limit_presented_scenes(0);
  // Untimed: the first frames through llvmpipe compile its shaders.
  for (int warm_up = 0; warm_up < 3; ++warm_up) {
    zuda_bench::stream_word(*app.cell, document.streaming);
    window.simulate_request_frame();
    eglWaitClient();
  }
  std::vector<double> frames_ms;
  for (auto _ : state) {
    zuda_bench::stream_word(*app.cell, document.streaming);
    const auto started = Clock::now();
    window.simulate_request_frame();
    eglWaitClient();
    const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    state.SetIterationTime(elapsed);
    frames_ms.push_back(elapsed * 1000.0);
  }
  std::sort(frames_ms.begin(), frames_ms.end());
  if (frames_ms.empty()) return;
  const auto at = [&](double fraction) {
    return frames_ms[std::min(frames_ms.size() - 1, static_cast<std::size_t>(fraction * frames_ms.size()))];
  };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
}
BENCHMARK(BM_WindowStreamingFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
