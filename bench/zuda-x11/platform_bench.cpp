// The X11 platform under Xvfb (a private server the benchmark starts):
//
// - start to first frame: a fresh process makes the platform, opens the
//   display, opens a window and draws its first frame; milliseconds, with
//   the display, the window and the first draw reported apart. Each
//   iteration runs this executable again with a filter that selects only the
//   hidden "start_child" case, which hands its timings back through a pipe.
//   The goal for the whole program, start to first frame, is 300 ms.
// - opening and closing a window: a window with its renderer and surface,
//   made and dropped, in one running platform.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "../zuda-gl/child_process.h"
#include "zuda/scene/scene.h"
#include "zuda_gl/testing/gl_test_device.h"
#include "zuda_gl/testing/scene_builders.h"
#include "zuda_x11/linux_platform.h"
#include "zuda_x11/testing/x_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kChildPipe = "ZUDA_X11_START_CHILD_FD";

enum Phase { kDisplay, kWindow, kFirstFrame, kPhases };
using Timings = std::array<double, kPhases>;

struct BenchRoot {
  static constexpr std::string_view type_name = "zuda_x11::BenchRoot";
};
const zuda::windowing::AnyWindowHandle kHandle{{1, 1}, xstd::TypeId::of<BenchRoot>()};

zuda::platform::PlatformWindowBuilder window_builder() {
  zuda::platform::PlatformWindowBuilder builder;
  builder.bounds = {{geometry::px(100.0f), geometry::px(100.0f)}, {geometry::px(1024.0f), geometry::px(768.0f)}};
  return builder;
}

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Starts the platform, opens a window and draws the first frame it asks for;
// all zero on a failure.
Timings start_and_draw() {
  zuda_gl::testing::set_up_test_rendering();
  const auto start = Clock::now();
  Timings timings{};
  const auto platform = zuda_x11::LinuxPlatform::open_or_exit({});
  std::unique_ptr<zuda::platform::PlatformWindow> window;
  platform->run([&] {
    timings[kDisplay] = milliseconds_since(start);
    auto opened = platform->open_window(kHandle, window_builder());
    if (!opened) {
      platform->quit();
      return;
    }
    window = *std::move(opened);
    timings[kWindow] = milliseconds_since(start);
    window->on_request_frame([&](bool) {
      if (timings[kFirstFrame] != 0) return;
      zuda::scene::Scene scene;
      scene.insert_primitive(zuda_gl::testing::solid_quad(zuda_gl::testing::rect(0, 0, 1024, 768),
                                                          zuda_gl::testing::rgba(1, 0, 0)));
      scene.finish();
      window->draw(scene);
      timings[kFirstFrame] = milliseconds_since(start);
      platform->quit();
    });
  });
  window.reset();
  return timings;
}

// In a child: starts, draws, writes the timings to the parent's pipe and ends.
void start_child(benchmark::State&) { bench_child::report(kChildPipe, start_and_draw()); }
const bool kChildRegistered = std::getenv(kChildPipe) != nullptr &&
                              benchmark::RegisterBenchmark("start_child", start_child)->Iterations(1) != nullptr;

void BM_StartToFirstFrame(benchmark::State& state) {
  zuda_x11::testing::x_server();
  Timings total{};
  for (auto _ : state) {
    const auto timings = bench_child::run<kPhases>(kChildPipe, "^start_child/");
    if (!timings || (*timings)[kFirstFrame] == 0) {
      state.SkipWithError("the child could not draw a first frame");
      return;
    }
    state.SetIterationTime((*timings)[kFirstFrame] / 1000.0);
    for (int phase = 0; phase < kPhases; ++phase) total[phase] += (*timings)[phase];
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["display_ms"] = total[kDisplay] / runs;
  state.counters["window_ms"] = total[kWindow] / runs;
  state.counters["first_frame_ms"] = total[kFirstFrame] / runs;
}
BENCHMARK(BM_StartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenAndCloseWindow(benchmark::State& state) {
  zuda_x11::testing::x_server();
  zuda_gl::testing::set_up_test_rendering();
  const auto platform = zuda_x11::LinuxPlatform::open_or_exit({});
  platform->run([&] {
    for (auto _ : state) {
      auto window = platform->open_window(kHandle, window_builder());
      if (!window) {
        state.SkipWithError(window.error().report().c_str());
        break;
      }
      window->reset();
    }
    platform->quit();
  });
}
BENCHMARK(BM_OpenAndCloseWindow)->Unit(benchmark::kMillisecond);

}  // namespace
