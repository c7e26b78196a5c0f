#pragma once

// Replies the file remembers as under way.
//
// A reply marks its assistant message when it begins (the message's row
// made, or its regeneration's clearing written) and clears its mark when it
// ends in this run, however it ends: the stream's end, an error, a stop, a
// closed window (ReplyUnderWay in xai_chat). A mark names the run of the
// program that made it, so a mark of an earlier run is a reply that was
// still streaming when the program stopped (a crash, a kill): opening its
// conversation shows it as interrupted. Such a mark stays until the message
// is regenerated or deleted.
//
// The marks live in table "reply_marks" (message_id, run, reply), made by
// a migration (migrate.h). A mark goes with its message (ON DELETE CASCADE).

#include <cstdint>
#include <vector>

#include "xdb/connection.h"
#include "xstd/error.h"
#include "zuda/future/future.h"

namespace lomira_ai_chat::chat_db {

// One reply's mark: its message and its number among this run's replies.
struct ReplyMark {
  std::int64_t message_id = 0;
  std::int64_t reply = 0;

  // A mark for a new reply to message `message_id`, numbered after every
  // mark made before in this run.
  static ReplyMark next(std::int64_t message_id);
};

// Marks `mark`'s reply under way in this run; replaces an earlier mark of
// its message.
zuda::future::Future<xstd::Result<void>> mark_reply(xdb::Queries queries, ReplyMark mark);

// Clears `mark`, and only it: a newer reply to the same message keeps its
// own. A connection of MAIN_DB.
zuda::future::Future<xstd::Result<void>> clear_reply_mark(ReplyMark mark);

// The messages whose replies an earlier run left under way, ascending.
zuda::future::Future<xstd::Result<std::vector<std::int64_t>>> interrupted_replies(xdb::Queries queries);

}  // namespace lomira_ai_chat::chat_db
