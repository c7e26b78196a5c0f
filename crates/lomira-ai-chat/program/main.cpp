// The program entry: the heap policy, then the interface on a thread with a
// large stack, which takes the data folder's lock (data_folder_lock.h; a
// second copy hands over to the first and ends), opens the X11 platform (and
// so becomes the main thread) and runs the application's start-up routine.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "lomira_ai_chat/chat_app/app_config_state.h"
#include "lomira_ai_chat/data_folder_lock.h"
#include "lomira_ai_chat/heap_policy.h"
#include "lomira_ai_chat/paths.h"
#include "lomira_ai_chat/start_up.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_runner.h"
#include "zuda/util/stack_thread.h"
#include "zuda_x11/linux_platform.h"
#include "zuda_x11/running_window.h"

namespace {

// Another copy runs on this data folder: its chat window comes to the front
// and this one leaves, successfully, since the user gets what the start was
// for.
int hand_over_to_running_copy(pid_t running) {
  const auto raised = zuda_x11::activate_running_window(lomira_ai_chat::chat_app::kAppId,
                                                        running != 0 ? std::optional(running) : std::nullopt);
  const std::string outcome = raised ? "its window was brought to the front"
                                     : "its window could not be brought to the front: " + raised.error().message();
  fmt::print(stderr, "Lomira AI Chat is already running on the data folder \"{}\" (process {}); {}\n",
             lomira_ai_chat::DATA_DIR().string(), running, outcome);
  return 0;
}

int run_interface() {
  // Held until the program ends.
  const auto lock = lomira_ai_chat::DataFolderLock::take(lomira_ai_chat::MAIN_DB_PATH());
  if (lock && lock->held_by()) return hand_over_to_running_copy(*lock->held_by());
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
