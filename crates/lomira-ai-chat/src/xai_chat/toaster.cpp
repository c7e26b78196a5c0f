#include "lomira_ai_chat/xai_chat/toaster.h"

#include "xlog/xlog.h"
#include "zuda/app/app_templates.h"
#include "zuda/entity/context.h"

namespace lomira_ai_chat::xai_chat {

void xtoaster(Toaster& toaster, xstd::SharedString message, zuda::Context<Toaster>& cx) {
  XLOG_DEBUG_T("lomira_ai_chat::xtoaster", "toast: {:?}", message);
  toaster.toasts.push_back(
      cx.app().new_entity<Toast>([&](zuda::Context<Toast>&) { return Toast{.message = std::move(message)}; }));
  cx.notify();
}

}  // namespace lomira_ai_chat::xai_chat
