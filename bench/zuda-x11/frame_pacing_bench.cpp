// Frame pacing of a real X11 window: the platform, the framework's window and
// the OpenGL renderer on Mesa's software rasteriser, under a private Xvfb.
// The window shows the document of bench/zuda/window_fixture.h (about 1,500
// elements and 60 lines of text).
//
// - BM_KeyLatencyWhileAnimating/<width>: a window <width> wide (1270 × 890 or
//   900 × 640) whose background changes colour every frame, so every frame
//   redraws the whole window, which on the software rasteriser takes longer
//   than a display period. Another thread types a key through XTest every
//   40 ms; the latency is from the key's send to the action its binding
//   runs. Counters: p50 and p99 in ms, keys that arrived, frames drawn in
//   the run, and the load average when the run started (the figures mean
//   little without it).
// - BM_PointerMoveOverInertArea: the document, still; a 1 px pointer move
//   over a box that listens to nothing, then a second for what follows.
//   Counters: frames drawn, the process's CPU ms and the main thread's
//   wake-ups (voluntary context switches) in that second.
// - BM_IdleSeconds: the document, still, for ten seconds after its first
//   frame and a second to settle. Same counters over the ten seconds.
//
// Each runs one application in this process; run one benchmark per process
// (--benchmark_filter), as the X11 platform is made once per process.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../zuda/window_fixture.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/future/future.h"
#include "zuda/keymap/key_binding.h"
#include "zuda/window/window.h"
#include "zuda/window/window_builder.h"
#include "zuda_gl/testing/gl_test_device.h"
#include "zuda_x11/linux_platform.h"
#include "zuda_x11/testing/x_server.h"
#include "zuda_x11/testing/xtest_input.h"

namespace frame_pacing_bench {
ZUDA_ACTIONS(frame_pacing_bench, Probe)
}

namespace {

using Clock = std::chrono::steady_clock;
using frame_pacing_bench::Probe;

constexpr int kKeys = 60;
constexpr auto kKeyInterval = std::chrono::milliseconds(40);

// The document, on a background that changes colour each frame when asked to.
struct PacedDocument {
  static constexpr std::string_view type_name = "bench::PacedDocument";
  zuda::entity::Entity<zuda_bench::DocumentView> document;
  bool animate = false;
  std::shared_ptr<int> frames;

  zuda::testing::StyledTestElement render(zuda::window::Window& window, zuda::entity::Context<PacedDocument>&) {
    ++*frames;
    zuda::style::Style page;
    page.size = {geometry::Length(geometry::relative(1.0f)), geometry::Length(geometry::relative(1.0f))};
    page.background = color::Hsla{animate ? static_cast<float>(*frames % 60) / 60.0f : 0.0f, 0.3f, 0.9f, 1.0f};
    if (animate) window.request_animation_frame();
    return zuda::testing::StyledTestElement(page).child(document);
  }
};

// The process's CPU time, in ms.
double cpu_ms() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& time) { return static_cast<double>(time.tv_sec) * 1e3 + time.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// How often the main thread (this one) gave up the processor to wait.
double main_thread_waits() {
  std::ifstream status("/proc/self/task/" + std::to_string(::syscall(SYS_gettid)) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "voluntary_ctxt_switches:") {
      double count = 0;
      status >> count;
      return count;
    }
  }
  return 0;
}

