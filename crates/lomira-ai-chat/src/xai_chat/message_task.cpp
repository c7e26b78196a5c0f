/*
 * Keeps the running reply tasks, each stored under a key that messages map to and that is paired
 * with a weak handle to its thread. A caller takes a key first, then maps a message to it and
 * stores the task under it, as a regeneration does. Nothing here reacts when a task ends: finished
 * ones stay until the next insert or thread listing sweeps them out.
 */
#include "lomira_ai_chat/xai_chat/message_task.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "zuda/future/waker.h"

namespace lomira_ai_chat::xai_chat {

MessageTaskManager::MessageTaskManager() : task_ids_(std::make_shared<TaskIds>()) {}

MessageTaskId MessageTaskManager::message_task_id() const {
  const std::unique_lock guard(task_ids_->lock);
  // Reserves the key before any task exists, so the task being built can carry it.
  return task_ids_->keys.insert({});
}

void MessageTaskManager::drop_finished() {
  // A finished task yields its output to this poll; nobody reads it.
  auto finished = tasks_.extract_if([](MessageTaskId, MessageTask& stored) {
    return stored.poll_outcome(zuda::future::Waker::noop()).has_value();
  });
  if (finished.empty()) return;
  const auto has_finished = [&](MessageTaskId key) {
    return std::ranges::any_of(finished, [&](const auto& entry) { return entry.first == key; });
  };
  {
    const std::unique_lock guard(task_ids_->lock);
    for (const auto& [finished_key, _] : finished) task_ids_->keys.remove(finished_key);
  }
  // Matches by key, so a message mapped to a key whose task is not stored yet keeps its mapping.
  std::erase_if(message_task_ids_, [&](const auto& entry) { return has_finished(entry.second); });
  std::erase_if(task_threads_, [&](const auto& entry) { return has_finished(entry.first); });
  // The finished tasks are dropped here, after the lock.
}

void MessageTaskManager::insert_task(MessageTaskId key, MessageTask task, zuda::WeakEntity<xmodels::Thread> thread) {
  drop_finished();
  std::optional<MessageTask> replaced;
  {
    const std::unique_lock guard(task_ids_->lock);
    replaced = tasks_.insert(key, std::move(task));
  }
  // One entry per key: a replaced task's thread must not stay listed beside the new one.
  std::erase_if(task_threads_, [&](const auto& entry) { return entry.first == key; });
  task_threads_.emplace_back(key, std::move(thread));
  // `replaced` is dropped here, after the lock.
}

void MessageTaskManager::insert_message_task_id(std::int64_t message_id, MessageTaskId key) {
  message_task_ids_.insert_or_assign(message_id, key);
}

void MessageTaskManager::remove_task(std::int64_t message_id) {
  const auto entry = message_task_ids_.find(message_id);
  if (entry == message_task_ids_.end()) return;
  // Copied out because the erase below invalidates `entry`.
  const MessageTaskId key = entry->second;
  message_task_ids_.erase(entry);

  std::erase_if(task_threads_, [&](const auto& entry) { return entry.first == key; });

  const std::unique_lock guard(task_ids_->lock);
  task_ids_->keys.remove(key);
  // Dropped under the lock: the key is free only once its task is gone.
  tasks_.remove(key);
}

std::vector<zuda::Entity<xmodels::Thread>> MessageTaskManager::threads_being_answered() {
  drop_finished();
  std::vector<zuda::Entity<xmodels::Thread>> threads;
  for (const auto& [key, weak] : task_threads_) {
    auto thread = weak.upgrade();
    // Two tasks answering in one thread list it once; a thread already released is skipped.
    if (thread && std::ranges::find(threads, *thread) == threads.end()) threads.push_back(std::move(*thread));
  }
  return threads;
}

bool MessageTaskManager::has_task(std::int64_t message_id) const {
  const auto entry = message_task_ids_.find(message_id);
  // The mapping can precede its task, so both are checked. A finished task not yet swept still
  // counts.
  return entry != message_task_ids_.end() && tasks_.contains(entry->second);
}

}  // namespace lomira_ai_chat::xai_chat
