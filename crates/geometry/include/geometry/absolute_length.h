#pragma once

// A length that needs no parent to resolve: pixels, or rems of the window's
// rem size.

#include "geometry/detail/format.h"
#include "geometry/length_kind.h"
#include "geometry/mix_state.h"
#include "geometry/pixels.h"
#include "geometry/rems.h"
#include "xstd/interpolatable.h"

namespace geometry {

class AbsoluteLength {
 public:
  // 0 px.
  constexpr AbsoluteLength() = default;
  constexpr AbsoluteLength(Pixels pixels) : kind_(LengthKind::Pixels), number_(pixels.value) {}
  constexpr AbsoluteLength(Rems rems) : kind_(LengthKind::Rems), number_(rems.value) {}

  // Pixels or Rems.
  constexpr LengthKind kind() const { return kind_; }
  // In the unit of kind().
  constexpr float number() const { return number_; }

  constexpr Pixels to_pixels(Pixels rem_size) const {
    return kind_ == LengthKind::Rems ? Rems(number_) * rem_size : Pixels(number_);
  }

  // Zero in either unit.
  constexpr bool is_zero() const { return number_ == 0.0f; }

  // Blends toward `other` in other's unit: self is first converted to it.
  constexpr AbsoluteLength mix(const AbsoluteLength& other, const MixState& state, float t) const {
    float from = number_;
    if (kind_ == LengthKind::Rems && other.kind_ == LengthKind::Pixels) from = number_ * state.rem_size.value;
    if (kind_ == LengthKind::Pixels && other.kind_ == LengthKind::Rems) from = number_ / state.rem_size.value;
    AbsoluteLength result = other;
    result.number_ = xstd::interpolate(from, other.number_, t);
    return result;
  }

  friend constexpr bool operator==(const AbsoluteLength&, const AbsoluteLength&) = default;

 private:
  LengthKind kind_ = LengthKind::Pixels;
  float number_ = 0.0f;
};

}  // namespace geometry

// "{:?}": the display form of the pixels or rems, "12px", "1.5rem".
template <>
struct fmt::formatter<geometry::AbsoluteLength> : geometry::detail::FormParser<geometry::detail::Forms::Debug> {
  fmt::format_context::iterator format(const geometry::AbsoluteLength& length, fmt::format_context& ctx) const;
};
