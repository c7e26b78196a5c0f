#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <ranges>
#include <utility>

#include "zuda/element/parental.h"

namespace {

using namespace zuda::element;
using Bounds = geometry::Bounds<geometry::Pixels>;

// The phases are never run here: a frame is built and cleared.
template <typename Self>
struct NoPhases {
  using RequestLayoutState = NoState;
  using PrepaintState = NoState;
  std::optional<ElementId> element_id() const { return std::nullopt; }
  LayoutRequest<NoState> request_layout(const UniqueElementId*, zuda::window::Window&, zuda::app::App&) { return {}; }
  NoState prepaint(const UniqueElementId*, const Bounds&, NoState&, zuda::window::Window&, zuda::app::App&) {
    return {};
  }
  void paint(const UniqueElementId*, const Bounds&, NoState&, NoState&, zuda::window::Window&, zuda::app::App&) {}
};

// A small leaf, as an icon or a separator is.
struct Leaf : NoPhases<Leaf> {
  explicit Leaf(std::uint64_t id) : id(id) {}
  std::uint64_t id;
};

// A parent that holds the leaves.
struct Column : NoPhases<Column>, Parental<Column> {
  template <typename Children>
  void extend(Children&& more) {
    append_children(items, std::forward<Children>(more));
  }
  ChildList items;
};

constexpr std::int64_t kFrameElements = 100'000;

void clear_frame() {
  ELEMENT_ARENA.with_borrow_mut([](zuda::arena::Arena& arena) { arena.clear(); });
}

// One column of small leaves, then the clear that ends the frame.
void BM_BuildAndClearFrameOfSmallElements(benchmark::State& state) {
  const auto count = static_cast<std::uint64_t>(state.range(0));
  for (auto _ : state) {
    AnyElement root = into_any_element(
        Column().children(std::views::iota(std::uint64_t{0}, count) |
                          std::views::transform([](std::uint64_t id) { return Leaf(id); })));
    benchmark::DoNotOptimize(root);
    clear_frame();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildAndClearFrameOfSmallElements)->Arg(kFrameElements);

// The same frame with each leaf added through `child`, one builder call each.
void BM_BuildAndClearFrameChildByChild(benchmark::State& state) {
  for (auto _ : state) {
    Column column;
    for (std::int64_t id = 0; id < state.range(0); ++id) column.child_(Leaf(static_cast<std::uint64_t>(id)));
    AnyElement root = into_any_element(std::move(column));
    benchmark::DoNotOptimize(root);
    clear_frame();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BuildAndClearFrameChildByChild)->Arg(kFrameElements);

}  // namespace
