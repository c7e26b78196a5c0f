#pragma once

// A display of given bounds, for the test platform and placement tests.

#include "zuda/platform/platform_display.h"

namespace zuda::testing {

class TestDisplay final : public platform::PlatformDisplay {
 public:
  TestDisplay(display::DisplayId id, geometry::Bounds<geometry::Pixels> bounds) : id_(id), bounds_(bounds) {}

  display::DisplayId id() const override { return id_; }
  geometry::Bounds<geometry::Pixels> bounds() const override { return bounds_; }

 private:
  display::DisplayId id_;
  geometry::Bounds<geometry::Pixels> bounds_;
};

}  // namespace zuda::testing
