// Input dispatch against a drawn frame, over the test platform.
//
// - BM_MouseMove: one mouse move over a frame of 2,000 hitboxes and 500 move
//   listeners: the hit test, the comparison with the last one, and the
//   listeners' capture and bubble passes. The pointer moves within one
//   hitbox, as most moves do, so the cursor is not set again.
// - BM_KeyDownThroughDeepPath: one key-down resolved through a keymap of 200
//   bindings along a 30-node dispatch path (a key context on each node, the
//   innermost focused), whose bound action the innermost node handles.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "zuda/app/app.h"
#include "zuda/element/window_seam.h"
#include "zuda/keymap/key_binding.h"
#include "zuda/keymap/key_context.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/window/window.h"

#include "window_fixture.h"

namespace input_bench_actions {
ZUDA_ACTIONS(input_bench, Edit, Move)
}

namespace {

using geometry::px;
using zuda::app::App;
using zuda::dispatch::DispatchPhase;
using zuda::window::Window;

void BM_MouseMove(benchmark::State& state) {
  zuda_bench::BenchWindow bench;
  long heard = 0;
  bench.update([&](Window& window, App& app) {
    // 50 columns by 40 rows of 20 × 20 boxes.
    for (int i = 0; i < 2000; ++i) {
      const geometry::Bounds<geometry::Pixels> bounds{{px(20.0f * (i % 50)), px(20.0f * (i / 50))}, {px(20), px(20)}};
      window.insert_hitbox(bounds, zuda::hitbox::HitboxBehavior::Normal);
    }
    for (int i = 0; i < 500; ++i) {
      window.on_mouse_event<zuda::mouse::MouseMoveEvent>(
          [&heard](const zuda::mouse::MouseMoveEvent&, DispatchPhase, Window&, App&) { ++heard; });
    }
    window.draw(app);
  });
  bench.update([&](Window& window, App& app) {
    const geometry::Point<geometry::Pixels> positions[] = {{px(205), px(205)}, {px(210), px(212)}};
    std::size_t next = 0;
    for (auto _ : state) {
      const zuda::mouse::MouseMoveEvent move{positions[next++ & 1], std::nullopt, {}};
      benchmark::DoNotOptimize(window.dispatch_event(move, app));
    }
  });
  state.SetItemsProcessed(state.iterations());
  benchmark::DoNotOptimize(heard);
}
BENCHMARK(BM_MouseMove)->Iterations(10'000);

void BM_KeyDownThroughDeepPath(benchmark::State& state) {
  zuda_bench::BenchWindow bench;
  bench.update([](Window&, App& app) {
    std::vector<zuda::keymap::KeyBinding> bindings;
    for (int i = 0; i < 199; ++i) {
      const std::string key(1, static_cast<char>('a' + i % 26));
      const std::string context = "Level" + std::to_string(i % 30);
      bindings.emplace_back((i % 2 == 0 ? "ctrl-" : "alt-") + key, input_bench_actions::Move{}, context.c_str());
    }
    bindings.emplace_back("ctrl-enter", input_bench_actions::Edit{}, "Level29");
    app.add_key_bindings(std::move(bindings));
  });
  long handled = 0;
  bench.update([&](Window& window, App& app) {
    const zuda::focus::FocusHandle focus = app.new_focus_handle();
    window.focus(focus);
    for (int depth = 0; depth < 30; ++depth) {
      zuda::window::push_dispatch_node(window);
      window.set_key_context(*zuda::keymap::KeyContext::parse("Level" + std::to_string(depth)));
    }
    window.set_focus_handle(focus);
    window.on_action(xstd::TypeId::of<input_bench_actions::Edit>(),
                     [&handled](const zuda::action::Action&, DispatchPhase, Window&, App&) { ++handled; });
    for (int depth = 0; depth < 30; ++depth) zuda::window::pop_dispatch_node(window);
    // Drawn and dispatched in one update: nothing marks the window dirty
    // in between, so no key-down redraws it.
    window.draw(app);
    const zuda::keyboard::KeyDownEvent down{*zuda::keyboard::Keystroke::parse("ctrl-enter"), false};
    for (auto _ : state) benchmark::DoNotOptimize(window.dispatch_event(down, app));
  });
  state.SetItemsProcessed(state.iterations());
  if (handled == 0) state.SkipWithError("the binding's action was not handled");
}
BENCHMARK(BM_KeyDownThroughDeepPath);

}  // namespace
