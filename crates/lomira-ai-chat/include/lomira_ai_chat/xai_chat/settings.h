#pragma once

// Storing what the chat window's settings controls change: a thread's
// settings, its provider and model, a conversation's provider.
//
//   thread_entity.update(app, ...);                            // the control changes the entity first
//   update_thread(thread_entity.read(app), state.read(app).write_lanes, app).detach_and_log_err(app);
//
// Each call hands its write to the window's write lanes at once, on the main
// thread, and returns a task that ends with the write's outcome (an id
// without a row is no error; the statement then changes nothing):
// - the writes of one thread's row run one after another in the order of the
//   calls, so the row ends with the last value the user chose whatever the
//   pool does; update_thread writes a snapshot of every setting, so the
//   writes of that thread still waiting are dropped, unrun (their tasks end
//   with success: the newer snapshot covers them);
// - a conversation's provider likewise: the last call wins.
// A write that has started always finishes. Dropping a task leaves its
// write in its lane. A failed write ends its task with the database's error;
// nothing is retried and memory keeps the new value.

#include <cstdint>

#include "lomira_ai_chat/chat_db/write_lanes.h"
#include "lomira_ai_chat/xmodels/thread.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/future/task.h"

namespace lomira_ai_chat::xai_chat {

// Writes the eleven settings of `thread` (provider, model, message context
// limit, system prompt, output token limit, temperature, the two penalties,
// top-p, top-k, reasoning effort) to its row. Logs "update_thread, thread=" and
// the record at debug level.
zuda::future::Task<xstd::Result<void>> update_thread(const xmodels::Thread& thread, const chat_db::WriteLanes& write_lanes,
                                                     zuda::App& app);

// Writes only the thread's provider and model.
zuda::future::Task<xstd::Result<void>> update_thread_provider_id_model_id(std::int64_t thread_id,
                                                                          xstd::SharedString provider_id,
                                                                          xstd::SharedString model_id,
                                                                          const chat_db::WriteLanes& write_lanes,
                                                                          zuda::App& app);

// Writes only the conversation's provider. Logs
// "update_conversation_provider_id, conversation_id=<id>" at debug level.
zuda::future::Task<xstd::Result<void>> update_conversation_provider_id(std::int64_t conversation_id,
                                                                       xstd::SharedString provider_id,
                                                                       const chat_db::WriteLanes& write_lanes,
                                                                       zuda::App& app);

}  // namespace lomira_ai_chat::xai_chat
