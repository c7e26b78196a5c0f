#pragma once

// A new conversation's name, asked of the model of its first thread once
// that thread has answered the conversation's first message.
//
//   auto titling = summarize_conversation_name(conversation_id, thread_id, conversation, previews, app_state, app);
//   co_await std::move(titling);      // the reply engine's waiting task
//
// or, from a task that runs after the reply, with no App at hand:
//
//   co_await ask_for_title(TitleRequest{...}, weak_app);
//
// main      only for the open conversation's first thread, whose last message
//           (the reply) has a text, and a language model still on offer;
//           else the task is already finished, successfully. The request is
//           one user message: kTitleInstruction, a line feed, the reply's
//           text - no history, no system prompt, no setting;
// runtime   the reply's text items in order (error items and items of other
//           parts skipped), every line feed removed
//           (truncate_conversation_name), stored as the conversation's name
//           unless it has one by now (the user renamed it while the title
//           was asked for: their name stays, and nothing below follows):
//           an empty answer is an empty name;
// main      the preview of that conversation gets the name (the preview list
//           is notified, found or not); so does the open conversation, but
//           only while it is still that conversation; either keeps a name
//           the user has given it meanwhile.
//
// A refused request or a failed write ends the task with its error; nothing
// is shown or logged here. Dropping the task aborts the request; a name
// already stored stays.

#include <cstdint>
#include <string_view>

#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xmodels/conversation.h"
#include "lomira_ai_chat/xmodels/conversation_preview.h"
#include "xstd/error.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"
#include "zuda/model/vec_entity.h"
#include "zuda/future/future.h"
#include "zuda/future/task.h"

namespace lomira_ai_chat::xai_chat {

inline constexpr std::string_view kTitleInstruction =
    "Summarize title with max 5 words without punctuation, without new lines, do not use markdown.";

zuda::future::Task<xstd::Result<void>> summarize_conversation_name(
    std::int64_t conversation_id, std::int64_t thread_id, const zuda::Entity<xmodels::Conversation>& conversation,
    const zuda::model::VecEntity<xmodels::ConversationPreview>& previews,
    const zuda::Entity<chat_app::AppState>& app_state, zuda::App& app);

// What a title asked for later needs: the conversation and its first thread,
// and the entities that show its name.
struct TitleRequest {
  std::int64_t conversation_id;
  std::int64_t thread_id;
  zuda::Entity<xmodels::Conversation> conversation;
  zuda::model::VecEntity<xmodels::ConversationPreview> previews;
  zuda::Entity<chat_app::AppState> app_state;
};

// summarize_conversation_name for `request`, started on the main thread and
// awaited; an application already gone ends it with that error.
zuda::future::Future<xstd::Result<void>> ask_for_title(TitleRequest request, zuda::WeakApp app);

}  // namespace lomira_ai_chat::xai_chat
