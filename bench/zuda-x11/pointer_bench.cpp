// The X11 platform's pointer path under Xvfb (a private server the benchmark
// starts): a burst of 10,000 motion events with the left button held, sent
// to one window at once from another client, translated (moves in a row
// compressed to the latest) and dispatched to the window's input callback
// until the burst's last position has arrived. Reports the burst's events
// per second, how many moves reached the window, and the process's peak
// resident memory.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "zuda/future/future.h"
#include "zuda/future/oneshot.h"
#include "zuda_gl/testing/gl_test_device.h"
#include "zuda_x11/linux_platform.h"
#include "zuda_x11/testing/x_server.h"

namespace {

constexpr int kBurst = 10'000;

struct PointerBenchRoot {
  static constexpr std::string_view type_name = "zuda_x11::PointerBenchRoot";
};

// Another client, sending the window its motion events.
class MotionSender {
 public:
  MotionSender() : connection_(xcb_connect(nullptr, nullptr)) {}
  ~MotionSender() { xcb_disconnect(connection_); }
  MotionSender(const MotionSender&) = delete;
  MotionSender& operator=(const MotionSender&) = delete;

  // The topmost window on the screen: the benchmark's only one.
  xcb_window_t topmost() {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root), nullptr), &std::free);
    if (!tree || xcb_query_tree_children_length(tree.get()) == 0) return XCB_WINDOW_NONE;
    return xcb_query_tree_children(tree.get())[xcb_query_tree_children_length(tree.get()) - 1];
  }

  void burst(xcb_window_t window) {
    for (int i = 0; i < kBurst; ++i) {
      // The last one lands where no other does.
      const bool last = i == kBurst - 1;
      send(window, static_cast<std::int16_t>(last ? 400 : 10 + i % 300), static_cast<std::int16_t>(last ? 400 : 10 + i % 200));
    }
    xcb_flush(connection_);
  }

 private:
  void send(xcb_window_t window, std::int16_t x, std::int16_t y) {
    xcb_motion_notify_event_t motion{};
    motion.response_type = XCB_MOTION_NOTIFY;
    motion.event = window;
    motion.root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    motion.event_x = motion.root_x = x;
    motion.event_y = motion.root_y = y;
    motion.state = XCB_BUTTON_MASK_1;
    motion.same_screen = 1;
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_POINTER_MOTION, reinterpret_cast<const char*>(&motion));
  }

  xcb_connection_t* connection_;
};

struct BurstRun {
  benchmark::State* state;
  zuda_x11::LinuxPlatform* platform;
  MotionSender sender;
  xcb_window_t window = 0;
  std::optional<zuda::future::OneshotSender<bool>> arrived;
  std::int64_t moves = 0;
};

zuda::future::Future<void> run_bursts(BurstRun* run) {
  for (auto _ : *run->state) {
    auto [sender, receiver] = zuda::future::oneshot<bool>();
    run->arrived.emplace(std::move(sender));
    run->sender.burst(run->window);
    [[maybe_unused]] const auto arrived = co_await std::move(receiver);
  }
  run->platform->quit();
}

void BM_MotionBurst(benchmark::State& state) {
  zuda_x11::testing::x_server();
  zuda_gl::testing::set_up_test_rendering();
  const auto opened = zuda_x11::LinuxPlatform::open_or_exit({});
  zuda_x11::LinuxPlatform& platform = *opened;
  BurstRun run{&state, &platform, {}, 0, std::nullopt, 0};
  std::unique_ptr<zuda::platform::PlatformWindow> window;
  platform.run([&] {
    zuda::platform::PlatformWindowBuilder builder;
    builder.bounds = {{geometry::px(0.0f), geometry::px(0.0f)}, {geometry::px(800.0f), geometry::px(600.0f)}};
    auto opened = platform.open_window({{1, 1}, xstd::TypeId::of<PointerBenchRoot>()}, builder);
    if (!opened) {
      state.SkipWithError(opened.error().report().c_str());
      platform.quit();
      return;
    }
    window = *std::move(opened);
    window->on_input([&](zuda::platform::PlatformInput input) {
      if (const auto* move = std::get_if<zuda::mouse::MouseMoveEvent>(&input)) {
        ++run.moves;
        if (move->position.x.value == 400.0f && run.arrived) std::move(*std::exchange(run.arrived, std::nullopt)).send(true);
      }
      return zuda::platform::DispatchEventResult{};
    });
    window->on_request_frame([&, started = false](bool force) mutable {
      if (!force || std::exchange(started, true)) return;
      run.window = run.sender.topmost();
      platform.foreground_executor().spawn(run_bursts(&run)).detach();
    });
  });
  window.reset();
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["events_per_second"] = benchmark::Counter(kBurst, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["moves_delivered"] =
      benchmark::Counter(static_cast<double>(run.moves), benchmark::Counter::kAvgIterations);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_MotionBurst)->Unit(benchmark::kMillisecond);

}  // namespace
