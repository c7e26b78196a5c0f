#pragma once

// Sending a message in the open conversation: every thread of it answers,
// a language model with a streamed reply, an image model with generated
// files.
//
//   send_conversation_message(text_area, window_state, app_state, app);   // the input's send action
//
// send_conversation_message checks the input (a text that is not blank, an
// open conversation, at least one thread) before it empties it, so a refused
// send keeps what the user typed and attached. It then hands the text and
// the attachments to send_conversation_threads_message, which starts one
// reply per thread whose model is on offer ("Please select a model" for each
// other thread) and stores in the window's MessageTaskManager the task that
// waits for it. That task shows a failed reply's error (its outermost
// message) as a toast, which names the model and the conversation when the
// user has since opened another (reply_failure_text).
//
// One reply, in order, each step on the thread named:
//   1. runtime   the user row (the typed text), an empty assistant row and
//                the reply's mark, in one transaction, in the thread's lane
//                of new messages: quick sends to one thread get their rows,
//                and their place in the thread, in the order sent, each pair
//                together; a reply dropped from now on still gets its rows.
//                When they cannot be stored (a full disk, a file that takes
//                no writes) the text and the attachments go back into the
//                input, and the reply ends with the error;
//   2. main      the assistant message is mapped to the reply's task key (from
//                now on its stop action reaches the reply) and both messages
//                join the thread, the reply Awaiting;
//   3. runtime   the user content (links, search results, attachments;
//                thread.h), stored in the user row;
//   4. main      the content goes into the user message; a snapshot of the
//                history builds the request; the runtime then converts the
//                history's files (no file is read on the main thread);
//   5. runtime   the provider's reply stream is opened;
//   6. main      item by item: a reader on the runtime pulls the items and
//                stores their generated files, running ahead of the main
//                thread, which merges the items that came meanwhile into the
//                assistant message in one batch and notifies it, then waits
//                for the next frame of a window that shows it (a tenth of a
//                second at most: a hidden window draws none), so that items
//                faster than frames join the next batch and each frame shows
//                everything that came before it; the message's content and
//                provider id then go to the message's write lane (one
//                statement), unawaited: a write that has not started when a
//                newer one comes is dropped, so a store costs the same
//                whatever the reply's length and the writes fall behind the
//                stream by at most the one running and the one queued. A
//                failed write ends the reply with its error at the next item.
//                The end of the stream writes the content once more, after
//                the queued write, and is awaited; an error item waits for
//                the queued writes before it ends the reply;
//   7. main      the reply is Completed, whatever step 6 ended with.
// A request the provider refuses, or a stream that cannot be opened, is shown
// as a toast by step 6 and the reply ends successfully (no second toast). The
// first error item ends the reply with that error. An image reply makes one
// request and replaces the assistant message's content with the reply's
// files, stored once (a detached write).
//
// Stopping: the message's stop action sets it Ready and removes its task
// from the registry. The reply stops where it is: the stream is dropped (the
// connection closes), nothing more is merged, step 7 never runs; the write
// already handed to the lane still lands, so the row ends with the content
// shown at the stop. A kill loses at most the items of the writes in flight
// and queued: the row keeps the last write that finished, a whole content
// that was current at some moment, and the reply's mark (reply_marks.h),
// so opening the conversation again shows it interrupted; a reply that ends
// in this run, stopped or not, clears its mark. An assistant message
// deleted meanwhile takes nothing: the items are read and discarded.
//
// Every entity change runs in one update through the weak application handle;
// when the application is gone the reply ends with "app was released". Each
// step finds its messages again by id; the reply holds strong handles to its
// thread, the registry and the toaster until it ends. Its conversation
// opened again meanwhile shows that very thread (conversation_lists.h), so
// the reply goes on in view.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/api/model.h"
#include "ai/provider/provider.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/chat_db/write_lanes.h"
#include "lomira_ai_chat/xai_chat/message_task.h"
#include "lomira_ai_chat/xai_chat/thread.h"
#include "lomira_ai_chat/xai_chat/toaster.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ai_chat/xmodels/conversation.h"
#include "lomira_ai_chat/xmodels/conversation_preview.h"
#include "lomira_ai_chat/xmodels/thread.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"
#include "zuda/future/task.h"
#include "zuda/model/vec_entity.h"

