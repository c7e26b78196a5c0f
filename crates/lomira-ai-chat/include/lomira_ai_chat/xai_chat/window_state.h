#pragma once

// AIChatWindowState: the state of one chat window, the entities its views
// show and the record operations (conversation_operations.h,
// message_operations.h) change.
//
// Members, each a handle the state holds strongly:
//   - the sidebar's conversation previews, newest first;
//   - the open conversation, whose id is 0 while no stored one is open, with
//     its thread list (at most three threads);
//   - the bookmarked messages of the "Bookmarked messages" drawer, newest
//     bookmark first; a message bookmarked while the program runs is the
//     same entity here and in its thread's list;
//   - the state of the panel group that lays the thread columns out;
//   - the settings of the thread of a conversation not stored yet, and what
//     the input holds for that conversation (its text, switches and
//     attachments);
//   - the toaster, the input's text area and animators, and the content tab
//     (which section the window shows);
//   - the registry of the replies running in the window, through which a
//     reply is stopped (message_task.h);
//   - the write lanes that keep the window's stored writes in order;
//   - where the window's sends fetch links and search results from.
//
// Two listeners live as long as the state:
//   - every text change of the input's text area becomes the transient
//     conversation's message_content (not notified);
//   - every notification of the content tab empties the text area (emitting
//     its text-changed event); when the tab is then 1 (a new conversation),
//     the open conversation becomes none: id 0, no name, no provider, an
//     emptied thread list (one Clear event), not notified.
//
// Main thread only, like every entity.

#include <cstdint>
#include <optional>
#include <vector>

#include "lomira_ai_chat/chat_db/write_lanes.h"
#include "lomira_ai_chat/xai_chat/conversation_input.h"
#include "lomira_ai_chat/xai_chat/message_task.h"
#include "lomira_ai_chat/xai_chat/thread.h"
#include "lomira_ai_chat/xai_chat/toaster.h"
#include "lomira_ai_chat/xmodels/conversation.h"
#include "lomira_ai_chat/xmodels/conversation_preview.h"
#include "lomira_ai_chat/xmodels/message.h"
#include "lomira_ai_chat/xmodels/thread.h"
#include "lomira_ai_chat/xmodels/transient_thread.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"
#include "zuda/model/vec_entity.h"
#include "zuda/subscription/subscription.h"

namespace lomira_ai_chat::xai_chat {

// What a resizable panel group keeps between renders: one entry per panel
// in each list. Emptied, the group lays its panels out afresh from its
// children before any of them renders.
struct ResizableGroupState {
  struct Panel {
    std::optional<float> initial_size;
  };
  std::vector<Panel> panels;
  // In pixels.
  std::vector<float> sizes;
};

struct AIChatWindowState {
  zuda::model::VecEntity<xmodels::ConversationPreview> conversation_preview_vec_entity;
  zuda::Entity<xmodels::Conversation> conversation_entity;
  zuda::model::VecEntity<xmodels::Message> bookmarked_message_vec_entity;
  // Element id "ThreadsSectionResizableGroup".
  zuda::Entity<ResizableGroupState> threads_resizable_group;
  zuda::Entity<xmodels::TransientThread> transient_thread_entity;
  zuda::Entity<TransientConversation> transient_conversation_entity;
  zuda::Entity<Toaster> toaster;
  zuda::Entity<TextArea> conversation_input_text_area;
  ConversationInputAnimator conversation_input_animator;
  zuda::Entity<AIChatContentTab> content_tab;
  zuda::Entity<MessageTaskManager> message_task_manager;
  chat_db::WriteLanes write_lanes;
  LinkSources link_sources;
  std::vector<zuda::Subscription> subscriptions;

  // Empty lists, no conversation open, the welcome section shown, the
  // listeners above in place; the write lanes run on the application's
  // runtime.
  static AIChatWindowState create(zuda::App& app);

  // The record of the open conversation's first thread with id `thread_id`;
  // none while no stored conversation is open. Valid until that thread is
  // next updated or released.
  const xmodels::Thread* thread(std::int64_t thread_id, const zuda::App& app) const;

  // The entity of message `message_id` of that thread, or none.
  std::optional<zuda::Entity<xmodels::Message>> message_entity(std::int64_t thread_id, std::int64_t message_id,
                                                               const zuda::App& app) const;
};

// A new window state entity (AIChatWindowState::create).
zuda::Entity<AIChatWindowState> new_window_state(zuda::App& app);

}  // namespace lomira_ai_chat::xai_chat