double load_average() {
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

// One application with the document window, on the X11 platform.
struct PacedRun {
  std::shared_ptr<zuda_x11::LinuxPlatform> platform;
  std::shared_ptr<zuda::app::AppCell> cell;
  std::optional<zuda::windowing::AnyWindowHandle> window;
  std::shared_ptr<int> frames = std::make_shared<int>(0);

  static std::optional<PacedRun> open(benchmark::State& state) {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    zuda_x11::testing::x_server();
    zuda_gl::testing::set_up_test_rendering();
    auto platform = zuda_x11::LinuxPlatform::open({});
    if (!platform) {
      state.SkipWithError(platform.error().report().c_str());
      return std::nullopt;
    }
    // The pointer rests inside the window from the start, over its document.
    zuda_x11::testing::XTestInput().move_pointer(300, 300);
    PacedRun run;
    run.platform = *std::move(platform);
    run.cell = zuda::app::AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), run.platform);
    return run;
  }

  // Inside the loop: opens the window.
  void open_window(zuda::app::AppManager& manager, float width, float height, bool animate) {
    zuda::app::App& app = manager.app();
    auto line = app.new_entity<zuda_bench::StreamingLine>([](auto&) { return zuda_bench::StreamingLine{}; });
    auto document = app.new_entity<zuda_bench::DocumentView>([line](auto&) { return zuda_bench::DocumentView{line}; });
    zuda::window::WindowBuilder builder = zuda::window::window_builder(
        [document, animate, frames = frames](zuda::window::Window&, zuda::app::App&) {
          return PacedDocument{document, animate, frames};
        });
    builder.window_bounds = zuda::windowing::WindowBounds::windowed(
        {{geometry::px(0.0f), geometry::px(0.0f)}, {geometry::px(width), geometry::px(height)}});
    auto opened = manager.new_window(std::move(builder));
    if (opened) window = *opened;
  }

  zuda::future::Future<void> wait(std::chrono::milliseconds duration) {
    co_await platform->background_executor().timer(duration);
  }
};

// Key latency

// One key in flight at a time: the typist stamps it, the action reads the stamp.
struct KeyTimes {
  std::atomic<std::int64_t> sent_ns = 0;
  std::atomic<int> arrived = 0;
  // The keys typed until the window answered have all arrived: from now on
  // each arrival is the key stamped last.
  std::atomic<bool> measuring = false;
  std::atomic<bool> done = false;
  std::vector<double> latencies_ms;  // main thread
};

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// On another thread: types "a" until the window answers (it may not have the
// keyboard yet), waits until those keys stop arriving, then types kKeys keys,
// each kKeyInterval after the one before arrived. Gives up on a key after ten
// seconds.
void type_keys(KeyTimes& times) {
  zuda_x11::testing::XTestInput keys;
  const auto type_and_wait = [&](std::chrono::milliseconds bound) {
    const int before = times.arrived.load();
    times.sent_ns.store(now_ns());
    keys.type_key("a");
    const auto given_up = Clock::now() + bound;
    while (times.arrived.load() == before && Clock::now() < given_up) std::this_thread::sleep_for(kKeyInterval / 8);
    return times.arrived.load() > before;
  };
  bool answered = false;
  for (int attempt = 0; attempt < 50 && !answered; ++attempt) answered = type_and_wait(std::chrono::milliseconds(200));
  // A key typed before the window answered may still come, and would be
  // taken for the next one, with that one's stamp.
  for (int seen = -1; answered && seen != times.arrived.load();) {
    seen = times.arrived.load();
    std::this_thread::sleep_for(kKeyInterval * 8);
  }
  times.measuring.store(true);
  for (int key = 0; key < kKeys && answered; ++key) {
    std::this_thread::sleep_for(kKeyInterval);
    answered = type_and_wait(std::chrono::seconds(10));
  }
  times.done.store(true);
}

// On the main thread: ends the loop once the typist is done.
zuda::future::Future<void> quit_when_typed(PacedRun* run, KeyTimes* times) {
  while (!times->done.load()) co_await run->wait(std::chrono::milliseconds(50));
  run->platform->quit();
}

