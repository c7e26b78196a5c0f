#include "lomira_ai_chat/xai_chat/toaster.h"

#include <string>

#include "tabler_icons/icon_element.h"
#include "xlog/xlog.h"
#include "zuda/app/app_templates.h"
#include "zuda/entity/context.h"

namespace lomira_ai_chat::xai_chat {

zuda::Entity<lomira_ui::components::Toast> lasting_toast_entity(std::string message, zuda::App& app) {
  zuda::Entity<lomira_ui::components::Toast> toast = lomira_ui::components::toast_entity(app);
  toast.update(app, [&](lomira_ui::components::Toast& lasting, auto&) {
    lasting.set_message_(std::move(message))
        .set_close_icon_(zuda::element::IntoElementFor<tabler_icons::Icon>::into_element(tabler_icons::Icon::X));
    lasting.state_ref_mut()->timeout.reset();
  });
  return toast;
}

void xtoaster(Toaster& toaster, xstd::SharedString message, zuda::Context<Toaster>& cx) {
  XLOG_DEBUG_T("lomira_ai_chat::xtoaster", "toast: {:?}", message);
  toaster.add_toast_entity(lasting_toast_entity(std::string(message.view()), cx.app()), cx);
}

}  // namespace lomira_ai_chat::xai_chat
