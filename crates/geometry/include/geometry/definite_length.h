#pragma once

// A length that may be relative to its parent: an absolute length, or a
// fraction of the parent (1.0 = the whole parent).

#include <optional>

#include "geometry/absolute_length.h"
#include "geometry/detail/format.h"
#include "geometry/length_kind.h"
#include "geometry/mix_state.h"

namespace geometry {

class DefiniteLength {
 public:
  // 0 px.
  constexpr DefiniteLength() = default;
  constexpr DefiniteLength(Pixels pixels) : DefiniteLength(AbsoluteLength(pixels)) {}
  constexpr DefiniteLength(Rems rems) : DefiniteLength(AbsoluteLength(rems)) {}
  constexpr DefiniteLength(AbsoluteLength absolute) : kind_(absolute.kind()), number_(absolute.number()) {}

  // Of the parent: 0.5 is half of it.
  static constexpr DefiniteLength fraction(float fraction) { return DefiniteLength(LengthKind::Fraction, fraction); }

  // Pixels, Rems or Fraction.
  constexpr LengthKind kind() const { return kind_; }
  constexpr float number() const { return number_; }
  constexpr std::optional<AbsoluteLength> absolute() const {
    if (kind_ == LengthKind::Fraction) return std::nullopt;
    return kind_ == LengthKind::Rems ? AbsoluteLength(Rems(number_)) : AbsoluteLength(Pixels(number_));
  }
  constexpr std::optional<float> fraction() const {
    if (kind_ != LengthKind::Fraction) return std::nullopt;
    return number_;
  }

  // A fraction takes its share of `base` in pixels; absolute lengths ignore the base.
  constexpr Pixels to_pixels(const AbsoluteLength& base, Pixels rem_size) const {
    if (kind_ == LengthKind::Fraction) return Pixels(number_ * base.to_pixels(rem_size).value);
    return absolute()->to_pixels(rem_size);
  }

  // Fractions never blend, not even with each other: either side being one
  // gives self unchanged.
  constexpr DefiniteLength mix(const DefiniteLength& other, const MixState& state, float t) const {
    if (kind_ == LengthKind::Fraction || other.kind_ == LengthKind::Fraction) return *this;
    return absolute()->mix(*other.absolute(), state, t);
  }

  friend constexpr bool operator==(const DefiniteLength&, const DefiniteLength&) = default;

 private:
  friend class Length;
  constexpr DefiniteLength(LengthKind kind, float number) : kind_(kind), number_(number) {}

  LengthKind kind_ = LengthKind::Pixels;
  float number_ = 0.0f;
};

// A fraction of the parent: relative(0.5) is half of it.
constexpr DefiniteLength relative(float fraction) { return DefiniteLength::fraction(fraction); }
// The golden ratio as a fraction of the parent.
constexpr DefiniteLength phi() { return relative(1.618034f); }

}  // namespace geometry

// "{}" and "{:?}": a fraction as a whole percentage truncated toward zero
// ("50%", "161%" for phi), an absolute length as "12px" or "1.5rem".
template <>
struct fmt::formatter<geometry::DefiniteLength>
    : geometry::detail::FormParser<geometry::detail::Forms::DisplayAndDebug> {
  fmt::format_context::iterator format(const geometry::DefiniteLength& length, fmt::format_context& ctx) const;
};
