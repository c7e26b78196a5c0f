// The program entry: the heap policy, then the interface on a thread with a
// large stack, which opens the X11 platform (and so becomes the main
// thread) and runs the application's start-up routine.

#include <memory>
#include <utility>

#include "lomira_ai_chat/heap_policy.h"
#include "lomira_ai_chat/paths.h"
#include "lomira_ai_chat/start_up.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_runner.h"
#include "zuda/util/stack_thread.h"
#include "zuda_x11/linux_platform.h"

namespace {

int run_interface() {
  std::shared_ptr<zuda::platform::Platform> platform =
      zuda_x11::LinuxPlatform::open_or_exit({.data_folder = lomira_ai_chat::DATA_DIR()});
  const zuda::app::AppRunner runner(std::move(platform));
  int status = 0;
  runner.run([&status](zuda::AppManager& manager) {
    // A program without a window could not be reached, nor quit.
    if (!lomira_ai_chat::start_up(manager)) {
      status = 1;
      manager.app().quit();
    }
  });
  return status;
}

}  // namespace

int main() {
  lomira_ai_chat::apply_heap_policy();
  return zuda::util::run_with_stack(zuda::util::kInterfaceThreadStackSize, run_interface);
}
