#pragma once

// A display of given bounds, for the test platform and placement tests, all
// of it visible unless told otherwise. Its UUID is its id in the last four
// bytes.

#include "zuda/platform/platform_display.h"

namespace zuda::testing {

class TestDisplay final : public platform::PlatformDisplay {
 public:
  TestDisplay(display::DisplayId id, geometry::Bounds<geometry::Pixels> bounds)
      : id_(id), bounds_(bounds), visible_bounds_(bounds) {}
  TestDisplay(display::DisplayId id, geometry::Bounds<geometry::Pixels> bounds,
              geometry::Bounds<geometry::Pixels> visible_bounds)
      : id_(id), bounds_(bounds), visible_bounds_(visible_bounds) {}

  display::DisplayId id() const override { return id_; }
  xstd::Result<platform::DisplayUuid> uuid() const override {
    platform::DisplayUuid uuid{};
    for (int byte = 0; byte < 4; ++byte) uuid[15 - byte] = static_cast<std::uint8_t>(id_.value >> (8 * byte));
    return uuid;
  }
  geometry::Bounds<geometry::Pixels> bounds() const override { return bounds_; }
  geometry::Bounds<geometry::Pixels> visible_bounds() const override { return visible_bounds_; }

 private:
  display::DisplayId id_;
  geometry::Bounds<geometry::Pixels> bounds_;
  geometry::Bounds<geometry::Pixels> visible_bounds_;
};

}  // namespace zuda::testing
