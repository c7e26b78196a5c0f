/*
 * Merges the sorted lists of a scene, one per primitive kind, into batches in drawing order. Each
 * step finds the list whose next record comes first and takes records from it until another list's
 * record is due or, for sprites, the texture changes. The lists must already be sorted by order,
 * as Scene::finish() leaves them, since only the record at each position is looked at.
 */
#include "zuda/scene/batch.h"

#include <limits>
#include <utility>

namespace zuda::scene {
namespace {

// The order of an exhausted list: after every real one.
constexpr std::uint32_t kExhausted = std::numeric_limits<std::uint32_t>::max();

// Calls f with each kind number as a compile-time constant.
template <typename F>
constexpr decltype(auto) for_kinds(F&& f) {
  return [&]<std::size_t... Kind>(std::index_sequence<Kind...>) -> decltype(auto) {
    return f(std::integral_constant<std::size_t, Kind>{}...);
  }(std::make_index_sequence<kPrimitiveKinds>{});
}

}  // namespace

BatchIterator::BatchIterator(PrimitiveLists lists)
    : lists_(lists), sizes_(std::apply([](auto... list) { return std::array{list.size()...}; }, lists)) {}

std::optional<SceneBatch> BatchIterator::next() {
  const std::array keys = for_kinds([&](auto... kind) { return std::array{next_key<decltype(kind)::value>()...}; });
  // The list whose next record comes first, and the runner-up's key, which ends the run.
  Key first = keys[0];
  // Starts past every real key, so a list with no rival runs to its end.
  Key second{kExhausted, kPrimitiveKinds};
  for (std::size_t kind = 1; kind < kPrimitiveKinds; ++kind) {
    // The old leader becomes the runner-up. With orders 1, 2, 5 in one list and 3 in another, the
    // limit is 3 and the run takes 1 and 2.
    if (keys[kind] < first) {
      second = first;
      first = keys[kind];
    } else if (keys[kind] < second) {
      second = keys[kind];
    }
  }
  // The smallest key belongs to a finished list only when all lists are finished.
  if (positions_[first.kind] >= sizes_[first.kind]) return std::nullopt;
  return take(first.kind, second);
}

template <std::size_t Kind>
BatchIterator::Key BatchIterator::next_key() const {
  const std::size_t position = positions_[Kind];
  return {position < sizes_[Kind] ? std::get<Kind>(lists_)[position].order : kExhausted, Kind};
}

SceneBatch BatchIterator::take(std::size_t kind, Key limit) {
  using Taker = SceneBatch (BatchIterator::*)(Key);
  // A table indexed by kind turns the run-time number into the matching template instance.
  static constexpr auto takers = for_kinds(
      [](auto... kind) { return std::array<Taker, kPrimitiveKinds>{&BatchIterator::take_run<decltype(kind)::value>...}; });
  return (this->*takers[kind])(limit);
}

template <std::size_t Kind>
SceneBatch BatchIterator::take_run(Key limit) {
  const auto list = std::get<Kind>(lists_);
  std::size_t& position = positions_[Kind];
  const std::size_t start = position;
  const auto& first = list[start];
  const auto belongs = [&](const auto& record) {
    if (!(Key{record.order, Kind} < limit)) return false;
    // A sprite batch names a single texture, so a sprite from another one starts the next batch.
    if constexpr (requires { record.tile; }) return record.tile.texture_id == first.tile.texture_id;
    return true;
  };
  // The first record is always taken.
  for (++position; position < list.size() && belongs(list[position]);) ++position;

  const auto run = list.subspan(start, position - start);
  if constexpr (requires { first.tile; }) {
    return SceneBatch(std::in_place_index<Kind>, SpriteBatch{first.tile.texture_id, run});
  } else {
    return SceneBatch(std::in_place_index<Kind>, run);
  }
}

}  // namespace zuda::scene
