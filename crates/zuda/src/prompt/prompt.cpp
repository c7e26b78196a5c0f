/*
 * Ties a prompt's view to the one awaiting its answer. Showing it subscribes to the view's
 * PromptResponse events and moves the focus to the prompt; the first response sends its index,
 * dismisses the prompt and gives the focus back.
 */
#include "zuda/prompt/prompt_handle.h"

#include <optional>
#include <string>

#include "detail/text.h"
#include "zuda/app/app_templates.h"
#include "zuda/window/window.h"

namespace zuda::prompt {

RenderablePromptHandle PromptHandle::show(element::AnyView view, focus::FocusHandle focus, window::Window& window,
                                          app::App& app) && {
  std::optional<focus::FocusHandle> previous;
  // Must be read before the focus moves to the prompt below. It stays empty when nothing had the
  // focus, and then nothing is restored.
  if (const auto focused = window.live_focus(app)) previous = focus::FocusHandle::for_id(*focused, app.focus_handles());
  const entity::EntityId view_id = view.entity_id();
  // Lives as long as the view: the sender goes with it when it is released unanswered.
  app::EventListener listener{
      xstd::TypeId::of<PromptResponse>(),
      [sender = std::optional(std::move(sender_)), previous = std::move(previous), handle = window.handle(),
       view_id](const util::AnyBox& event, app::AppManager& manager) mutable {
        // Only the first response counts: the sender is emptied after use.
        if (!sender) return true;
        std::move(*sender).send(event.downcast<PromptResponse>()->index);
        sender.reset();
        // A window closed meanwhile has nothing to restore.
        (void)manager.update_window(handle, [&](window::Window& window, app::App&) {
          window.dismiss_prompt(view_id);
          if (previous) window.focus(*previous);
        });
        return true;
      }};
  std::move(app.new_subscription(view_id, std::move(listener))).detach();
  window.focus(focus);
  return RenderablePromptHandle(std::move(view));
}

}  // namespace zuda::prompt
