#pragma once

// AIChatWindowState: the state of one chat window, the entities its views
// show and the record operations (conversation_operations.h,
// message_operations.h) change.
//
// Members, each a handle the state holds strongly unless said otherwise:
//   - the sidebar's conversation previews, newest first;
//   - the open conversation, whose id is 0 while no stored one is open, with
//     its thread list (at most three threads);
//   - the bookmarked messages of the "Bookmarked messages" drawer, newest
//     bookmark first; a message bookmarked while the program runs is the
//     same entity here and in its thread's list;
//   - the two resizable panel groups: the window's sidebar and content
//     ("AppWindowResizableGroup") and the thread columns
//     ("ThreadsSectionResizableGroup");
//   - the sidebar's width (the configuration's, else 300 px) and the
//     animator that opens and closes the sidebar to it;
//   - the settings of the thread of a conversation not stored yet, and what
//     the input holds for that conversation (its text, switches and
//     attachments);
//   - the toaster, its stack below the title bar; the one text area both
//     conversation inputs frame, and the input's animators
//     (conversation_input_animator.h);
//   - the content tab (which section the window shows);
//   - the registry of the replies running in the window, through which a
//     reply is stopped (message_task.h);
//   - the write lanes that keep the window's stored writes in order;
//   - where the window's sends fetch links and search results from;
//   - the title bar's height, 48 px, under which the input is placed.
//
// Three observers live as long as the state, registered in this order:
//   1. every notification of the content tab, whatever its value and
//      whether or not it changed, empties the text area and emits its
//      text-changed event with the empty text;
//   2. every text change of the text area becomes the transient
//      conversation's message_content ("" stays "", never none), not
//      notified; focus and blur are ignored;
//   3. every notification of the content tab while it is 1 (a new
//      conversation) empties the open conversation: id 0, no name, no
//      provider, an emptied thread list (one Clear event); its two flags
//      stay and it is not notified.
// Observer 2 sees the empty text of observer 1 in the same flush.
//
// Nothing in the state holds the state itself strongly, so closing the
// window that owns it releases it, and with it everything above.
//
// Main thread only, like every entity.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "geometry/pixels.h"
#include "headless/resizable/resizable_group.h"
#include "headless/text_area/text_area.h"
#include "lomira_ai_chat/chat_app/app_config_state.h"
#include "lomira_ai_chat/chat_db/write_lanes.h"
#include "lomira_ai_chat/xai_chat/conversation_input.h"
#include "lomira_ai_chat/xai_chat/conversation_input_animator.h"
#include "lomira_ai_chat/xai_chat/message_task.h"
#include "lomira_ai_chat/xai_chat/thread.h"
#include "lomira_ai_chat/xai_chat/toaster.h"
#include "lomira_ai_chat/xmodels/conversation.h"
#include "lomira_ai_chat/xmodels/conversation_preview.h"
#include "lomira_ai_chat/xmodels/message.h"
#include "lomira_ai_chat/xmodels/thread.h"
#include "lomira_ai_chat/xmodels/transient_thread.h"
#include "lomira_ui/xsidebar/sidebar_animator.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"
#include "zuda/model/vec_entity.h"
#include "zuda/subscription/subscription.h"

namespace lomira_ai_chat::xai_chat {

struct AIChatWindowState {
  static constexpr std::string_view type_name =
      "lomira_ai_chat::ai_chat::ai_chat_window::ai_chat_window_state::AIChatWindowState";

  zuda::model::VecEntity<xmodels::ConversationPreview> conversation_preview_vec_entity;
  zuda::Entity<xmodels::Conversation> conversation_entity;
  zuda::model::VecEntity<xmodels::Message> bookmarked_message_vec_entity;
  zuda::Entity<headless::resizable::ResizableGroup> app_window_resizable_group;
  zuda::Entity<headless::resizable::ResizableGroup> threads_resizable_group;
  zuda::Entity<geometry::Pixels> sidebar_width;
  zuda::Entity<lomira_ui::xsidebar::SidebarAnimator> sidebar_animator;
  zuda::Entity<xmodels::TransientThread> transient_thread_entity;
  zuda::Entity<TransientConversation> transient_conversation_entity;
  zuda::Entity<Toaster> toaster;
  zuda::Entity<headless::text_area::TextArea> conversation_input_text_area;
  ConversationInputAnimator conversation_input_animator;
  zuda::Entity<AIChatContentTab> content_tab;
  zuda::Entity<MessageTaskManager> message_task_manager;
  chat_db::WriteLanes write_lanes;
  LinkSources link_sources;
  geometry::Pixels title_bar_height{48.0f};
  std::vector<zuda::Subscription> subscriptions;

  // Made inside the creation of its entity (`cx`), in the window that shows
  // it: empty lists, no conversation open, the welcome section shown, the
  // sidebar's width from `config`, the observers above in place; the write
  // lanes run on the application's runtime.
  static AIChatWindowState new_(const zuda::Entity<chat_app::AppConfigState>& config, zuda::Window& window,
                                zuda::Context<AIChatWindowState>& cx);

  // The lookups in the open conversation find nothing while its id is 0;
  // otherwise the first match in list order. Each record is valid until
  // its entity is next updated or released.

  // The record of the thread with id `thread_id`.
  const xmodels::Thread* thread(std::int64_t thread_id, const zuda::App& app) const;

  // The record of message `message_id` of that thread.
  const xmodels::Message* message(std::int64_t thread_id, std::int64_t message_id, const zuda::App& app) const;

  // The entity of message `message_id` of that thread.
  std::optional<zuda::Entity<xmodels::Message>> message_entity(std::int64_t thread_id, std::int64_t message_id,
                                                               const zuda::App& app) const;
};

// Lays a panel group out afresh: the group forgets its panels' records and
// sizes together, so at its next render each panel takes its own size.
void clear_panel_records(headless::resizable::ResizableGroup& group);

// A new window state entity in `window` (AIChatWindowState::new_).
zuda::Entity<AIChatWindowState> new_window_state(const zuda::Entity<chat_app::AppConfigState>& config,
                                                 zuda::Window& window, zuda::App& app);

}  // namespace lomira_ai_chat::xai_chat
