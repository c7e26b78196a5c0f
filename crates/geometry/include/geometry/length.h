#pragma once

// A style length: a definite length, or auto (left to the layout engine).

#include <optional>

#include "geometry/definite_length.h"
#include "geometry/detail/format.h"
#include "geometry/length_kind.h"
#include "geometry/mix_state.h"

namespace geometry {

class Length {
 public:
  // 0 px, like the other length kinds.
  constexpr Length() = default;
  constexpr Length(Pixels pixels) : Length(DefiniteLength(pixels)) {}
  constexpr Length(Rems rems) : Length(DefiniteLength(rems)) {}
  constexpr Length(AbsoluteLength absolute) : Length(DefiniteLength(absolute)) {}
  constexpr Length(DefiniteLength definite) : kind_(definite.kind()), number_(definite.number()) {}

  // Auto. (`auto` itself is a keyword.)
  static constexpr Length auto_() { return Length(LengthKind::Auto, 0.0f); }

  // Pixels, Rems, Fraction or Auto.
  constexpr LengthKind kind() const { return kind_; }
  // In the unit of kind(); 0 for auto.
  constexpr float number() const { return number_; }
  constexpr bool is_auto() const { return kind_ == LengthKind::Auto; }
  constexpr std::optional<DefiniteLength> definite() const {
    if (is_auto()) return std::nullopt;
    return DefiniteLength(kind_, number_);
  }

  // Auto on either side gives self unchanged; otherwise as DefiniteLength::mix.
  constexpr Length mix(const Length& other, const MixState& state, float t) const {
    if (is_auto() || other.is_auto()) return *this;
    return definite()->mix(*other.definite(), state, t);
  }

  friend constexpr bool operator==(const Length&, const Length&) = default;

 private:
  constexpr Length(LengthKind kind, float number) : kind_(kind), number_(number) {}

  LengthKind kind_ = LengthKind::Pixels;
  float number_ = 0.0f;
};

constexpr Length auto_() { return Length::auto_(); }

}  // namespace geometry

// "{:?}": "auto", or the DefiniteLength form.
template <>
struct fmt::formatter<geometry::Length> : geometry::detail::FormParser<geometry::detail::Forms::Debug> {
  fmt::format_context::iterator format(const geometry::Length& length, fmt::format_context& ctx) const;
};
