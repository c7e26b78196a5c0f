#pragma once

// The contract every Platform keeps, as tests a platform's test program
// registers for itself:
//
//   const bool kRegistered = (zuda::testing::register_platform_contract({
//       .name = "Headless",
//       .make = [] { return std::make_shared<TestPlatform>(); },
//       .run_until = ...}), true);
//
// The tests reach the platform through the Platform and PlatformWindow
// interfaces only, so they hold for the headless platform and for a real
// one alike: displays start at the origin, links are checked before they
// open, windows open at the size asked for, deferred operations reach the
// native side after the caller and report through the window's callbacks,
// positions share one top-left convention, a dropped window calls nothing
// back, and a hidden one gives up the keyboard and asks for no frame.

#include <functional>
#include <memory>
#include <string>

#include "zuda/platform/platform.h"

namespace zuda::testing {

struct PlatformUnderTest {
  // Names the registered suite: "PlatformContract/<name>".
  std::string name;
  std::function<std::shared_ptr<platform::Platform>()> make;
  // Runs the platform's main loop until `done` answers true or the platform
  // gives up waiting; answers `done()`.
  std::function<bool(platform::Platform&, const std::function<bool()>& done)> run_until;
};

void register_platform_contract(PlatformUnderTest target);

}  // namespace zuda::testing
