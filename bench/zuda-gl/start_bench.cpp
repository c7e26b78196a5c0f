// The renderer's share of starting the program: from nothing to a first
// frame, in a fresh process each time, with EGL initialisation, context
// creation and the first draw reported apart (milliseconds, as counters);
// programs are compiled when a frame first uses them, so the first draw
// includes the two this frame needs. The goal for the whole program, start to first
// frame, is 300 ms.
//
// Each iteration starts this executable again with a filter that runs only
// the hidden "start_child" case, which renders and hands its timings back
// through a pipe: a forked copy of this process would inherit the GPU state
// that the other benchmarks opened.
//
// Two cases: Mesa's shader cache warm (compiled by an earlier run) and
// disabled (every program compiled from source).

#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "zuda_gl/gl_renderer.h"
#include "zuda_gl/testing/gl_test_device.h"
#include "zuda_gl/testing/scene_builders.h"

#include "child_process.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kChildPipe = "ZUDA_GL_START_CHILD_FD";

enum Phase { kEglInit, kContext, kFirstDraw, kPhases };
using Timings = std::array<double, kPhases>;

double milliseconds_since(Clock::time_point& start) {
  const auto now = Clock::now();
  const double elapsed = std::chrono::duration<double, std::milli>(now - start).count();
  start = now;
  return elapsed;
}

// The phases of a cold start, or all zero on a failure.
Timings start_and_draw() {
  zuda_gl::testing::set_up_test_rendering();
  Timings timings{};
  auto start = Clock::now();
  // The device initialises the display itself; doing it first times it apart.
  const EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (eglInitialize(display, nullptr, nullptr) != EGL_TRUE) return {};
  timings[kEglInit] = milliseconds_since(start);

  auto device = zuda_gl::Device::surfaceless();
  if (!device) return {};
  timings[kContext] = milliseconds_since(start);

  auto renderer = zuda_gl::GlRenderer::offscreen(
      *device, zuda_gl::create_instance_buffer_store(*device),
      {{geometry::DevicePixels(1024), geometry::DevicePixels(768)}, true});
  if (!renderer) return {};
  using zuda_gl::testing::rect;
  using zuda_gl::testing::rgba;
  zuda::scene::Scene scene;
  scene.insert_primitive(zuda_gl::testing::solid_quad(rect(0, 0, 1024, 768), rgba(1, 1, 1)));
  scene.insert_primitive(zuda_gl::testing::solid_quad(rect(0, 0, 260, 768), rgba(0.9f, 0.9f, 0.9f)));
  scene.finish();
  (*renderer)->draw(scene);
  eglWaitClient();
  timings[kFirstDraw] = milliseconds_since(start);
  return timings;
}

// In a child: renders, writes the timings to the parent's pipe and ends.
void start_child(benchmark::State&) {
  bench_child::report(kChildPipe, start_and_draw());
}
const bool kChildRegistered = std::getenv(kChildPipe) != nullptr &&
                              benchmark::RegisterBenchmark("start_child", start_child)->Iterations(1) != nullptr;

// Runs one child; its timings, or nothing when it could not render.
std::optional<Timings> run_child(bool shader_cache) {
  std::vector<std::string> extra_environment;
  if (!shader_cache) extra_environment.push_back("MESA_SHADER_CACHE_DISABLE=true");
  auto timings = bench_child::run<kPhases>(kChildPipe, "^start_child/", std::move(extra_environment));
  if (!timings || (*timings)[kFirstDraw] == 0) return std::nullopt;
  return timings;
}

void BM_StartToFirstFrame(benchmark::State& state) {
  const bool shader_cache = state.range(0) != 0;
  Timings totals{};
  for (auto _ : state) {
    const auto started = Clock::now();
    const auto timings = run_child(shader_cache);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
    if (!timings) {
      state.SkipWithError("the child process could not render");
      return;
    }
    for (int phase = 0; phase < kPhases; ++phase) totals[phase] += (*timings)[phase];
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["egl_init_ms"] = totals[kEglInit] / iterations;
  state.counters["context_ms"] = totals[kContext] / iterations;
  state.counters["first_draw_ms"] = totals[kFirstDraw] / iterations;
}
BENCHMARK(BM_StartToFirstFrame)
    ->ArgName("shader_cache")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
