#pragma once

// AIChatWindow: the view that fills the main window, made once when start-up
// opens that window and placed inside the application's window root.
//
// Creation, in order:
//   1. the application state records this window as the chat window (not
//      notified);
//   2. the window state, then the title bar, the sidebar and the content
//      pane (ai_chat_title_bar/, ai_chat_sidebar/, ai_chat_content/);
//   3. the updater's check loop starts (a check at once, then one per
//      interval, never two at a time);
//   4. the loads, each on its own: the sidebar's previews, the bookmarks,
//      the prompt library, every provider's API key from the credential
//      store; once the previews and the bookmarks are in, the temporary
//      conversations an earlier run left are deleted (so neither list
//      brings back what the deletion takes out of it); the providers that
//      publish their models (OpenRouter, Ollama, PublicAI.co, LM Studio)
//      start fetching them;
//   5. once the database opening has ended, a failed one is shown as a
//      toast "database is not available: " followed by why, which stays
//      until the user closes it;
//   6. the appearance the window has now is applied (below);
//   7. observers, kept as long as the view:
//      - the window's bounds and display, each time they change, go to the
//        configuration, which is written whole (off the main thread, the
//        newest record winning);
//      - the window's appearance, each time it changes: it becomes the
//        theme's system mode, the mode in effect (the user's light or dark
//        choice wins over the system's) goes to the code themes, which are
//        notified, and the window redraws;
//      - a drag of the sidebar's border sets the sidebar width, which goes
//        to the configuration in memory only: the next write stores it;
//      - each notification of the updater while an update is installed
//        shows the toast offering to restart into it;
//      - when this window closes, the application state forgets it.
// Every task started here is detached: a failure is logged and the window
// shows what it has.
//
// Render: a full-size column: the title bar, the sidebar animator over the
// resizable sidebar and the content pane, then the window state's toasts
// (top right). NewConversation (ctrl-n, wherever the focus is, and also
// with nothing focused) runs the title bar's new-conversation command.
//
// Main thread only.

#include <string_view>
#include <vector>

#include "lomira_ai_chat/ai_chat/ai_chat_content/ai_chat_content.h"
#include "lomira_ai_chat/ai_chat/ai_chat_sidebar/ai_chat_sidebar.h"
#include "lomira_ai_chat/ai_chat/ai_chat_title_bar/ai_chat_title_bar.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "zuda/action/action.h"
#include "zuda/element/any_element.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/keymap/key_binding.h"
#include "zuda/subscription/subscription.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat {

namespace xaction {

ZUDA_ACTIONS(ai_chat_window, NewConversation)

// The window's bindings, which start-up adds to the keymap: "cmd-n" for
// NewConversation, wherever the focus is.
std::vector<zuda::keymap::KeyBinding> key_bindings();

}  // namespace xaction

struct AIChatWindow {
  static constexpr std::string_view type_name = "lomira_ai_chat::ai_chat::ai_chat_window::AIChatWindow";

  zuda::Entity<ai_chat_title_bar::AIChatTitleBar> title_bar;
  zuda::Entity<ai_chat_sidebar::AIChatSidebar> sidebar;
  zuda::Entity<ai_chat_content::AIChatContent> content;
  zuda::Entity<xai_chat::AIChatWindowState> state;
  zuda::Entity<chat_app::AppState> app_state;
  std::vector<zuda::Subscription> subscriptions;

  // Creation as described above.
  static AIChatWindow create(zuda::Entity<chat_app::AppState> app_state, zuda::window::Window& window,
                             zuda::Context<AIChatWindow>& cx);

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::Context<AIChatWindow>& cx);
};

zuda::Entity<AIChatWindow> ai_chat_window_entity(zuda::Entity<chat_app::AppState> app_state,
                                                 zuda::window::Window& window, zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat
