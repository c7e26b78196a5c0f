/*
 * Holds the schema of the chat database as a numbered list of steps and hands it to xdb::migrate
 * with the connection to run on. The steps build on each other: a table is created before the
 * steps that add columns to it, index it or fill it. The tables hang together by foreign keys,
 * from conversations through threads and messages to reply marks, so that deleting a parent row is
 * declared to delete what belongs to it.
 */
#include "lomira_ai_chat/chat_db/migrate.h"

#include <string>
#include <utility>

#include "seed.h"
#include "xdb/migrate.h"

namespace lomira_ai_chat::chat_db {

// Numbers run from 0 to 22 without a gap, in the order of the list. A further step goes at the
// end, where it can count on everything above it.
std::vector<xdb::Migration> migrations() {
  using xdb::migration;
  std::vector<xdb::Migration> list;
  // An integer primary key is SQLite's rowid itself. AUTOINCREMENT also keeps the id of a deleted
  // row from being given out again, so an old id held somewhere cannot come to mean a new row.
  list.push_back(migration(0, "Create conversations table",
                           R"(CREATE TABLE IF NOT EXISTS "conversations" ( "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT, "name" varchar, "provider_id" varchar, "updated_at" datetime_text DEFAULT CURRENT_TIMESTAMP, "created_at" datetime_text DEFAULT CURRENT_TIMESTAMP ))"));
  list.push_back(migration(1, "Create threads table",
                           R"(CREATE TABLE IF NOT EXISTS "threads" ( "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT, "conversation_id" integer NOT NULL, "provider_id" varchar, "model_id" varchar, "updated_at" datetime_text DEFAULT CURRENT_TIMESTAMP, "created_at" datetime_text DEFAULT CURRENT_TIMESTAMP, FOREIGN KEY ("conversation_id") REFERENCES "conversations" ("id") ON DELETE CASCADE ON UPDATE CASCADE ))"));
  list.push_back(migration(2, "Create messages table",
                           R"(CREATE TABLE IF NOT EXISTS "messages" ( "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT, "thread_id" integer NOT NULL, "role" varchar NOT NULL, "content" varchar, "updated_at" datetime_text DEFAULT CURRENT_TIMESTAMP, "created_at" datetime_text DEFAULT CURRENT_TIMESTAMP, FOREIGN KEY ("thread_id") REFERENCES "threads" ("id") ON DELETE CASCADE ON UPDATE CASCADE ))"));
  // ADD COLUMN has no IF NOT EXISTS in SQLite and fails if the column is there, so a step like
  // this one can succeed only once per file. Without a default, rows already stored read NULL, and
  // code reading the column has to accept that.
  list.push_back(migration(3, "Create thread message context limit column",
                           R"(ALTER TABLE "threads" ADD COLUMN "message_context_limit" integer)"));
  list.push_back(migration(4, "Create thread output token limit column",
                           R"(ALTER TABLE "threads" ADD COLUMN "output_token_limit" integer)"));
  list.push_back(migration(5, "Create thread temperature column",
                           R"(ALTER TABLE "threads" ADD COLUMN "temperature" double)"));
  list.push_back(migration(6, "Create thread presence penalty column",
                           R"(ALTER TABLE "threads" ADD COLUMN "presence_penalty" double)"));
  list.push_back(migration(7, "Create thread frequency penalty column",
                           R"(ALTER TABLE "threads" ADD COLUMN "frequency_penalty" double)"));
  list.push_back(migration(8, "Create thread top p column", R"(ALTER TABLE "threads" ADD COLUMN "top_p" double)"));
  list.push_back(migration(9, "Create thread top k column", R"(ALTER TABLE "threads" ADD COLUMN "top_k" integer)"));
  // SQLite does not index the child side of a foreign key by itself. Without this index, finding a
  // conversation's threads, also for the cascade of a delete, would scan the whole table.
  list.push_back(migration(10, "Create thread conversation id index",
                           R"(CREATE INDEX "threads_conversation_id_idx" ON "threads" ("conversation_id"))"));
  // Entries with equal "thread_id" are kept in rowid order, and "id" is the rowid.
  // read_message_rows_of_thread() relies on this to get the newest messages without a sort.
  list.push_back(migration(11, "Create message thread id index",
                           R"(CREATE INDEX "messages_thread_id_idx" ON "messages" ("thread_id"))"));
  list.push_back(migration(12, "Create prompts table",
                           R"(CREATE TABLE IF NOT EXISTS "prompts" ( "id" integer NOT NULL PRIMARY KEY AUTOINCREMENT, "name" varchar, "content" varchar, "updated_at" datetime_text DEFAULT CURRENT_TIMESTAMP, "created_at" datetime_text DEFAULT CURRENT_TIMESTAMP ))"));
  // Has to follow step 12, which makes the table it fills. The text is a view of generated data,
  // copied here into a string for the migration.
  list.push_back(migration(13, "Insert prompts", std::string(detail::kInsertPrompts)));
  list.push_back(migration(14, "Create thread system prompt",
                           R"(ALTER TABLE "threads" ADD COLUMN "system_prompt" varchar)"));
  list.push_back(migration(15, "Create thread reasoning effort",
                           R"(ALTER TABLE "threads" ADD COLUMN "reasoning_effort" varchar)"));
  // NULL in conversations stored before this step, so a test for "not pinned" has to cover NULL as
  // well as false.
  list.push_back(migration(16, "Create conversation is pinned",
                           R"(ALTER TABLE "conversations" ADD COLUMN "is_pinned" boolean)"));
  list.push_back(migration(17, "Create message is pinned",
                           R"(ALTER TABLE "messages" ADD COLUMN "is_pinned" boolean)"));
  list.push_back(migration(18, "Create conversation is temporary",
                           R"(ALTER TABLE "conversations" ADD COLUMN "is_temporary" boolean)"));
  // Indexes the column that step 18 adds, so the two cannot change places.
  list.push_back(migration(19, "Create conversation is temporary index",
                           R"(CREATE INDEX "conversations_is_temporary_idx" ON "conversations" ("is_temporary"))"));
  list.push_back(migration(20, "Create conversation is web search enabled",
                           R"(ALTER TABLE "conversations" ADD COLUMN "is_web_search_enabled" boolean)"));
  list.push_back(migration(21, "Create message provider message id",
                           R"(ALTER TABLE "messages" ADD COLUMN "provider_message_id" boolean)"));
  // IF NOT EXISTS: earlier builds made the table at every opening, outside
  // the list, so files they opened have it already.
  list.push_back(migration(22, "Create reply marks table",
                           R"(CREATE TABLE IF NOT EXISTS "reply_marks" ( "message_id" integer NOT NULL PRIMARY KEY, "run" integer NOT NULL, "reply" integer NOT NULL, FOREIGN KEY ("message_id") REFERENCES "messages" ("id") ON DELETE CASCADE ))"));
  return list;
}

// Not a coroutine: the list is built during the call, and the future returned is that of
// xdb::migrate, which takes over the connection.
zuda::future::Future<xstd::Result<void>> migrate(xdb::Connection connection) {
  return xdb::migrate(migrations(), std::move(connection));
}

}  // namespace lomira_ai_chat::chat_db
