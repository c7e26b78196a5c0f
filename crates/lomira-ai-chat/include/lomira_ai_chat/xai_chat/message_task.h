#pragma once

// MessageTaskManager: the chat window's registry of running replies, so that
// the user can stop one.
//
// Every reply (a streamed answer, a generated image, a regenerated answer)
// runs as a chain whose last link is a main-thread task waiting for it. The
// registry keeps those waiting tasks alive, each under a MessageTaskId key,
// and maps the id of the assistant message being produced to its key.
// Dropping a task cancels it and everything it awaits, so removing a
// message's entry stops the reply where it is.
//
// Life of one entry:
//   1. reserved     message_task_id() issued a key (a read of the entity);
//   2. registered   insert_task stored the waiting task under it;
//   3. addressable  insert_message_task_id mapped the assistant message id
//                   to the key, once the chain has made its messages: the
//                   message's stop action reaches the task from now on;
//   4. finished     the chain ended; the entry lingers until the next
//                   insert_task or threads_being_answered, which drop every
//                   finished entry (its task, its key, the message ids
//                   mapped to it and its thread);
//   5. removed      remove_task(message id) frees the key and drops the
//                   task, cancelling it if it still ran.
//
// Rules:
// - Keys come from a versioned slot map: a freed key never equals one issued
//   later, so a stale key reaches nothing.
// - One message id maps to one key; mapping it again (a regeneration while
//   the first reply runs) leaves the first task running, out of reach.
// - Each stored task names the thread its reply writes into, held weakly
//   (the reply holds it while it runs): opening the conversation of a
//   thread still being answered shows that very entity rather than a copy
//   read anew, so the reply goes on streaming into view and Stop reaches it.
// - Nothing here notifies or emits: no view reads the registry.
//
// Main thread only, like its entity. The key allocator has a lock of its own
// because keys are issued on a read of the entity; remove_task holds it from
// freeing the key until the task is dropped.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "lomira_ai_chat/xmodels/thread.h"
#include "xstd/error.h"
#include "xstd/slot_map.h"
#include "zuda/entity/entity.h"
#include "zuda/future/task.h"

namespace lomira_ai_chat::xai_chat {

struct MessageTaskId {
  std::uint32_t index = 0;
  std::uint32_t version = 0;

  friend bool operator==(const MessageTaskId&, const MessageTaskId&) = default;
};

// The main-thread task that waits for one reply chain.
using MessageTask = zuda::future::Task<xstd::Result<void>>;

class MessageTaskManager {
 public:
  MessageTaskManager();

  // A new key. Stops the program in the impossible case that 2^32 - 2 keys
  // are in use at once, rather than issue one twice.
  MessageTaskId message_task_id() const;

  // Stores `task`, whose reply writes into `thread`, under `key` (a task
  // already there is dropped, cancelling it), after dropping the entries
  // whose tasks have finished.
  void insert_task(MessageTaskId key, MessageTask task, zuda::WeakEntity<xmodels::Thread> thread);
  // Maps `message_id` to `key`, replacing an earlier mapping of the message.
  void insert_message_task_id(std::int64_t message_id, MessageTaskId key);
  // Stops the reply of `message_id`: removes its mapping, frees its key and
  // drops its task. Nothing happens for a message without an entry.
  void remove_task(std::int64_t message_id);

  // Whether the stop action of `message_id` reaches a task.
  bool has_task(std::int64_t message_id) const;
  // Tasks stored, running or finished and not yet dropped.
  std::size_t task_count() const { return tasks_.size(); }
  // The threads that the replies still running write into, each once;
  // drops the finished entries first.
  std::vector<zuda::Entity<xmodels::Thread>> threads_being_answered();

 private:
  struct TaskIds {
    std::shared_mutex lock;
    xstd::SlotMap<std::monostate, MessageTaskId> keys;  // guarded by lock
  };

  std::shared_ptr<TaskIds> task_ids_;
  xstd::SecondaryMap<MessageTask, MessageTaskId> tasks_;
  std::unordered_map<std::int64_t, MessageTaskId> message_task_ids_;
  // The thread of each stored task, weakly: the registry keeps none alive.
  std::vector<std::pair<MessageTaskId, zuda::WeakEntity<xmodels::Thread>>> task_threads_;

  void drop_finished();
};

}  // namespace lomira_ai_chat::xai_chat
