/*
 * Builds a test app on a SettlingLoop and sets up the runtime with the shared clock and the loop's
 * task watch, so that runtime tasks count as work under way.
 */
#include "xruntime/testing/settling_app.h"

#include "xruntime/runtime.h"
#include "zuda/asset/asset_manager.h"

namespace xruntime::testing {

namespace {

std::shared_ptr<zuda::testing::TestPlatform> prepared(std::shared_ptr<zuda::testing::TestPlatform> platform,
                                                      const SettlingApp::PreparePlatform& prepare) {
  // Runs before the app is created on the platform; an empty function is skipped, since calling it
  // would throw.
  if (prepare) prepare(*platform);
  return platform;
}

}  // namespace

SettlingApp::SettlingApp(SettlingLoop::Time time, const PreparePlatform& prepare_platform)
    : loop(clock, time),
      platform(prepared(std::make_shared<zuda::testing::TestPlatform>(loop.dispatcher()), prepare_platform)),
      cell(zuda::AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), platform)) {
  update([&](zuda::App& app) { init(app, clock, loop.task_watch()); });
}

}  // namespace xruntime::testing
