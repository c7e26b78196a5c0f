/*
 * Checks that changed thread settings and a newly chosen model reach the right database columns
 * and leave the others alone. Each test stores a conversation of one thread directly through the
 * database functions, makes its writes as tasks inside an app update, and finishes those tasks
 * outside it. The row is then read back as one joined string, so a single comparison covers every
 * column at once. All writes of a test go through the window's write lanes, and the first test
 * relies on them to run in the order they were made.
 */
#include "lomira_ai_chat/xai_chat/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lifecycle_support.h"

namespace lomira_ai_chat::tests {
namespace {

using ::testing::ElementsAre;
using xmodels::Thread;

// The statement ends at "id = ", so callers append the thread id. In SQL, joining NULL with ||
// makes the whole result NULL, so each column that may be unset is wrapped in coalesce and reads
// as the word NULL.
const std::string kSettingsRow =
    "SELECT coalesce(provider_id, 'NULL') || ' ' || coalesce(model_id, 'NULL') || ' ' || "
    "coalesce(reasoning_effort, 'NULL') || ' ' || coalesce(message_context_limit, 'NULL') || ' ' || "
    "coalesce(system_prompt, 'NULL') || ' ' || coalesce(output_token_limit, 'NULL') || ' ' || "
    "coalesce(temperature, 'NULL') || ' ' || coalesce(presence_penalty, 'NULL') || ' ' || "
    "coalesce(frequency_penalty, 'NULL') || ' ' || coalesce(top_p, 'NULL') || ' ' || coalesce(top_k, 'NULL') || "
    "' ' || updated_at FROM threads WHERE id = ";

// The record of shown thread `thread_id`, changed by `edit`, as a control
// leaves it in its entity.
Thread edited(Replies& t, std::int64_t thread_id, const std::function<void(Thread&)>& edit) {
  // The record is copied out of the window and `edit` changes only the copy, so the open thread
  // keeps its old settings. The thread must belong to the opened conversation, as the lookup's
  // pointer is dereferenced unchecked.
  return t.f.update([&](zuda::App& app) {
    Thread record = *t.state.read(app).thread(thread_id, app);
    edit(record);
    return record;
  });
}

// A conversation of one thread with `settings`.
Future<ListedConversation> store_one_thread(std::optional<xstd::SharedString> provider_id,
                                            xmodels::TransientThread settings) {
  auto connection = ok(co_await chat_db::MAIN_DB.acquire());
  ListedConversation made;
  // Web search is stored as on, which the model-choice test later reads back as 1.
  made.id = ok(co_await chat_db::create_conversation(connection, std::move(provider_id), std::nullopt, true));
  made.threads.push_back(ok(co_await chat_db::create_thread(connection, made.id, settings)));
  co_return made;
}

// Calling front() on an empty vector is undefined, so a query without rows gives an empty string
// instead.
std::string first_of(std::vector<std::string> rows) { return rows.empty() ? "" : rows.front(); }

chat_db::WriteLanes lanes_of(Replies& t) {
  return t.f.update([&](zuda::App& app) { return t.state.read(app).write_lanes; });
}

using StoringSettings = Replies;

TEST_F(StoringSettings, AThreadsSnapshotWritesEverySettingAndTheLastOneStays) {
  const xmodels::TransientThread chosen{.provider_id = xstd::SharedString("openai"),
                                        .model_id = xstd::SharedString("gpt-4o"),
                                        .message_context_limit = 4,
                                        .system_prompt = xstd::SharedString("Be brief."),
                                        .top_k = 7};
  const auto stored_ids = run(f, store_one_thread(std::nullopt, chosen));
  list_previews(*this);
  open_listed(*this, stored_ids.id);
  const std::int64_t id = stored_ids.threads[0];
  // Read before any write, because the expected row below ends with this same value: saving
  // settings must not move the thread's time.
  const std::string created_at =
      first_of(run(f, stored(fmt::format("SELECT '' || updated_at FROM threads WHERE id = {}", id))));
  const auto lanes = lanes_of(*this);

  // One control's change rewrites the other columns from the record.
  const Thread changed = edited(*this, id, [](Thread& thread) {
    // The prompt and the context limit were stored as "Be brief." and 4, so resetting them shows
    // that an unset setting is written as NULL rather than skipped. top_k is not touched and must
    // come back as 7.
    thread.settings.system_prompt.reset();
    thread.settings.message_context_limit.reset();
    thread.settings.reasoning_effort = ai::api::ReasoningEffort::High;
    thread.settings.temperature = 0.25;
    thread.settings.presence_penalty = -0.5;
    thread.settings.frequency_penalty = 0.5;
    thread.settings.top_p = 0.75;
    thread.settings.output_token_limit = 256;
  });
  ok(finish(f, f.update([&](zuda::App& app) { return xai_chat::update_thread(changed, lanes, app); })));
  // The values follow the column order of kSettingsRow: the High effort reads as THREE, then come
  // the two cleared settings as NULL, and 256 is the output limit.
  EXPECT_THAT(run(f, stored(kSettingsRow + std::to_string(id))),
              ElementsAre("openai gpt-4o THREE NULL NULL 256 0.25 -0.5 0.5 0.75 7 " + created_at));

  // Twenty quick snapshots of a slider: the writes run in the order made
  // (each one seen by the trigger) and the row ends with the last.
  run(f, execute({"CREATE TABLE seen (temperature REAL)",
                  "CREATE TRIGGER see_threads AFTER UPDATE ON threads BEGIN INSERT INTO seen VALUES "
                  "(NEW.temperature); END"}));
  // The tasks are collected first and finished only after the update, so all twenty writes are
  // made before the test waits for one.
  std::vector<zuda::future::Task<xstd::Result<void>>> writes;
  f.update([&](zuda::App& app) {
    for (int step = 1; step <= 20; ++step) {
      Thread snapshot = changed;
      // Runs from 1/20 = 0.05 to 20/20 = 1.0, rising with each step, so a temperature tells which
      // snapshot wrote it.
      snapshot.settings.temperature = step / 20.0;
      writes.push_back(xai_chat::update_thread(snapshot, lanes, app));
    }
  });
  for (auto& write : writes) ok(finish(f, std::move(write)));
  const auto seen = run(f, stored("SELECT '' || temperature FROM seen ORDER BY rowid"));
  // Stops the test here when the trigger saw nothing, since back() needs at least one element.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), "1.0");
  // Strictly rising values rule out a late or repeated write. The number of rows is left open, so
  // a snapshot may be passed over as long as the last one arrives.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LT(std::stod(seen[i - 1]), std::stod(seen[i]));
  EXPECT_THAT(run(f, stored(fmt::format("SELECT '' || temperature FROM threads WHERE id = {}", id))),
              ElementsAre("1.0"));
}

TEST_F(StoringSettings, AModelChoiceWritesOnlyTheThreadsModelAndTheConversationsProvider) {
  // The prompt and the temperature are set so that a write of more than the model's two columns
  // could show up as a lost value.
  const auto stored_ids = run(f, store_one_thread(xstd::SharedString("openai"),
                                                  xmodels::TransientThread{.provider_id = xstd::SharedString("openai"),
                                                                           .model_id = xstd::SharedString("gpt-4o"),
                                                                           .system_prompt = xstd::SharedString("Kept"),
                                                                           .temperature = 0.5}));
  const std::int64_t id = stored_ids.threads[0];
  const std::string updated_at =
      first_of(run(f, stored(fmt::format("SELECT '' || updated_at FROM threads WHERE id = {}", id))));
  const auto lanes = lanes_of(*this);
  std::vector<zuda::future::Task<xstd::Result<void>>> writes;
  f.update([&](zuda::App& app) {
    writes.push_back(xai_chat::update_thread_provider_id_model_id(id, xstd::SharedString("lmstudio"),
                                                                  xstd::SharedString("local-model"), lanes, app));
    writes.push_back(
        xai_chat::update_conversation_provider_id(stored_ids.id, xstd::SharedString("lmstudio"), lanes, app));
    // Rows that are gone are no error.
    writes.push_back(xai_chat::update_thread_provider_id_model_id(999, xstd::SharedString("x"),
                                                                  xstd::SharedString("y"), lanes, app));
    // Only one conversation and one thread are stored, so id 999 matches no row; both of these
    // tasks must still finish without an error.
    writes.push_back(xai_chat::update_conversation_provider_id(999, xstd::SharedString("x"), lanes, app));
  });
  for (auto& write : writes) ok(finish(f, std::move(write)));
  // Only the first two values differ from what was stored; "Kept", 0.5 and the time are as before.
  EXPECT_THAT(run(f, stored(kSettingsRow + std::to_string(id))),
              ElementsAre("lmstudio local-model NULL NULL Kept NULL 0.5 NULL NULL NULL NULL " + updated_at));
  // The conversation's provider has changed, while its search flag and its missing name are as
  // store_one_thread left them.
  EXPECT_THAT(run(f, stored(fmt::format("SELECT provider_id || ' ' || is_web_search_enabled || ' ' || "
                                        "coalesce(name, 'NULL') FROM conversations WHERE id = {}",
                                        stored_ids.id))),
              ElementsAre("lmstudio 1 NULL"));
}

}  // namespace
}  // namespace lomira_ai_chat::tests