void BM_KeyLatencyWhileAnimating(benchmark::State& state) {
  auto run = PacedRun::open(state);
  if (!run) return;
  const auto width = static_cast<float>(state.range(0));
  const float height = width >= 1270 ? 890.0f : 640.0f;
  KeyTimes times;
  const double load = load_average();
  std::optional<std::jthread> typist;
  for (auto _ : state) {
    run->platform->run([&] {
      run->cell->borrow_mut()->update_app([&](zuda::app::AppManager& manager) {
        zuda::app::App& app = manager.app();
        app.add_key_bindings({zuda::keymap::KeyBinding("a", Probe{})});
        app.on_action<Probe>([&](const Probe&, zuda::app::App&) {
          // The first keys only show that the window has the keyboard.
          times.arrived.fetch_add(1);
          if (times.measuring.load()) {
            times.latencies_ms.push_back(static_cast<double>(now_ns() - times.sent_ns.load()) / 1e6);
          }
        });
        run->open_window(manager, width, height, true);
      });
      typist.emplace([&] { type_keys(times); });
      run->platform->foreground_executor().spawn(quit_when_typed(&*run, &times)).detach();
    });
    typist.reset();
  }
  if (times.latencies_ms.size() < kKeys) {
    std::fprintf(stderr, "%zu of %d keys arrived\n", times.latencies_ms.size(), kKeys);
    state.SkipWithError("not every key reached the window");
  }
  zuda_bench::report_frame_percentiles(state, times.latencies_ms);
  state.counters["keys"] = static_cast<double>(times.latencies_ms.size());
  state.counters["frames"] = *run->frames;
  state.counters["load_average"] = load;
  run->window.reset();
  run->cell.reset();
}
BENCHMARK(BM_KeyLatencyWhileAnimating)->Arg(1270)->Arg(900)->Iterations(1)->Unit(benchmark::kMillisecond);

// Frames and CPU time while nothing changes

struct Quiet {
  double frames = 0;
  double cpu_ms = 0;
  double waits = 0;
};

// Runs the still document; `stimulus` runs once it has settled (on another
// thread), then `seconds` are measured.
Quiet measure_quiet(benchmark::State& state, std::function<void()> stimulus, std::chrono::seconds seconds) {
  auto run = PacedRun::open(state);
  if (!run) return {};
  Quiet quiet;
  for (auto _ : state) {
    run->platform->run([&] {
      run->cell->borrow_mut()->update_app(
          [&](zuda::app::AppManager& manager) { run->open_window(manager, 900.0f, 640.0f, false); });
      run->platform->foreground_executor()
          .spawn([](PacedRun* run, Quiet* quiet, std::function<void()> stimulus,
                    std::chrono::seconds seconds) -> zuda::future::Future<void> {
            co_await run->wait(std::chrono::seconds(2));
            const int frames = *run->frames;
            const double cpu = cpu_ms();
            const double waits = main_thread_waits();
            if (stimulus) {
              // From another thread: the main thread must not wait on the server.
              std::jthread(stimulus).join();
            }
            co_await run->wait(seconds);
            quiet->frames = *run->frames - frames;
            quiet->cpu_ms = cpu_ms() - cpu;
            quiet->waits = main_thread_waits() - waits;
            run->platform->quit();
          }(&*run, &quiet, stimulus, seconds))
          .detach();
    });
  }
  run->window.reset();
  run->cell.reset();
  return quiet;
}

void report(benchmark::State& state, const Quiet& quiet) {
  state.counters["frames"] = quiet.frames;
  state.counters["cpu_ms"] = quiet.cpu_ms;
  // Less the one wait of the timer that ends the measurement.
  state.counters["main_thread_wakeups"] = quiet.waits;
  state.counters["load_average"] = load_average();
}

void BM_PointerMoveOverInertArea(benchmark::State& state) {
  const Quiet quiet = measure_quiet(
      state,
      [] {
        zuda_x11::testing::XTestInput().move_pointer(301, 300);
      },
      std::chrono::seconds(1));
  report(state, quiet);
}
BENCHMARK(BM_PointerMoveOverInertArea)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_IdleSeconds(benchmark::State& state) {
  report(state, measure_quiet(state, {}, std::chrono::seconds(10)));
}
BENCHMARK(BM_IdleSeconds)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
