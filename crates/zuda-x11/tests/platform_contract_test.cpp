// The contract every platform keeps, on the test's private X server.

#include <chrono>
#include <memory>

#include "x11_test_support.h"
#include "zuda/testing/platform_contract.h"
#include "zuda_gl/testing/gl_test_device.h"
#include "zuda_x11/linux_platform.h"
#include "zuda_x11/testing/recording_window_manager.h"

namespace zuda_x11 {
namespace {

std::unique_ptr<LinuxPlatform> open_contract_platform() {
  testing::x_server();
  zuda_gl::testing::set_up_test_rendering();
  auto platform = LinuxPlatform::open({});
  if (!platform) {
    ADD_FAILURE() << platform.error().report();
    return nullptr;
  }
  return *std::move(platform);
}

// A platform on a desktop that a window manager runs; the manager goes after
// the platform.
struct ManagedPlatform {
  testing::RecordingWindowManager manager;
  std::unique_ptr<LinuxPlatform> platform = open_contract_platform();
};

std::shared_ptr<zuda::platform::Platform> open_managed_contract_platform() {
  testing::x_server();
  auto managed = std::make_shared<ManagedPlatform>();
  if (!managed->platform) return nullptr;
  return std::shared_ptr<zuda::platform::Platform>(managed, managed->platform.get());
}

// Serves the main loop a turn at a time until `done` holds. Gives up once
// nothing has reached the loop for a second (a dropped window that stays
// quiet), or after kXBound in all.
bool serve_until(zuda::platform::Platform& platform, const std::function<bool()>& done) {
  using Clock = std::chrono::steady_clock;
  constexpr std::chrono::milliseconds kTurn{100};
  constexpr std::chrono::milliseconds kQuiet{1'000};
  zuda::platform::LinuxDispatcher& loop = static_cast<LinuxPlatform&>(platform).main_loop();
  const auto deadline = Clock::now() + kXBound;
  auto last_served = Clock::now();
  while (!done()) {
    const auto now = Clock::now();
    if (now >= deadline || now - last_served >= kQuiet) return done();
    if (loop.run_once(kTurn)) last_served = Clock::now();
  }
  return true;
}

[[maybe_unused]] const bool kX11Contract = (zuda::testing::register_platform_contract({
                                                .name = "X11",
                                                .make = open_contract_platform,
                                                .run_until = serve_until,
                                            }),
                                            zuda::testing::register_platform_contract({
                                                .name = "X11WithWindowManager",
                                                .make = open_managed_contract_platform,
                                                .run_until = serve_until,
                                            }),
                                            true);

}  // namespace
}  // namespace zuda_x11
