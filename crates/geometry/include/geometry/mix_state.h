#pragma once

// What blending lengths of different units needs: the rem size that converts
// rems and pixels (see xstd::Mixable).

#include <optional>

#include "geometry/pixels.h"

namespace geometry {

struct MixState {
  Pixels rem_size;

  constexpr explicit MixState(Pixels rem_size) : rem_size(rem_size) {}
};

namespace detail {

// A field of a refinement blends only when both sides set it; otherwise self's
// field stays as it was, set or unset.
template <typename T>
constexpr std::optional<T> mix_field(const std::optional<T>& self, const std::optional<T>& other,
                                     const MixState& state, float t) {
  if (self && other) return self->mix(*other, state, t);
  return self;
}

}  // namespace detail
}  // namespace geometry
