#include "lomira_ai_chat/xapp/init.h"

#include "lomira_ai_chat/ai_chat/ai_chat_window.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"

namespace lomira_ai_chat::xapp {

void init(zuda::App& app) {
  app.add_key_bindings(ai_chat::xaction::key_bindings());
  app.on_app_quit([](zuda::AppManager&) { return chat_db::close_main_db(); }).detach();
}

}  // namespace lomira_ai_chat::xapp
