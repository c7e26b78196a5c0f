#pragma once

// The space offered to a node in a layout pass, per axis: a definite length,
// or the node's minimum or maximum content size.

#include <cstdint>
#include <optional>

#include "geometry/pixels.h"
#include "geometry/size.h"

namespace geometry {

class AvailableSpace {
 public:
  enum class Kind : std::uint8_t { Definite, MinContent, MaxContent };

  constexpr AvailableSpace(Pixels definite) : kind_(Kind::Definite), pixels_(definite) {}
  static constexpr AvailableSpace min_content() { return AvailableSpace(Kind::MinContent); }
  static constexpr AvailableSpace max_content() { return AvailableSpace(Kind::MaxContent); }

  // Min-content on both axes.
  static constexpr Size<AvailableSpace> min_size() { return {min_content(), min_content()}; }
  // Definite on both axes.
  static constexpr Size<AvailableSpace> definite_size(const Size<Pixels>& size) { return {size.width, size.height}; }

  constexpr Kind kind() const { return kind_; }
  // The pixels of a definite space; nothing for min- and max-content.
  constexpr std::optional<Pixels> definite() const {
    if (kind_ != Kind::Definite) return std::nullopt;
    return pixels_;
  }

  // Same kind, and for definite spaces numerically equal pixels.
  friend constexpr bool operator==(const AvailableSpace&, const AvailableSpace&) = default;

 private:
  constexpr explicit AvailableSpace(Kind kind) : kind_(kind) {}

  Kind kind_;
  Pixels pixels_;  // 0 unless definite
};

}  // namespace geometry
