/*
 * Keeps a mark in the database for a reply under way, so that a later run can tell which replies
 * were cut off. mark_reply() sets it and clear_reply_mark() removes it; a mark left by another run
 * is what interrupted_replies() reports.
 */
#include "lomira_ai_chat/chat_db/reply_marks.h"

#include <atomic>
#include <random>
#include <utility>

#include "chat_db/values.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "xstd/co_try.h"

namespace lomira_ai_chat::chat_db {

using detail::run_update;
using xdb::Statement;
using zuda::future::Future;

namespace {

// This run of the program, told from every other by chance: 64 random bits.
std::int64_t this_run() {
  static const std::int64_t run = [] {
    std::random_device entropy;
    const auto high = static_cast<std::uint64_t>(entropy()) << 32;
    // The first draw fills the upper 32 bits, the second the lower: 1 and 2 give
    // 0x0000000100000002. The result may be negative, which does no harm as it is only compared
    // for equality.
    return static_cast<std::int64_t>(high | entropy());
  }();
  return run;
}

}  // namespace

ReplyMark ReplyMark::next(std::int64_t message_id) {
  static std::atomic<std::int64_t> replies{0};
  // Counts from 1 again in each run, so a reply number means something only together with the run.
  return ReplyMark{.message_id = message_id, .reply = replies.fetch_add(1, std::memory_order_relaxed) + 1};
}

Future<xstd::Result<void>> mark_reply(xdb::Queries queries, ReplyMark mark) {
  co_return co_await run_update(
      queries,
      Statement(R"(INSERT OR REPLACE INTO "reply_marks" ("message_id", "run", "reply") VALUES (?, ?, ?))")
          .bind(mark.message_id)
          .bind(this_run())
          .bind(mark.reply));
}

Future<xstd::Result<void>> clear_reply_mark(ReplyMark mark) {
  auto connection = co_await MAIN_DB.acquire();
  XCO_TRY(connection);
  // All three must match: if reply 2 has replaced the mark of reply 1 on a message, a late clear
  // for reply 1 deletes nothing.
  co_return co_await run_update(
      *connection,
      Statement(R"(DELETE FROM "reply_marks" WHERE "message_id" = ? AND "run" = ? AND "reply" = ?)")
          .bind(mark.message_id)
          .bind(this_run())
          .bind(mark.reply));
}

Future<xstd::Result<std::vector<std::int64_t>>> interrupted_replies(xdb::Queries queries) {
  // The order is needed: read_rows() does a binary search in these ids.
  auto rows = co_await queries.fetch_all(
      Statement(R"(SELECT "message_id" FROM "reply_marks" WHERE "run" <> ? ORDER BY "message_id")").bind(this_run()));
  XCO_TRY(rows);
  std::vector<std::int64_t> ids;
  ids.reserve(rows->size());
  for (const xdb::Row& row : *rows) {
    auto id = row.get<std::int64_t>("message_id");
    XCO_TRY(id);
    ids.push_back(*id);
  }
  co_return ids;
}

}  // namespace lomira_ai_chat::chat_db
