#pragma once

// Blending like Interpolatable, for values whose two ends may be in different
// units (rems toward pixels, say). The state carries what converting between
// the units needs; the length units blend with the rem size of their window
// (geometry's MixState), so the state's type is the implementer's:
//
//   AbsoluteLength mix(const AbsoluteLength& other, const MixState& state, float t) const;
//
// The result is in the other value's unit.

#include <concepts>

namespace xstd {

template <typename T, typename State>
concept Mixable = requires(const T& self, const T& other, const State& state, float t) {
  { self.mix(other, state, t) } -> std::same_as<T>;
};

}  // namespace xstd
