/*
 * Builds the test app on a real Linux dispatcher and sets up the runtime inside it with the app's
 * clock.
 */
#include "xruntime/testing/loop_app.h"

#include "xruntime/runtime.h"
#include "zuda/asset/asset_manager.h"

namespace xruntime::testing {

MainLoop::MainLoop()
    : loop(zuda::platform::LinuxDispatcher::create({.background_threads = 2}).value()),
      foreground(loop.dispatcher()),
      background(loop.dispatcher()) {}

// cell is made from platform, so platform must be declared before it.
LoopApp::LoopApp()
    : platform(std::make_shared<zuda::testing::TestPlatform>(loop.dispatcher())),
      cell(zuda::AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), platform)) {
  update([&](zuda::App& app) { init(app, clock); });
}

}  // namespace xruntime::testing
