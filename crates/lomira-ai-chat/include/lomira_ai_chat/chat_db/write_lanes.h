#pragma once

// WriteLanes: stored writes in the order they were made.
//
// Every write has a key: what it writes (a thread's settings, a message, one
// flag of a conversation) and the row's id. Writes of one key run one after
// another on the runtime, in the order they were submitted, so the row ends
// with the last value the user chose; writes of different keys run side by
// side, each on a pooled connection of its own.
//
//   lanes.submit({WriteSubject::Thread, thread.id},
//                [thread] { return write_thread_settings(thread); }, Queued::Drop);
//
// - A write is a callable that makes the Future of one write when its turn
//   comes; it is called on a runtime worker.
// - Queued::Drop says the write makes the earlier writes of its key that
//   have not started yet useless (a newer snapshot of the same columns): they
//   are dropped without running. A write that has started always finishes.
// - A failed write is logged at error level with the place that submitted
//   it; the writes after it still run.
// - A lane lives while it has writes: its task ends when its queue is empty
//   and a later submit starts a new one. Shutting the runtime down drops the
//   writes still queued.
// - every_lane_emptied() completes once no lane of any WriteLanes has a
//   write left: quitting waits for it before the database closes, so a
//   write submitted before the quit still finds the pool open.
// - write() is submit for a caller that waits for its write: the write joins
//   its lane at the call (not when the future is first awaited), and the
//   future yields the write's own outcome (not logged). A write dropped for
//   a newer one (Queued::Drop) yields success: the newer write stores what it
//   would have. One dropped at shutdown yields an error. Dropping the future
//   leaves the write in its lane.
//
// Threads: submit from any thread. A WriteLanes is a handle; copies share
// the lanes.

#include <compare>
#include <cstdint>
#include <functional>
#include <memory>

#include "xlog/location.h"
#include "xruntime/runtime.h"
#include "xstd/error.h"
#include "zuda/future/future.h"

namespace lomira_ai_chat::chat_db {

enum class WriteSubject : std::uint8_t {
  Thread,
  // The rows of a thread's new messages, one send after another; never
  // submitted with Queued::Drop, since each write makes rows of its own.
  ThreadMessages,
  Message,
  ConversationProviderId,
  MessageIsPinned,
  ConversationIsPinned,
  ConversationIsTemporary,
  ConversationIsWebSearchEnabled,
  ConversationName,
};

struct WriteKey {
  WriteSubject subject;
  std::int64_t id;

  friend auto operator<=>(const WriteKey&, const WriteKey&) = default;
};

enum class Queued : std::uint8_t {
  Keep,  // the queued writes of the key run first
  Drop,  // the queued writes of the key are dropped unrun
};

class WriteLanes {
 public:
  using Write = std::move_only_function<zuda::future::Future<xstd::Result<void>>()>;

  explicit WriteLanes(xruntime::Handle runtime);

  void submit(WriteKey key, Write write, Queued queued = Queued::Keep,
              xlog::Location caller = xlog::Location::current()) const;
  zuda::future::Future<xstd::Result<void>> write(WriteKey key, Write write, Queued queued = Queued::Keep,
                                                 xlog::Location caller = xlog::Location::current()) const;

  // See above; complete at once when no lane has writes.
  static zuda::future::Future<void> every_lane_emptied();

 private:
  struct State;
  struct Pending;
  class Running;
  void enqueue(WriteKey key, Pending pending, Queued queued) const;
  // A lane's task: runs the key's writes until its queue is empty. `running`
  // counts it among the lanes with writes until the task is gone.
  static zuda::future::Future<void> drain(std::shared_ptr<State> state, WriteKey key, Running running);

  std::shared_ptr<State> state_;
};

}  // namespace lomira_ai_chat::chat_db
