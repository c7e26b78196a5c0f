#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "zuda/arena/arena.h"
#include "zuda/arena/element_arena.h"

namespace {

using zuda::arena::Arena;
using zuda::arena::ArenaBox;

// A small element-sized value with a destructor of its own.
struct Small {
  std::uint64_t id;
  std::uint64_t payload;
  ~Small() { benchmark::DoNotOptimize(payload); }
};

constexpr std::int64_t kFrame = 100'000;

// A frame of values whose boxes the tree holds until the clear, as parents hold children.
void BM_AllocateAndClearFrame(benchmark::State& state) {
  Arena arena(zuda::arena::kElementArenaChunkSize);
  std::vector<ArenaBox<Small>> boxes;
  boxes.reserve(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    for (std::int64_t i = 0; i < state.range(0); ++i) {
      const auto id = static_cast<std::uint64_t>(i);
      boxes.push_back(arena.alloc([id] { return Small{id, id * 3}; }));
    }
    boxes.clear();
    arena.clear();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AllocateAndClearFrame)->Arg(kFrame);

// The same frame through the per-thread arena, one exclusive borrow per value.
void BM_AllocateAndClearFrameInElementArena(benchmark::State& state) {
  using zuda::arena::ELEMENT_ARENA;
  std::vector<ArenaBox<Small>> boxes;
  boxes.reserve(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    for (std::int64_t i = 0; i < state.range(0); ++i) {
      const auto id = static_cast<std::uint64_t>(i);
      boxes.push_back(ELEMENT_ARENA.with_borrow_mut(
          [id](Arena& arena) { return arena.alloc([id] { return Small{id, id * 3}; }); }));
    }
    boxes.clear();
    ELEMENT_ARENA.with_borrow_mut([](Arena& arena) { arena.clear(); });
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AllocateAndClearFrameInElementArena)->Arg(kFrame);

}  // namespace
