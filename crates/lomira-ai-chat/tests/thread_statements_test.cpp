/*
 * Runs the thread and conversation statements against a real MAIN_DB and checks both what the
 * columns hold and what comes back as records. A test makes a Fixture, opens the database with
 * init_main_db(), and then runs its statements as runtime tasks, which take their own connection
 * from MAIN_DB. Stored values are seen as text through column() and kSettingsColumns, while
 * read_threads() gives the records that the application would work with. The expected ids are
 * plain numbers counted from 1, so the tests depend on starting with an empty database and on the
 * order in which rows are inserted.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lomira_ai_chat/chat_db/conversation.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/chat_db/message.h"
#include "lomira_ai_chat/chat_db/store_conversation.h"
#include "lomira_ai_chat/chat_db/thread.h"
#include "lomira_ai_chat/xmodels/conversation.h"
#include "lomira_ai_chat/xmodels/thread.h"
#include "support.h"
#include "xdb/connection.h"

namespace lomira_ai_chat::tests {
namespace {

using ai::api::ReasoningEffort;
using ::testing::ElementsAre;
using chat_db::MAIN_DB;
using xmodels::Thread;
using xmodels::TransientThread;

// The connection is held by the coroutine and given up when it ends. The rows are returned raw,
// because turning them into records needs the zuda::App, which a runtime task does not have here.
Future<std::vector<xdb::Row>> thread_rows(std::int64_t conversation_id) {
  auto connection = ok(co_await MAIN_DB.acquire());
  co_return ok(co_await chat_db::read_thread_rows_by_conversation_id(connection, conversation_id));
}

// The threads of `conversation_id` as records, made on the main thread.
std::vector<Thread> read_threads(Fixture& f, std::int64_t conversation_id) {
  // Two steps on two sides: the query runs as a runtime task and is waited for, then the rows are
  // moved one by one into records inside app.update, since thread_from_row takes the App. A row
  // that cannot be turned into a record stops the test through ok().
  auto rows = f.run(thread_rows(conversation_id));
  return f.app.update([&](zuda::App& app) {
    std::vector<Thread> threads;
    for (auto& row : rows) threads.push_back(ok(xmodels::thread_from_row(std::move(row), app)));
    return threads;
  });
}

// One line of text per thread. quote() turns NULL into the word NULL; without it, a single NULL
// would make the whole `||` chain NULL. The statement ends with ORDER BY, so a test can append "
// LIMIT 2" to it. The system prompt comes fourth here, before the message context limit, which
// differs from the field order used in the cases below.
const std::string kSettingsColumns =
    R"(SELECT quote("provider_id") || ' ' || quote("model_id") || ' ' || quote("reasoning_effort") || ' ' || )"
    R"(quote("system_prompt") || ' ' || quote("message_context_limit") || ' ' || quote("output_token_limit") || ' ' || )"
    R"(quote("temperature") || ' ' || quote("presence_penalty") || ' ' || quote("frequency_penalty") || ' ' || )"
    R"(quote("top_p") || ' ' || quote("top_k") FROM "threads" ORDER BY "id")";

// Writes out-of-range settings and looks at them twice: as column text, to show that the insert
// leaves them alone, and as records, to show that the limits are applied while reading. A
// temperature of 1.5 is thus 1.5 in the table and 1.0 in the Thread.
TEST(ThreadStatements, SettingsAreStoredUnchangedAndReadClampedIntoTheirRanges) {
  Fixture f;
  f.init_main_db();
  struct Case {
    const char* label;
    TransientThread stored;
    TransientThread read;
  };
  // The position of a case matters: stored[1] and stored[6] below are picked by index, and case i
  // belongs to conversation i + 1. Add new cases at the end, or adjust those indexes.
  const std::vector<Case> cases = {
      {"all absent", {}, {}},
      {"temperature above 1", {.temperature = 1.5}, {.temperature = 1.0}},
      {"top_p below 0", {.top_p = -0.2}, {.top_p = 0.0}},
      {"presence penalty in range", {.presence_penalty = -0.5}, {.presence_penalty = -0.5}},
      {"frequency penalty below -1", {.frequency_penalty = -1.4}, {.frequency_penalty = -1.0}},
      {"frequency penalty above 1", {.frequency_penalty = 7.0}, {.frequency_penalty = 1.0}},
      {"every setting",
       {.provider_id = xstd::SharedString("openai"),
        .model_id = xstd::SharedString("o3"),
        .reasoning_effort = ReasoningEffort::Medium,
        .message_context_limit = 8,
        .system_prompt = xstd::SharedString("Be brief."),
        .output_token_limit = 4096,
        .temperature = 0.7,
        .presence_penalty = 0.1,
        .frequency_penalty = 0.2,
        .top_p = 0.9,
        .top_k = 40},
       {.provider_id = xstd::SharedString("openai"),
        .model_id = xstd::SharedString("o3"),
        .reasoning_effort = ReasoningEffort::Medium,
        .message_context_limit = 8,
        .system_prompt = xstd::SharedString("Be brief."),
        .output_token_limit = 4096,
        .temperature = 0.7,
        .presence_penalty = 0.1,
        .frequency_penalty = 0.2,
        .top_p = 0.9,
        .top_k = 40}},
  };
  // The lambda refers to `cases` on the test's stack. That holds because f.run waits for the flow
  // to finish before the test goes on.
  const auto stored = f.run(call_owned([&]() -> Future<std::vector<std::string>> {
    auto connection = ok(co_await MAIN_DB.acquire());
    for (const Case& c : cases) {
      // A conversation for each case keeps the threads apart, so that reading one conversation
      // gives exactly the thread of one case.
      const auto conversation =
          ok(co_await chat_db::create_conversation(connection, std::nullopt, std::nullopt, std::nullopt));
      ok(co_await chat_db::create_thread(connection, conversation, c.stored));
    }
    co_return co_await column(connection, kSettingsColumns);
  }));

  // Eleven NULLs, one for each column that kSettingsColumns selects: an absent setting is stored
  // as NULL and not as a default.
  EXPECT_EQ(stored[0], "NULL NULL NULL NULL NULL NULL NULL NULL NULL NULL NULL");
  EXPECT_EQ(stored[1], "NULL NULL NULL NULL NULL NULL 1.5 NULL NULL NULL NULL");  // stored as given
  // Medium is stored as the text 'TWO'. The numbers 8 and 4096 follow the prompt because of the
  // column order of the query.
  EXPECT_EQ(stored[6], "'openai' 'o3' 'TWO' 'Be brief.' 8 4096 0.7 0.1 0.2 0.9 40");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Conversation ids start at 1 in the new database, so case 0 is conversation 1 and case 6 is
    // conversation 7.
    const auto threads = read_threads(f, static_cast<std::int64_t>(i + 1));
    ASSERT_EQ(threads.size(), 1u) << cases[i].label;
    // Clamping moves a value to the nearest end of its range: -1.4 becomes -1.0, 7.0 becomes 1.0,
    // and a top_p of -0.2 becomes 0.0, as its range starts at zero. The penalty of -0.5 lies
    // inside its range and comes back as it was.
    EXPECT_EQ(threads[0].settings, cases[i].read) << cases[i].label;
    EXPECT_EQ(threads[0].conversation_id, static_cast<std::int64_t>(i + 1));
  }
}

// Reading accepts the stored words by exact match. A text that differs in case or has a space in
// front gives no effort at all, and the thread itself is still read.
TEST(ThreadStatements, ReasoningEffortIsReadOnlyInItsExactStoredForm) {
  Fixture f;
  f.init_main_db();
  f.run(call_owned([]() -> Future<void> {
    auto connection = ok(co_await MAIN_DB.acquire());
    const auto conversation =
        ok(co_await chat_db::create_conversation(connection, std::nullopt, std::nullopt, std::nullopt));
    const TransientThread blank;
    for (const char* text : {"ONE", "TWO", "THREE", "two", " TWO", ""}) {
      // The typed insert can only write a valid effort, so the thread is created blank and the raw
      // text is put into the column afterwards with an UPDATE.
      const auto id = ok(co_await chat_db::create_thread(connection, conversation, blank));
      ok(co_await connection.execute(
          xdb::Statement(R"(UPDATE "threads" SET "reasoning_effort" = ? WHERE "id" = ?)").bind(text).bind(id)));
    }
  }));
  std::vector<std::optional<ReasoningEffort>> efforts;
  for (const auto& thread : read_threads(f, 1)) efforts.push_back(thread.settings.reasoning_effort);
  // The results follow the order of insertion: ONE, TWO and THREE are Low, Medium and High. The
  // other three texts become nullopt; had they been errors, ok() in read_threads would have
  // stopped the test.
  EXPECT_THAT(efforts, ElementsAre(ReasoningEffort::Low, ReasoningEffort::Medium, ReasoningEffort::High, std::nullopt,
                                   std::nullopt, std::nullopt));
}

TEST(ThreadStatements, UpdatesCountsDeletesAndTheTenOldestThreads) {
  Fixture f;
  f.init_main_db();
  const auto before = f.run(call_owned([]() -> Future<std::int64_t> {
    auto connection = ok(co_await MAIN_DB.acquire());
    const auto conversation =
        ok(co_await chat_db::create_conversation(connection, std::nullopt, std::nullopt, std::nullopt));
    // Eleven threads are one more than a read returns. top_k carries the loop number, so the
    // thread with id 5 has top_k 4 and can be recognised after reading. create_thread itself sets
    // no limit on the number of threads.
    for (int i = 0; i < 11; ++i) {
      const TransientThread thread{.top_k = i};
      ok(co_await chat_db::create_thread(connection, conversation, thread));
    }
    co_return ok(co_await chat_db::count_threads_by_conversation_id(connection, conversation));
  }));
  EXPECT_EQ(before, 11);
  auto threads = read_threads(f, 1);
  // The count above sees 11 threads but the read stops at ten. Ids 1 to 10 come back in order, so
  // it is the newest thread, id 11, that is left out.
  ASSERT_EQ(threads.size(), 10u);
  for (std::size_t i = 0; i < threads.size(); ++i) {
    EXPECT_EQ(threads[i].id, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(threads[i].settings.top_k, static_cast<std::int64_t>(i));
  }
  // Pins the debug text of a record, with absent settings as None and a present one as Some(1).
  // The message list is matched loosely by `.*`, as its inner text is not what is tested.
  EXPECT_THAT(fmt::format("{:?}", threads[1]),
              ::testing::MatchesRegex(R"(Thread \{ id: 2, conversation_id: 1, message_vec_entity: VecEntity \{ .* \}, )"
                                      R"(provider_id: None, model_id: None, reasoning_effort: None, )"
                                      R"(message_context_limit: None, system_prompt: None, output_token_limit: None, )"
                                      R"(temperature: None, presence_penalty: None, frequency_penalty: None, )"
                                      R"(top_p: None, top_k: Some\(1\) \})"));

  // The whole record is written; a cleared setting becomes NULL.
  Thread edited = threads[0];
  edited.settings.system_prompt = xstd::SharedString("Answer in French.");
  edited.settings.reasoning_effort = ReasoningEffort::High;
  // Thread 1 was created with top_k 0, so the NULL expected below shows that the update really
  // clears the column.
  edited.settings.top_k = std::nullopt;
  edited.settings.temperature = 0.3;
  const auto stored = f.run(call_owned([&]() -> Future<std::vector<std::string>> {
    auto connection = ok(co_await MAIN_DB.acquire());
    ok(co_await chat_db::update_thread(connection, edited));
    // Changes two columns of thread 2 and leaves the others: its top_k of 1 is still there in the
    // expected text.
    ok(co_await chat_db::update_thread_provider_id_model_id(connection, 2, "anthropic", "claude"));
    // No thread has id 99. ok() around this call and around the delete of 99 shows that matching
    // no row counts as success.
    ok(co_await chat_db::update_thread_provider_id_model_id(connection, 99, "anthropic", "claude"));
    // Gives thread 3 a message, so that the message count after the delete can show whether the
    // thread took its messages with it.
    ok(co_await chat_db::create_message(connection, 3, ai::api::Role::User, std::nullopt));
    ok(co_await chat_db::delete_thread(connection, 3));
    ok(co_await chat_db::delete_thread(connection, 99));
    auto settings = co_await column(connection, kSettingsColumns + " LIMIT 2");
    auto counts = co_await column(
        connection, R"(SELECT (SELECT count(*) FROM "threads") || ' ' || (SELECT count(*) FROM "messages"))");
    settings.push_back(counts[0]);
    co_return settings;
  }));
  // The last entry holds the two counts: 11 threads less the deleted one make 10, and the message
  // of thread 3 is gone, which leaves 0.
  EXPECT_THAT(stored, ElementsAre("NULL NULL 'THREE' 'Answer in French.' NULL NULL 0.3 NULL NULL NULL NULL",
                                  "'anthropic' 'claude' NULL NULL NULL NULL NULL NULL NULL NULL 1", "10 0"));
}

TEST(StoreConversation, StoresAtMostThreeIdenticalThreadsOrNothing) {
  Fixture f;
  f.init_main_db();
  const TransientThread chosen{
      .provider_id = xstd::SharedString("openai"), .model_id = xstd::SharedString("gpt"), .temperature = 0.5};
  // Five threads are asked for and three are made. The result carries the new ids, so the caller
  // need not read them back.
  const auto five = ok(f.run(chat_db::store_conversation_and_threads(chosen, 5, false, true)));
  EXPECT_EQ(five.conversation_id, 1);
  EXPECT_THAT(five.thread_ids, ElementsAre(1, 2, 3));
  // A count of zero or below still creates the conversation, just without threads; these two calls
  // make the rows 2 and 3 checked at the end.
  const auto none = ok(f.run(chat_db::store_conversation_and_threads(chosen, 0, true, false)));
  EXPECT_TRUE(none.thread_ids.empty());
  const auto negative = ok(f.run(chat_db::store_conversation_and_threads(chosen, -1, false, false)));
  EXPECT_TRUE(negative.thread_ids.empty());

  // A thread insert that fails takes the conversation row with it.
  const auto refused = f.run(call_owned([&]() -> Future<std::vector<std::string>> {
    {
      auto connection = ok(co_await MAIN_DB.acquire());
      // The trigger lets the first thread of a conversation in, as the count is then 0, and aborts
      // the second, when it is 1. The failure therefore comes midway, after a conversation and one
      // thread have been inserted, which is what makes the rollback visible.
      ok(co_await connection.execute(xdb::Statement(
          R"(CREATE TRIGGER "refuse" BEFORE INSERT ON "threads" WHEN (SELECT count(*) FROM "threads" WHERE )"
          R"("conversation_id" = NEW."conversation_id") = 1 BEGIN SELECT RAISE(ABORT, 'refused'); END)")));
    }
    auto failed = co_await chat_db::store_conversation_and_threads(chosen, 2, false, false);
    EXPECT_FALSE(failed.has_value());
    if (!failed) {
      EXPECT_THAT(failed.error().report(), ::testing::HasSubstr("refused"));
    }
    auto connection = ok(co_await MAIN_DB.acquire());
    co_return co_await column(connection,
                              R"(SELECT "id" || ' ' || quote("provider_id") || ' ' || quote("is_temporary") || ' ' || )"
                              R"(quote("is_web_search_enabled") || ' ' || (SELECT count(*) FROM "threads" )"
                              R"(WHERE "conversation_id" = "conversations"."id") FROM "conversations" ORDER BY "id")");
  }));
  // There is no fourth row, so the refused call left nothing behind. In the rows, a true flag is
  // stored as 1 and a false one as NULL: the first call passed false and true, which gives "NULL
  // 1", followed by its 3 threads.
  EXPECT_THAT(refused, ElementsAre("1 'openai' NULL 1 3", "2 'openai' 1 NULL 0", "3 'openai' NULL NULL 0"));

  auto threads = read_threads(f, 1);
  ASSERT_EQ(threads.size(), 3u);
  for (const auto& thread : threads) EXPECT_EQ(thread.settings, chosen);
}

TEST(StoreConversation, TwoRacingInsertsForTheLastPlaceLeaveThreeThreads) {
  Fixture f;
  f.init_main_db();
  // Conversation 1 starts with two threads, so there is one place left below the limit of three.
  ok(f.run(chat_db::store_conversation_and_threads({}, 2, false, false)));
  auto insert = []() -> Future<xstd::Result<std::int64_t>> {
    auto connection = ok(co_await MAIN_DB.acquire());
    const TransientThread blank;
    co_return co_await chat_db::create_thread_below_limit(connection, 1, blank);
  };
  // Both tasks are spawned before either is waited for, so that they can overlap. Waiting for the
  // first before starting the second would take the race out of the test.
  auto first = f.spawn(insert());
  auto second = f.spawn(insert());
  const auto a = f.finish(std::move(first));
  const auto b = f.finish(std::move(second));
  // Exactly one insert may succeed, but which one is left open. `refused` then picks the loser,
  // whose error must be the limit message and not, for example, a database error.
  EXPECT_NE(a.has_value(), b.has_value());
  const auto& refused = a ? b : a;
  if (!refused) {
    EXPECT_EQ(refused.error().message(), chat_db::kThreadLimitReached);
  }
  EXPECT_EQ(f.run(call_owned([]() -> Future<std::int64_t> {
    auto connection = ok(co_await MAIN_DB.acquire());
    co_return ok(co_await chat_db::count_threads_by_conversation_id(connection, 1));
  })),
            3);
}

}  // namespace
}  // namespace lomira_ai_chat::tests
