#include "lomira_ai_chat/xai_chat/toaster.h"

#include <string>

#include "xlog/xlog.h"
#include "zuda/app/app_templates.h"
#include "zuda/entity/context.h"

namespace lomira_ai_chat::xai_chat {

void xtoaster(Toaster& toaster, xstd::SharedString message, zuda::Context<Toaster>& cx) {
  XLOG_DEBUG_T("lomira_ai_chat::xtoaster", "toast: {:?}", message);
  zuda::Entity<lomira_ui::components::Toast> toast = lomira_ui::components::toast_entity(cx.app());
  toast.update(cx.app(), [&](lomira_ui::components::Toast& shown, auto&) {
    shown.set_message_(std::string(message.view()));
  });
  toaster.add_toast_entity(std::move(toast), cx);
}

}  // namespace lomira_ai_chat::xai_chat