namespace lomira_ai_chat::xai_chat {

// What one reply reaches in its window.
struct ReplyTargets {
  zuda::Entity<MessageTaskManager> message_task_manager;
  // The answering thread.
  zuda::Entity<xmodels::Thread> thread;
  zuda::Entity<Toaster> toaster;
  chat_db::WriteLanes write_lanes;
  LinkSources link_sources;
  // The input a send came from: its text and attachments go back there when
  // the send's rows cannot be stored.
  zuda::Entity<TransientConversation> input;
  zuda::Entity<headless::text_area::TextArea> input_text_area;
  // What names the reply in a toast about its failure while another
  // conversation is shown: the answering model, the window's open
  // conversation and the sidebar's list, which holds every name.
  xstd::SharedString model_name;
  zuda::Entity<xmodels::Conversation> shown_conversation;
  zuda::model::VecEntity<xmodels::ConversationPreview> conversation_previews;
};

// The text of a toast about a failed reply: `message` alone while the
// reply's conversation is the one shown; otherwise it says whose it is:
// <model> in "<conversation name>": <message>, an unnamed conversation
// called "Untitled" as the sidebar calls it.
std::string reply_failure_text(std::string_view message, std::string_view model,
                               const std::optional<xstd::SharedString>& conversation_name, bool conversation_shown);

// A streamed reply of `model` in thread `thread_id` to `text` with `files`
// attached; `task_id` is the key reserved for it in the registry. The task
// ends with the thread id, or the error that stopped the reply. Nothing runs
// before the caller's update ends; dropping the task cancels all of it.
zuda::future::Task<xstd::Result<std::int64_t>> send_language_model_message(
    std::int64_t thread_id, xstd::SharedString text, std::vector<std::filesystem::path> files,
    bool is_web_search_enabled, const ai::provider::Provider& provider, const ai::api::Model& model,
    MessageTaskId task_id, ReplyTargets targets, zuda::App& app);

// An image reply: one request of size "1024x1024" for one image, with the
// user content (no web search, no history, no settings) as its prompt.
zuda::future::Task<xstd::Result<std::int64_t>> send_image_model_message(
    std::int64_t thread_id, xstd::SharedString text, std::vector<std::filesystem::path> files,
    xstd::SharedString model_id, const ai::provider::Provider& provider, MessageTaskId task_id, ReplyTargets targets,
    zuda::App& app);

// Sends `text` and `files` to every thread of the window's open conversation
// (see above). `is_new_conversation`: the first message of a conversation
// just started; once each reply has ended, its waiting task asks for the
// conversation's title (conversation_title.h: only the first thread's reply
// leads to a request) and ends with that request's outcome.
void send_conversation_threads_message(xstd::SharedString text, std::vector<std::filesystem::path> files,
                                       bool is_web_search_enabled, bool is_new_conversation,
                                       const zuda::Entity<AIChatWindowState>& window_state,
                                       const zuda::Entity<chat_app::AppState>& app_state, zuda::App& app);

// The conversation input's send: checks and empties the input, then sends to
// every thread with the open conversation's web-search switch.
void send_conversation_message(const zuda::Entity<headless::text_area::TextArea>& text_area,
                               const zuda::Entity<AIChatWindowState>& window_state,
                               const zuda::Entity<chat_app::AppState>& app_state, zuda::App& app);

// The new-conversation input's send: checks the input ("Please enter a
// message", "Please select a model"), then stores the conversation with one
// thread (create_conversation.h). Once it is stored - in a detached task no
// stop reaches - and in the very update that opens it (so a click on another
// conversation cannot take the message), the transient state is reset, the
// conversation section shown, and the typed text (untrimmed) sent with the
// attachments and the web-search switch the input holds at that moment, as
// the conversation's first message. A failed creation shows why
// (creation_failure in create_conversation.h) and keeps the input. A press while a creation from this input runs does
// nothing.
void start_conversation(const zuda::Entity<AIChatWindowState>& window_state,
                        const zuda::Entity<chat_app::AppState>& app_state, zuda::App& app);

// Regenerating: the thread's current model answers one assistant message
// again, into the same message and row.
//
// regenerate_message checks that the thread has a model on offer ("Please
// select a model") and that the message is in the open conversation
// ("Message not found"); then it stops the message's running reply, if any
// (a send or an earlier regeneration: one chain at a time writes a message),
// sets the message Awaiting, and registers the new chain under a fresh key
// mapped to the message, so its stop action reaches it. A failed chain's
// error is logged once at error level; only the toasts named below are
// shown.
//
// A language model (regenerate_language_model_message), each step on the
// thread named:
//   1. main      the message is emptied, its content and provider id
//                ("Message not found" if it was deleted since the click),
//                so the old reply's id never outlives it; the request is
//                built from the
//                messages with a smaller id, the thread's current settings
//                and the conversation's web-search switch at the click;
//   2. runtime   the row's content is cleared (NULL), through the message's
//                write lane, so a write of the stopped reply lands before it;
//   3. runtime   the provider's stream is opened (refused: a toast, success);
//   4. main      items are merged, notified and stored exactly as for a send
//                (content and the new reply's provider id, or none, with the
//                items, content at the end);
//   5. main      the message is Completed, whatever step 4 ended with.
//
// An image model (regenerate_image_model_message): the prompt is the stored
// content of the nearest earlier user message, sent as stored (no
// conversion), n 1, size "1024x1024". Without one: "User message not found"
// and the message keeps its content. Otherwise the message is emptied, its
// row cleared, the image requested and its files written, the reply's
// content and provider id put on the message and stored (a write no stop
// undoes); Completed at the end. No file of the old reply is deleted.
//
// A stop before the row is cleared leaves the old reply in the row (it comes
// back when the conversation is read again); later, the row keeps the last
// write that finished.

// The Regenerate button of an assistant message: regenerates it when its
// thread is in the open conversation, else nothing happens.
void regenerate_message_button_click(std::int64_t thread_id, std::int64_t message_id,
                                     const zuda::Entity<AIChatWindowState>& window_state,
                                     const zuda::Entity<chat_app::AppState>& app_state, zuda::App& app);

void regenerate_message(std::int64_t message_id, const zuda::Entity<xmodels::Thread>& thread,
                        const zuda::Entity<AIChatWindowState>& window_state,
                        const zuda::Entity<chat_app::AppState>& app_state, zuda::App& app);

// The chains regenerate_message registers; nothing runs before the caller's
// update ends, and dropping the task cancels all of it.
zuda::future::Task<xstd::Result<void>> regenerate_language_model_message(std::int64_t message_id,
                                                                         bool is_web_search_enabled,
                                                                         const ai::provider::Provider& provider,
                                                                         const ai::api::Model& model,
                                                                         ReplyTargets targets, zuda::App& app);
zuda::future::Task<xstd::Result<void>> regenerate_image_model_message(std::int64_t message_id,
                                                                      xstd::SharedString model_id,
                                                                      const ai::provider::Provider& provider,
                                                                      ReplyTargets targets, zuda::App& app);

}  // namespace lomira_ai_chat::xai_chat
