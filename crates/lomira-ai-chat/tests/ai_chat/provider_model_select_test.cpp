/*
 * Checks what choosing a provider and model changes, in the window's entities and in the database.
 * For a listed conversation, each test stores one with a single thread, opens it, makes the choice
 * and then serves the program until the expected rows can be read back. The choice reaches the
 * sidebar's preview, the open conversation and the thread named by its id, and leaves the thread's
 * reasoning effort as it was. For a new conversation the choice goes to the transient thread
 * alone, and no row is written.
 */
#include "lomira_ai_chat/ai_chat/conversation_input_section/provider_model_select.h"
#include "lomira_ai_chat/ai_chat/new_conversation_input_section/actions_section/xprovider_model_select.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../xai_chat/lifecycle_support.h"

namespace lomira_ai_chat::tests {
namespace {

using ai::api::ReasoningEffort;
using ai_chat::conversation_input_section::choose_provider_model;
using Choosing = Replies;

// A listed conversation of OpenAI's "gpt-4o" with one thread of medium
// reasoning, open in the window.
Future<ListedConversation> store_open_ai_conversation() {
  auto connection = ok(co_await chat_db::MAIN_DB.acquire());
  ListedConversation stored;
  stored.id = ok(co_await chat_db::create_conversation(connection, xstd::SharedString("open-ai"), std::nullopt, true));
  stored.threads.push_back(ok(co_await chat_db::create_thread(
      connection, stored.id,
      xmodels::TransientThread{.provider_id = xstd::SharedString("open-ai"),
                               .model_id = xstd::SharedString("gpt-4o"),
                               .reasoning_effort = ReasoningEffort::Medium})));
  co_return stored;
}

// The previews are listed before the conversation is opened; the first test dereferences this
// conversation's preview, so the list has to hold it.
ListedConversation open_ai_conversation(Replies& t) {
  const ListedConversation stored = run(t.f, store_open_ai_conversation());
  list_previews(t);
  open_listed(t, stored.id);
  return stored;
}

void choose(Replies& t, std::string_view provider_id, std::string_view model_id, std::int64_t thread_id) {
  t.f.update([&](zuda::App& app) {
    choose_provider_model(xstd::SharedString(provider_id), xstd::SharedString(model_id), thread_id, t.state, app);
  });
}

// The thread's "provider model reasoning" and the conversation's provider
// as stored.
Future<bool> rows_read(std::int64_t thread, std::int64_t conversation, std::string thread_row, std::string provider) {
  // In SQL, joining NULL to text gives NULL, so coalesce keeps the provider and model readable for
  // a thread without a reasoning effort. A full row reads "open-ai gpt-4o TWO", where TWO is the
  // stored form of Medium.
  std::string threads_sql = fmt::format(
      "SELECT provider_id || ' ' || model_id || ' ' || coalesce(reasoning_effort, 'NULL') FROM threads WHERE id = {}",
      thread);
  std::vector<std::string> threads_expected{std::move(thread_row)};
  const bool threads = co_await stored_equals(std::move(threads_sql), std::move(threads_expected));
  std::string conversations_sql = fmt::format("SELECT provider_id FROM conversations WHERE id = {}", conversation);
  std::vector<std::string> conversations_expected{std::move(provider)};
  const bool conversations = co_await stored_equals(std::move(conversations_sql), std::move(conversations_expected));
  co_return threads && conversations;
}

// The condition owns copies of the ids and texts and passes fresh copies to rows_read at each
// call, so it can be asked again until the rows match.
ChatApp::StoredCondition rows_are(const ListedConversation& stored, std::string thread_row, std::string provider) {
  return [thread = stored.threads[0], conversation = stored.id, thread_row, provider] {
    return rows_read(thread, conversation, thread_row, provider);
  };
}

TEST_F(Choosing, TheSidebarConversationAndThreadTakeTheModelInMemoryAndStoredWithTheReasoningKept) {
  const ListedConversation stored = open_ai_conversation(*this);
  // The predicate accepts whatever thread comes first, which is enough because the stored
  // conversation has only one.
  const auto thread_entity = f.update([&](zuda::App& app) {
    return *state.read(app).conversation_entity.read(app).thread_vec_entity.entity(
        app, [](const auto&) { return true; });
  });
  // Both observers start after the opening and before the choice, so they record only what the
  // choice causes.
  Notifications thread_notified(f, thread_entity);
  ListLog previews_log(f, f.update([&](zuda::App& app) { return state.read(app).conversation_preview_vec_entity; }));

  choose(*this, "anthropic", "claude-haiku", stored.threads[0]);

  f.update([&](zuda::App& app) {
    const auto& window = state.read(app);
    const auto* preview = window.conversation_preview_vec_entity.entity_object(
        app, [&](const auto& entry) { return entry.id == stored.id; });
    EXPECT_EQ(preview->provider_id, xstd::SharedString("anthropic"));
    EXPECT_EQ(window.conversation_entity.read(app).provider_id, xstd::SharedString("anthropic"));
    const xmodels::Thread* thread = window.thread(stored.threads[0], app);
    EXPECT_EQ(thread->settings.provider_id, xstd::SharedString("anthropic"));
    EXPECT_EQ(thread->settings.model_id, xstd::SharedString("claude-haiku"));
    EXPECT_EQ(thread->settings.reasoning_effort, ReasoningEffort::Medium);
  });
  // Provider and model change together under one notification; notifying for each would count 2.
  EXPECT_EQ(thread_notified.count, 1) << "the trigger redraws with the new model";
  EXPECT_THAT(previews_log.lines, ::testing::ElementsAre("notified"));
  EXPECT_TRUE(f.serve_until_stored(rows_are(stored, "anthropic claude-haiku TWO", "anthropic")));
}

// The window still holds "open-ai gpt-4o" while the rows say "x y", so a choice skipped for being
// equal to the one in memory would never bring the stored rows back.
TEST_F(Choosing, TheCurrentModelIsWrittenAgain) {
  const ListedConversation stored = open_ai_conversation(*this);
  // The rows drift from what the window shows; the choice puts them back.
  run(f, execute({fmt::format("UPDATE threads SET provider_id = 'x', model_id = 'y' WHERE id = {}", stored.threads[0]),
                  fmt::format("UPDATE conversations SET provider_id = 'x' WHERE id = {}", stored.id)}));
  choose(*this, "open-ai", "gpt-4o", stored.threads[0]);
  EXPECT_TRUE(f.serve_until_stored(rows_are(stored, "open-ai gpt-4o TWO", "open-ai")));
}

TEST_F(Choosing, AThreadNotListedLeavesTheThreadsAlone) {
  const ListedConversation stored = open_ai_conversation(*this);
  choose(*this, "anthropic", "claude-haiku", stored.threads[0] + 100);
  // The conversation's provider starts as "open-ai", so this cannot hold before the choice is
  // written. By then the thread's row has to be unchanged, although the conversation took the new
  // provider.
  EXPECT_TRUE(f.serve_until_stored(rows_are(stored, "open-ai gpt-4o TWO", "anthropic")));
  f.update([&](zuda::App& app) {
    EXPECT_EQ(state.read(app).thread(stored.threads[0], app)->settings.model_id, xstd::SharedString("gpt-4o"));
  });
}

TEST_F(Choosing, ANewConversationsChoiceChangesOnlyTheTransientThread) {
  const auto transient = f.update([&](zuda::App& app) {
    auto thread = state.read(app).transient_thread_entity;
    thread.update(app, [](xmodels::TransientThread& settings, auto&) {
      settings.reasoning_effort = ReasoningEffort::Low;
    });
    return thread;
  });
  // Counting starts after the reasoning effort was set to Low, so that update is not part of the
  // one notification expected.
  Notifications notified(f, transient);
  f.update([&](zuda::App& app) {
    ai_chat::new_conversation_input_section::actions_section::choose_provider_model(
        xstd::SharedString("anthropic"), xstd::SharedString("claude-haiku"), transient, app);
  });
  EXPECT_EQ(notified.count, 1);
  f.update([&](zuda::App& app) {
    EXPECT_EQ(transient.read(app), (xmodels::TransientThread{.provider_id = xstd::SharedString("anthropic"),
                                                             .model_id = xstd::SharedString("claude-haiku"),
                                                             .reasoning_effort = ReasoningEffort::Low}));
  });
  // UNION ALL keeps both counts; a plain UNION would merge the two equal zeros into one row.
  EXPECT_THAT(run(f, stored("SELECT count(*) FROM threads UNION ALL SELECT count(*) FROM conversations")),
              ::testing::ElementsAre("0", "0"));
}

}  // namespace
}  // namespace lomira_ai_chat::tests
