#include "lomira_ai_chat/xapp/init.h"

#include <chrono>

#include "lomira_ai_chat/ai_chat/ai_chat_window.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/write_lanes.h"
#include "xlog/xlog.h"
#include "xstd/time.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::xapp {
namespace {

constexpr std::string_view kInitLogTarget = "lomira_ai_chat::xapp::init";

// The writes already handed to the lanes - the last write of a reply that
// just ended among them - get the time they need on a loaded machine, not
// the framework's 100 ms. A disk that does not answer at all does not keep
// the program: past the bound the quit goes on without them.
void finish_writes(zuda::AppManager& manager) {
  XLOG_DEBUG_T(kInitLogTarget, "quit waits for the writes under way");
  auto emptied = manager.app().background_executor().block_with_timeout(
      kQuitWritesBound, chat_db::WriteLanes::every_lane_emptied());
  if (!emptied) {
    XLOG_WARN_T(kInitLogTarget, "quit: writes were still running after {}; the program ends without them",
                xstd::time::format_duration(kQuitWritesBound));
  }
}

}  // namespace

void init(zuda::App& app) {
  app.add_key_bindings(ai_chat::xaction::key_bindings());
  app.on_app_quit([](zuda::AppManager& manager) {
       // The user sees the program gone at once, however long the writes take.
       for (zuda::window::Window* window : manager.windows()) window->hide_window();
       finish_writes(manager);
       return chat_db::close_main_db();
     }).detach();
}

}  // namespace lomira_ai_chat::xapp
