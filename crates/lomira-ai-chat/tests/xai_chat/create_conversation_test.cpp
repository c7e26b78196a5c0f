/*
 * Exercises the way from the new-conversation input to stored rows, an open conversation and a
 * sidebar entry. The tests fill the input with choose and type, then start a conversation, press
 * the title bar button or call the creating functions directly. The work goes on after those calls
 * return, so a test drives the returned task or waits for a toast, a row or a change in the window
 * before it checks. Besides the plain course they cover a failed insert, refused input, repeated
 * presses, a conversation opened in between and the limit of three threads.
 */
#include "lomira_ai_chat/xai_chat/create_conversation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lifecycle_support.h"

namespace lomira_ai_chat::tests {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using xai_chat::TransientConversation;
using xmodels::ConversationPreview;
using xmodels::TransientThread;

// The new-conversation input: its thread's settings and its switches.
void choose(Replies& t, TransientThread thread, bool is_temporary = false, bool is_web_search_enabled = false) {
  // The whole thread value is replaced, so a setting the caller leaves out goes back to its
  // default, and a switch left out is turned off. The typed text and the attachments are not
  // touched.
  t.f.update([&](zuda::App& app) {
    const auto& window = t.state.read(app);
    window.transient_thread_entity.update(app, [&](TransientThread& chosen, zuda::Context<TransientThread>&) {
      chosen = thread;
    });
    window.transient_conversation_entity.update(
        app, [&](TransientConversation& input, zuda::Context<TransientConversation>&) {
          input.is_temporary = is_temporary;
          input.is_web_search_enabled = is_web_search_enabled;
        });
  });
}

// Returns while the creation may still be under way, so callers wait for a visible effect. Only a
// refused start can be checked at once.
void start(Replies& t) {
  t.f.update([&](zuda::App& app) { xai_chat::start_conversation(t.state, t.app_state, app); });
}

// Hands out a copy that can be read outside the update. The attachments sit behind an entity
// handle that needs the app, which is why attachment_count reads them separately.
TransientConversation transient_input(Replies& t) {
  return t.f.update([&](zuda::App& app) { return t.state.read(app).transient_conversation_entity.read(app); });
}

std::size_t attachment_count(Replies& t) {
  return t.f.update([&](zuda::App& app) {
    return t.state.read(app).transient_conversation_entity.read(app).file_path_vec_entity.entities(app).size();
  });
}

std::string conversation_rows(Replies& t) {
  // A row reads like "1 openai NULL 1": id, provider, temporary, web search. Without rows the
  // joined text is empty, which is how the tests check that nothing was stored.
  const auto rows = run(t.f, stored("SELECT id || ' ' || coalesce(provider_id, 'NULL') || ' ' || "
                                    "coalesce(is_temporary, 'NULL') || ' ' || coalesce(is_web_search_enabled, 'NULL') "
                                    "FROM conversations ORDER BY id"));
  return fmt::format("{}", fmt::join(rows, "; "));
}

// Every setting here differs from an unset one, so a dropped setting shows. The temperature 0.5 is
// exact in binary and can be compared without a tolerance.
const TransientThread kChosen{.provider_id = xstd::SharedString("openai"),
                              .model_id = xstd::SharedString("gpt-4o"),
                              .system_prompt = xstd::SharedString("Be brief."),
                              .temperature = 0.5};

using Creating = Replies;

TEST_F(Creating, StoresAtMostThreeIdenticalThreadsAndOpensTheConversationFirstInTheSidebar) {
  struct Case {
    std::string_view label;
    std::int64_t requested;
    bool is_temporary;
    bool is_web_search_enabled;
    std::size_t threads;
    std::string row;
    std::optional<bool> preview_temporary;
    std::optional<bool> preview_web_search;
  };
  // Five requested threads are cut to three, and zero still makes a conversation. A switch that is
  // off is stored as NULL and not as 0: "openai NULL 1" means not temporary, with web search.
  const std::vector<Case> cases = {
      {"five", 5, false, true, 3, "openai NULL 1", std::nullopt, true},
      {"none", 0, true, false, 0, "openai 1 NULL", true, std::nullopt},
  };
  const auto previews = f.update([&](zuda::App& app) { return state.read(app).conversation_preview_vec_entity; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    choose(*this, kChosen, c.is_temporary, c.is_web_search_enabled);
    // The log starts after the input is chosen and just before the creation, so it holds only what
    // the creation does to the list: one entry added at index 0 and one notification.
    ListLog<ConversationPreview> log(f, previews);
    const std::int64_t id = ok(finish(f, f.update([&](zuda::App& app) {
      return xai_chat::create_conversation_and_threads(c.requested, state, app);
    })));
    EXPECT_THAT(log.lines, ElementsAre("add 0", "notified"));
    EXPECT_THAT(run(f, stored(fmt::format("SELECT coalesce(provider_id, 'NULL') || ' ' || coalesce(is_temporary, "
                                          "'NULL') || ' ' || coalesce(is_web_search_enabled, 'NULL') FROM "
                                          "conversations WHERE id = {}",
                                          id))),
                ElementsAre(c.row));
    // The settings are joined into one text per row, so three equal threads give "3 1" and no
    // thread gives "0 0". A NULL in any setting makes the joined text NULL, which the distinct
    // count skips, so the 1 also needs a row with all three settings.
    EXPECT_THAT(run(f, stored(fmt::format("SELECT count(*) || ' ' || count(DISTINCT model_id || system_prompt || "
                                          "temperature) FROM threads WHERE conversation_id = {}",
                                          id))),
                ElementsAre(fmt::format("{} {}", c.threads, c.threads == 0 ? 0 : 1)));
    f.update([&](zuda::App& app) {
      const auto& open = state.read(app).conversation_entity.read(app);
      EXPECT_EQ(open.id, id);
      EXPECT_EQ(open.provider_id, xstd::SharedString("openai"));
      // The open conversation compares equal to a plain false when a switch is off, whereas the
      // preview below leaves the value unset.
      EXPECT_EQ(open.is_temporary, c.is_temporary);
      EXPECT_EQ(open.is_web_search_enabled, c.is_web_search_enabled);
      const auto threads = open.thread_vec_entity.entities(app);
      ASSERT_EQ(threads.size(), c.threads);
      for (const auto& thread : threads) {
        EXPECT_EQ(thread.read(app).conversation_id, id);
        EXPECT_EQ(thread.read(app).settings.temperature, 0.5);
      }
      const ConversationPreview& first = previews.entities(app).front().read(app);
      EXPECT_EQ(first.id, id);
      EXPECT_FALSE(first.name.has_value());
      EXPECT_EQ(first.is_temporary, c.preview_temporary);
      EXPECT_EQ(first.is_web_search_enabled, c.preview_web_search);
      EXPECT_FALSE(first.is_pinned.has_value());
      // The temporary switch is off for the next conversation.
      EXPECT_FALSE(state.read(app).transient_conversation_entity.read(app).is_temporary);
    });
  }
}

TEST_F(Creating, AFailedCreationStoresNothingAndKeepsTheInput) {
  // The trigger refuses the thread and not the conversation, so the failure comes in the middle of
  // the creation. An empty conversations table then shows that no conversation is left without its
  // threads.
  run(f, execute({"CREATE TRIGGER refuse_threads BEFORE INSERT ON threads BEGIN SELECT RAISE(ABORT, 'refused'); END"}));
  choose(*this, kChosen, true);
  type("Keep me", {touch(f.home.temp.path() / "notes.txt")});
  start(*this);
  // The toast is the sign that the failure has been handled; the checks below rely on it.
  ASSERT_TRUE(f.serve_until([&](zuda::App& app) { return !toasts(app).empty(); }));
  EXPECT_THAT(toasts(), ElementsAre(::testing::StartsWith("Unable to create conversation: refused")));
  EXPECT_EQ(conversation_rows(*this), "");
  const auto input = transient_input(*this);
  EXPECT_EQ(input.message_content, xstd::SharedString("Keep me"));
  // The temporary switch goes off even though the creation failed, while the text and the
  // attachment stay.
  EXPECT_FALSE(input.is_temporary);
  EXPECT_FALSE(input.is_storing);
  EXPECT_EQ(attachment_count(*this), 1u);
  // The tab keeps the value 0; a start that succeeds moves it to 2, as the retry below shows.
  f.update([&](zuda::App& app) { EXPECT_EQ(state.read(app).content_tab.read(app).value, 0); });

  // The mark is cleared: the next press tries again.
  run(f, execute({"DROP TRIGGER refuse_threads"}));
  server.route("POST", "/v1/chat/completions", Reply::event_stream({completion_event("Ok"), kCompletionDone}));
  const auto model = lm_studio();
  offer({model});
  // Only the thread and the switches are set again. The text of the retry is the one kept from the
  // failed start, as nothing is typed anew.
  choose(*this, TransientThread{.provider_id = model.provider.id(), .model_id = model.model.id()});
  start(*this);
  ASSERT_TRUE(f.serve_until([&](zuda::App& app) { return state.read(app).content_tab.read(app).value == 2; }));
}

TEST_F(Creating, AStartIsRefusedWithoutATextOrAModel) {
  struct Case {
    std::string_view label;
    std::string text;
    bool with_model;
    std::string toast;
  };
  const std::vector<Case> cases = {
      {"no text", "", true, "Please enter a message"},
      {"white space", " \n\t ", true, "Please enter a message"},
      {"no model", "Hello", false, "Please select a model"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Without a model the provider is still set, so the missing model alone causes the refusal.
    choose(*this, c.with_model ? kChosen : TransientThread{.provider_id = xstd::SharedString("openai")});
    type(c.text);
    start(*this);
    // No wait is needed: the refusal is already shown when the call returns. Toasts pile up over
    // the cases, so only the last one belongs to this case.
    EXPECT_EQ(toasts().back(), c.toast);
    // A refused text stays in the input exactly as typed, white space included.
    EXPECT_EQ(transient_input(*this).message_content, xstd::SharedString(c.text));
  }
  EXPECT_EQ(conversation_rows(*this), "");
}

TEST_F(Creating, AStartSendsTheTypedTextToTheNewThreadAndNamesTheConversation) {
  const auto model = lm_studio();
  offer({model});
  // The reply and the title request use the same route and get the same script, so the title also
  // reads "Short answer".
  server.route("POST", "/v1/chat/completions",
               Reply::event_stream({completion_event("Short"), completion_event(" answer"), kCompletionDone}));
  // The top_k of 4 is there to be followed: it must reach the created thread and be gone from the
  // input afterwards.
  choose(*this, TransientThread{.provider_id = model.provider.id(), .model_id = model.model.id(), .top_k = 4});
  type("  Hello  ", {touch(f.home.temp.path() / "notes.txt")});
  start(*this);
  // The title is made from the finished reply, so a stored name means that the sending has come
  // through as well.
  ASSERT_TRUE(f.serve_until_stored(reads("SELECT coalesce(name, 'NULL') FROM conversations", {"Short answer"})));
  // The title is stored on the runtime first, then shown by a later step on
  // the main thread: the window and its sidebar may not hold it yet.
  ASSERT_TRUE(f.serve_until([&](zuda::App& app) {
    const auto& window = state.read(app);
    const auto previews = window.conversation_preview_vec_entity.entities(app);
    return window.conversation_entity.read(app).name == xstd::SharedString("Short answer") && !previews.empty() &&
           previews.front().read(app).name == xstd::SharedString("Short answer");
  }));

  const auto threads = thread_ids_shown(*this);
  ASSERT_EQ(threads.size(), 1u);
  const auto shown = messages(threads[0]);
  ASSERT_EQ(shown.size(), 2u);
  ASSERT_TRUE(serve_until_completed(threads[0], shown[1].id));
  // The text as typed, with its attachment.
  const auto user = message(threads[0], shown[0].id);
  ASSERT_TRUE(user && user->content);
  // The blanks around the text are kept, although a text of blanks alone is refused.
  EXPECT_EQ(user->content->text(), xstd::SharedString("  Hello  "));
  const auto* parts = std::get_if<ai::api::Content::Parts>(&user->content->form());
  ASSERT_NE(parts, nullptr);
  // One part for the text and one for the attached file.
  EXPECT_EQ(parts->size(), 2u);
  EXPECT_THAT(toasts(), IsEmpty());

  f.update([&](zuda::App& app) {
    const auto& window = state.read(app);
    EXPECT_EQ(window.content_tab.read(app).value, 2);
    const auto& input = window.transient_conversation_entity.read(app);
    // Both an unset and an empty text count as a cleared input.
    EXPECT_FALSE(input.message_content.has_value() && !input.message_content->empty());
    EXPECT_THAT(input.file_path_vec_entity.entities(app), IsEmpty());
    EXPECT_FALSE(input.is_storing);
    const auto& kept = window.transient_thread_entity.read(app);
    // Provider and model are kept for the next conversation, while top_k is back to unset.
    EXPECT_EQ(kept, (TransientThread{.provider_id = model.provider.id(), .model_id = model.model.id()}));
    EXPECT_EQ(window.conversation_input_animator.width_animator.read(app).step,
              xai_chat::ConversationInputWidthAnimatorStep::ConversationInputWidthExpanded);
    EXPECT_EQ(window.conversation_input_animator.top_animator.read(app).step,
              xai_chat::ConversationInputSectionTopAnimatorStep::ConversationInputSectionTopBottom);
    EXPECT_EQ(window.conversation_entity.read(app).name, xstd::SharedString("Short answer"));
    EXPECT_EQ(window.conversation_preview_vec_entity.entities(app).front().read(app).name,
              xstd::SharedString("Short answer"));
    EXPECT_EQ(window.conversation_entity.read(app).thread_vec_entity.entities(app).front().read(app).settings.top_k, 4);
  });
}

TEST_F(Creating, TheFirstMessageGoesToTheStartedConversationWhateverIsOpenedRightAfter) {
  const auto model = lm_studio();
  offer({model});
  const TransientThread chosen{.provider_id = model.provider.id(), .model_id = model.model.id()};
  const std::int64_t other = run(f, store_conversation({chosen}, false)).front();
  // The other conversation's threads are loaded beforehand, so the switch further down can happen
  // in a single step without waiting.
  auto other_threads =
      ok(finish(f, f.update([&](zuda::App& app) { return chat_db::read_conversation_threads_messages(other, app); })));
  server.route("POST", "/v1/chat/completions",
               Reply::event_stream({completion_event("Short"), completion_event(" answer"), kCompletionDone}));
  choose(*this, chosen);
  type("Hello");
  start(*this);
  std::int64_t started = 0;
  ASSERT_TRUE(f.serve_until([&](zuda::App& app) {
    // The id reads 0 until the started conversation is open. It is noted here because the entity
    // is about to show another conversation.
    started = state.read(app).conversation_entity.read(app).id;
    return started != 0;
  }));
  ASSERT_NE(started, other);
  // A click on the other conversation, shown before anything else runs.
  f.update([&](zuda::App& app) {
    // One task must still be registered, so that the switch really falls while work is pending.
    EXPECT_EQ(registry(app).task_count(), 1u);
    auto conversation = state.read(app).conversation_entity;
    auto list = conversation.read(app).thread_vec_entity;
    // The list and the id change within one update, so no other step on this thread sees the new
    // threads under the old id.
    list.replace(std::move(other_threads), app);
    conversation.update(app, [&](xmodels::Conversation& open, zuda::Context<xmodels::Conversation>&) { open.id = other; });
  });
  // The content column holds JSON, so the stored text carries its own quotes.
  ASSERT_TRUE(f.serve_until_stored(
      reads("SELECT coalesce(content, 'NULL') FROM messages WHERE role = 'Assistant'", {R"("Short answer")"})));
  // The join leads from each message to the conversation that owns its thread. Both rows must name
  // the started one; a message sent to whatever is open would show the other id.
  EXPECT_THAT(run(f, stored("SELECT threads.conversation_id || ' ' || messages.role FROM messages "
                            "JOIN threads ON messages.thread_id = threads.id ORDER BY messages.id")),
              ElementsAre(fmt::format("{} User", started), fmt::format("{} Assistant", started)));
  EXPECT_THAT(toasts(), IsEmpty());
}

TEST_F(Creating, TwoPressesBeforeTheFirstStartEndsMakeOneConversation) {
  const auto model = lm_studio();
  offer({model});
  server.route("POST", "/v1/chat/completions", Reply::event_stream({completion_event("Once"), kCompletionDone}));
  choose(*this, TransientThread{.provider_id = model.provider.id(), .model_id = model.model.id()});
  type("Hello", {touch(f.home.temp.path() / "notes.txt")});
  // Both presses fall within one update, so the second comes before any later step of the first
  // can run.
  f.update([&](zuda::App& app) {
    xai_chat::start_conversation(state, app_state, app);
    xai_chat::start_conversation(state, app_state, app);
  });
  ASSERT_TRUE(f.serve_until_stored(reads("SELECT coalesce(name, 'NULL') FROM conversations", {"Once"})));
  EXPECT_THAT(run(f, stored("SELECT count(*) FROM conversations")), ElementsAre("1"));
  // A second send would add another pair of roles to this list.
  EXPECT_THAT(run(f, stored("SELECT group_concat(role, ' ') FROM messages")), ElementsAre("User Assistant"));
  // The second press is dropped silently, without a toast.
  EXPECT_THAT(toasts(), IsEmpty());
}

TEST_F(Creating, TheTitleBarButtonStoresTwoThreadsAndShowsThemWithoutSending) {
  choose(*this, kChosen, false, true);
  type("Not sent");
  // A second click while the first one stores does nothing.
  auto clicks = f.update([&](zuda::App& app) {
    // Both tasks are made before either is driven to its end, so the second click meets a creation
    // that is still under way.
    std::vector<zuda::future::Task<xstd::Result<void>>> made;
    made.push_back(xai_chat::create_conversation_and_threads_button_click(state, app));
    made.push_back(xai_chat::create_conversation_and_threads_button_click(state, app));
    return made;
  });
  // The ignored click must also end in success, not in an error.
  for (auto& click : clicks) ok(finish(f, std::move(click)));
  EXPECT_THAT(run(f, stored("SELECT count(*) FROM conversations")), ElementsAre("1"));
  // Two threads with one distinct temperature, so both took the chosen settings.
  EXPECT_THAT(run(f, stored("SELECT count(*) || ' ' || count(DISTINCT temperature) FROM threads")),
              ElementsAre("2 1"));
  EXPECT_THAT(run(f, stored("SELECT count(*) FROM messages")), ElementsAre("0"));
  EXPECT_EQ(thread_ids_shown(*this).size(), 2u);
  f.update([&](zuda::App& app) {
    const auto& window = state.read(app);
    EXPECT_EQ(window.content_tab.read(app).value, 2);
    const auto& input = window.transient_conversation_entity.read(app);
    // The text is cleared although it was never sent.
    EXPECT_FALSE(input.message_content.has_value() && !input.message_content->empty());
    EXPECT_FALSE(input.is_web_search_enabled);
    EXPECT_FALSE(input.is_storing);
    // Provider and model stay, while the prompt and the temperature are dropped from the input.
    // Web search likewise is off in the input but on in the opened conversation.
    EXPECT_EQ(window.transient_thread_entity.read(app),
              (TransientThread{.provider_id = kChosen.provider_id, .model_id = kChosen.model_id}));
    EXPECT_TRUE(window.conversation_entity.read(app).is_web_search_enabled);
  });
}

TEST_F(Creating, ANewThreadTakesTheThirdPlaceOnly) {
  // Both conversations start with two threads, which leaves one free place in each.
  const auto two = run(f, store_listed(2, 0));
  const auto racing = run(f, store_listed(2, 0));
  list_previews(*this);
  open_listed(*this, two.id);
  // The call names a conversation by id, so it also works for one that is not open, as the last
  // part of the test needs.
  const auto create = [&](std::int64_t conversation_id) {
    return f.update([&](zuda::App& app) {
      return xai_chat::create_thread(state, conversation_id, xstd::SharedString("lmstudio"),
                                     xstd::SharedString("local-model"), app);
    });
  };

  const std::int64_t third = ok(finish(f, create(two.id)));
  // Only the provider and the model are given, so the other settings of the new thread are stored
  // as NULL.
  EXPECT_THAT(run(f, stored(fmt::format("SELECT provider_id || ' ' || model_id || ' ' || coalesce(top_k, 'NULL') || "
                                        "' ' || coalesce(temperature, 'NULL') FROM threads WHERE id = {}",
                                        third))),
              ElementsAre("lmstudio local-model NULL NULL"));
  EXPECT_THAT(thread_ids_shown(*this), ElementsAre(two.threads[0], two.threads[1], third));
  f.update([&](zuda::App& app) { EXPECT_EQ(state.read(app).content_tab.read(app).value, 2); });

  const auto refused = finish(f, create(two.id));
  ASSERT_FALSE(refused.has_value());
  // The caller gets the limit as an error to compare with, while the user sees a worded toast.
  EXPECT_EQ(refused.error().message(), chat_db::kThreadLimitReached);
  EXPECT_THAT(toasts(), ElementsAre("Conversation is limited to a maximum of 3 threads"));

  // Two calls for the last place of another conversation: one gets it.
  auto first = create(racing.id);
  // Both tasks exist before either is finished, so each may find two threads at its start. The
  // limit has to hold at the insert and not just in an earlier count.
  auto second = create(racing.id);
  const bool first_in = finish(f, std::move(first)).has_value();
  const bool second_in = finish(f, std::move(second)).has_value();
  // Unequal results mean exactly one success; which of the two calls wins is left open.
  EXPECT_NE(first_in, second_in);
  EXPECT_THAT(run(f, stored(fmt::format("SELECT count(*) FROM threads WHERE conversation_id = {}", racing.id))),
              ElementsAre("3"));
}

}  // namespace
}  // namespace lomira_ai_chat::tests
