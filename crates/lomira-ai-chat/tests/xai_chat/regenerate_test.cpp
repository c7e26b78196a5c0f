/*
 * Clicks Regenerate on replies answered by a routed test server and checks the outcome in memory,
 * in the database row and in the requests the server got. A regeneration reuses the reply's
 * message and row: the click marks it Awaiting, a chain of later steps clears the content and
 * sends the request, and the new text and provider id then take the old ones' place. Routes are
 * set before the click that needs them. Toasts and requests add up over a test, so their expected
 * counts depend on the order of its steps.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "lomira_ai_chat/xai_chat/conversation.h"
#include "lomira_ai_chat/xai_chat/message_operations.h"
#include "reply_support.h"
#include "xlog/testing/log_capture.h"

namespace lomira_ai_chat::tests {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

// A reply of OpenAI's Responses stream: its id, then its text.
Reply answer(std::string_view id, std::string_view text) {
  return Reply::event_stream({response_created(id) + response_delta(text)});
}

// exchange() returns once its reply has completed, while regenerate() returns right after the
// click. A test can therefore look at the message before the chain has run, and must do its own
// waiting for the end.
class Regenerating : public Replies {
 protected:
  // One sent message and its reply, to the end; the two message ids.
  std::pair<std::int64_t, std::int64_t> exchange(std::int64_t thread_id, std::string text, Reply reply,
                                                 std::string_view path = "/v1/responses") {
    server.route("POST", std::string(path), std::move(reply));
    // A send adds two messages, the question and its reply. With 2 already in the thread, the wait
    // below is for 4.
    const auto before = messages(thread_id).size();
    type(std::move(text));
    send();
    // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value, so they don't
    // compile in a function that returns a pair.
    EXPECT_TRUE(serve_until_shown(thread_id, before + 2));
    const auto shown = messages(thread_id);
    const std::int64_t reply_id = shown.back().id;
    EXPECT_TRUE(serve_until_completed(thread_id, reply_id));
    // The newest two in order: of four messages, index 2 is the question and index 3 its reply.
    return {shown[shown.size() - 2].id, reply_id};
  }

  // The message's Regenerate button.
  void regenerate(std::int64_t thread_id, std::int64_t message_id) {
    f.update([&](zuda::App& app) {
      xai_chat::regenerate_message_button_click(thread_id, message_id, state, app_state, app);
    });
  }

  // Content and provider id of a message in memory, as row() gives them.
  std::string in_memory(std::int64_t thread_id, std::int64_t message_id) {
    // A missing provider id is written as NULL, the way row() shows it, so one expected string
    // serves both. The text keeps the quotes of its JSON form, as in "Old answer" | resp_1.
    const auto shown = message(thread_id, message_id);
    if (!shown) return "gone";
    return stored_json(shown->content) + " | " +
           std::string(shown->provider_message_id.value_or(xstd::SharedString("NULL")));
  }

  // The message must be in the thread, since the lookup's result is dereferenced unchecked;
  // in_memory() is the one that copes with a missing message.
  AsyncStatus status(std::int64_t thread_id, std::int64_t message_id) {
    return message(thread_id, message_id)->async_status;
  }
};

// Regenerating in the middle of a thread: what came before goes into the request, what came after
// must neither be sent nor change.
TEST_F(Regenerating, TheSecondOfThreeRepliesIsAskedForWithTheOlderMessagesOnlyAndStoredInItsRow) {
  const auto threads = open({open_ai("gpt-4o")});
  const std::int64_t thread = threads[0];
  exchange(thread, "First question", answer("resp_1", "First answer"));
  const auto [second_question, second_answer] = exchange(thread, "Second question", answer("resp_2", "Second answer"));
  const auto [third_question, third_answer] = exchange(thread, "Third question", answer("resp_3", "Third answer"));

  // Holds back the whole stream, so the cleared row and the request can be examined before any new
  // text overwrites them.
  Gate seen;
  server.route("POST", "/v1/responses",
               Reply::stream(200, "text/event-stream")
                   .hold_until(seen)
                   .chunk(response_created("resp_new") + response_delta("New second answer")));
  // Opened after the three exchanges, so the log checks at the end are about the regeneration.
  xlog::testing::LogCapture log;
  regenerate(thread, second_answer);
  // Awaiting is set by the click itself: nothing has been served yet.
  EXPECT_EQ(status(thread, second_answer), AsyncStatus::Awaiting);
  // Three exchanges made requests 0 to 2, so the regeneration is the fourth, at index 3.
  ASSERT_TRUE(f.serve_until([&](zuda::App&) { return server.request_count() == 4; }));
  // The row was cleared before the request went out.
  EXPECT_THAT(row(second_answer), ElementsAre("NULL | resp_2"));
  const std::string body = server.requests()[3].body;
  // The first exchange goes by its reply's id.
  EXPECT_THAT(body, HasSubstr(R"("previous_response_id":"resp_1")"));
  // The question being answered again goes as text. The reply being replaced must be absent both
  // as text and as an id, or the model would continue from its own old answer.
  EXPECT_THAT(body, HasSubstr("Second question"));
  EXPECT_THAT(body, Not(HasSubstr("Second answer")));
  EXPECT_THAT(body, Not(HasSubstr("resp_2")));
  EXPECT_THAT(body, Not(HasSubstr("Third")));
  seen.open();

  ASSERT_TRUE(serve_until_completed(thread, second_answer));
  EXPECT_EQ(in_memory(thread, second_answer), R"("New second answer" | resp_new)");
  EXPECT_THAT(row(second_answer), ElementsAre(R"("New second answer" | resp_new)"));
  // The third exchange is untouched.
  EXPECT_EQ(in_memory(thread, third_question), R"("Third question" | NULL)");
  EXPECT_EQ(in_memory(thread, third_answer), R"("Third answer" | resp_3)");
  EXPECT_THAT(row(third_answer), ElementsAre(R"("Third answer" | resp_3)"));
  EXPECT_EQ(status(thread, third_answer), AsyncStatus::Completed);
  // Three exchanges of two messages each: the regeneration added neither a message nor a row.
  EXPECT_THAT(messages(thread), SizeIs(6));
  EXPECT_THAT(run(f, stored("SELECT count(*) FROM messages")), ElementsAre("6"));
  // A finished task's entry stays until the next task is stored, and none has been stored since
  // this one.
  f.update([&](zuda::App& app) { EXPECT_TRUE(registry(app).has_task(second_answer)); });
  EXPECT_THAT(toasts(), IsEmpty());
  EXPECT_THAT(log.messages(xlog::Level::Error), IsEmpty());
  EXPECT_THAT(log.messages(xlog::Level::Debug), ::testing::Contains("response_stream completed"));
}

// A stale id would make the next question continue from an answer the user no longer sees, so a
// reply without an id has to store NULL over the old one.
TEST_F(Regenerating, TheNewReplysProviderIdReplacesTheOldOneEvenWhenItHasNone) {
  const auto threads = open({open_ai("gpt-4o")});
  const std::int64_t thread = threads[0];
  const auto [question, reply] = exchange(thread, "Question", answer("resp_1", "Old answer"));
  // A reply stream that names no id: the old reply's must not stay.
  server.route("POST", "/v1/responses", Reply::event_stream({response_delta("New answer")}));
  regenerate(thread, reply);
  ASSERT_TRUE(serve_until_completed(thread, reply));
  EXPECT_EQ(in_memory(thread, reply), R"("New answer" | NULL)");
  EXPECT_THAT(row(reply), ElementsAre(R"("New answer" | NULL)"));

  // Regenerated again with an id, then asked a new question: the request
  // continues from the stored reply, by its id.
  server.route("POST", "/v1/responses",
               Reply::event_stream({response_created("resp_new") + response_delta("Newest answer")}));
  // This time the click starts from a row whose provider id is NULL.
  regenerate(thread, reply);
  ASSERT_TRUE(serve_until_completed(thread, reply));
  EXPECT_THAT(row(reply), ElementsAre(R"("Newest answer" | resp_new)"));
  // From the stored history: the conversation is read again first.
  const auto conversation = run(f, stored(fmt::format("SELECT conversation_id FROM threads WHERE id = {}", thread)));
  // Replaces the messages in memory with those read from the database, so the id in the next
  // request shows what was stored.
  open_conversation(f, state, std::stoll(conversation.at(0)));
  exchange(thread, "Next question", answer("resp_3", "Next answer"));
  const std::string body = server.requests().back().body;
  EXPECT_THAT(body, HasSubstr(R"("previous_response_id":"resp_new")"));
  EXPECT_THAT(body, Not(HasSubstr("resp_1")));
  EXPECT_THAT(toasts(), IsEmpty());
}

// The steps share one thread and one growing list of toasts, which goes 1, 2, 2, 3, 3. Moving a
// step changes the counts after it.
TEST_F(Regenerating, WhatARefusedOrFailedRegenerationLeaves) {
  const auto threads = open({open_ai("gpt-4o")});
  const std::int64_t thread = threads[0];
  const auto [question, reply] = exchange(thread, "Question", answer("resp_1", "Old answer"));
  const std::string old_row = R"("Old answer" | resp_1)";

  {
    SCOPED_TRACE("no model on offer");
    // With no model to ask, the click is refused before it touches the message. The model is
    // offered again at the end for the steps that follow.
    offer({});
    regenerate(thread, reply);
    EXPECT_THAT(toasts(), ElementsAre("Please select a model"));
    EXPECT_EQ(in_memory(thread, reply), old_row);
    EXPECT_EQ(status(thread, reply), AsyncStatus::Completed);
    offer({open_ai("gpt-4o")});
  }
  {
    SCOPED_TRACE("a message that is not in the thread");
    regenerate(thread, reply + 100);
    EXPECT_THAT(toasts(), ElementsAre("Please select a model", "Message not found"));
    EXPECT_EQ(in_memory(thread, reply), old_row);
  }
  {
    SCOPED_TRACE("a thread that is not in the open conversation");
    // An unknown thread is ignored without a toast, unlike an unknown message in a known thread.
    regenerate(thread + 100, reply);
    EXPECT_THAT(toasts(), SizeIs(2));
  }
  // The one request is the first exchange's: none of the three refused clicks reached the server.
  EXPECT_EQ(server.request_count(), 1u);

  {
    SCOPED_TRACE("a refused request");
    server.route("POST", "/v1/responses",
                 Reply::json(401, R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error"}})"));
    regenerate(thread, reply);
    // A failed request also ends in Completed, so the message doesn't stay Awaiting.
    ASSERT_TRUE(serve_until_completed(thread, reply));
    // The toast is waited for separately, as it need not be there yet when the message is marked.
    ASSERT_TRUE(f.serve_until([&](zuda::App& app) { return toasts(app).size() == 3; }));
    EXPECT_EQ(toasts().back(), "Incorrect API key provided");
    // The old answer was cleared before the request went out and doesn't come back. Its id stays
    // in the row, because no new reply arrived to replace it.
    EXPECT_EQ(message(thread, reply)->content, std::nullopt);
    EXPECT_THAT(row(reply), ElementsAre("NULL | resp_1"));
  }
  {
    SCOPED_TRACE("an error item after some text: kept, stored, logged once");
    server.route("POST", "/v1/responses",
                 Reply::event_stream({response_created("resp_e") + response_delta("Partial"),
                                      response_error("The server is overloaded")}));
    xlog::testing::LogCapture log;
    regenerate(thread, reply);
    ASSERT_TRUE(serve_until_completed(thread, reply));
    ASSERT_TRUE(f.serve_until([&](zuda::App&) { return !log.messages(xlog::Level::Error).empty(); }));
    EXPECT_THAT(log.messages(xlog::Level::Error), ElementsAre(HasSubstr("The server is overloaded")));
    EXPECT_EQ(in_memory(thread, reply), R"("Partial" | resp_e)");
    EXPECT_THAT(row(reply), ElementsAre(R"("Partial" | resp_e)"));
    // Still three: an error in the middle of a stream is logged without a toast, while the refused
    // request above showed one.
    EXPECT_THAT(toasts(), SizeIs(3));
  }
  EXPECT_EQ(in_memory(thread, question), R"("Question" | NULL)");
}

// Two replies compete for one message here, so the test fixes their order with two gates and waits
// on what each has stored.
TEST_F(Regenerating, WhileTheReplyStillStreamsStopsItAndOnlyTheNewReplyEndsInTheMessage) {
  const auto threads = open({open_ai("gpt-4o")});
  const std::int64_t thread = threads[0];
  Gate never;
  server.route("POST", "/v1/responses",
               Reply::stream(200, "text/event-stream")
                   .chunk(response_created("resp_old") + response_delta("Old"))
                   .hold_until(never)
                   .chunk(response_delta(" and more")));
  type("Question");
  send();
  ASSERT_TRUE(serve_until_shown(thread, 2));
  const std::int64_t reply = messages(thread)[1].id;
  // The click must meet a reply that has already written text and an id, so that there is
  // something of the old reply to overwrite.
  ASSERT_TRUE(f.serve_until_stored(reads(fmt::format("SELECT content FROM messages WHERE id = {}", reply), {R"("Old")"})));

  Gate go_on;
  server.route("POST", "/v1/responses",
               Reply::stream(200, "text/event-stream")
                   .chunk(response_created("resp_new") + response_delta("New"))
                   .hold_until(go_on)
                   .chunk(response_delta(" reply")));
  regenerate(thread, reply);
  // The dropped connection shows that the old request itself was stopped, not just its result
  // ignored.
  ASSERT_TRUE(f.serve_until([&](zuda::App&) { return server.disconnect_count() == 1; }));
  ASSERT_TRUE(f.serve_until_stored(reads(fmt::format("SELECT content FROM messages WHERE id = {}", reply), {R"("New")"})));
  // The stopped reply does not mark the message: only the new chain's end does.
  EXPECT_EQ(status(thread, reply), AsyncStatus::Awaiting);
  // Lets the old stream go on only after its client has left. Had its text still been taken, " and
  // more" would turn up in the final content.
  never.open();
  go_on.open();
  ASSERT_TRUE(serve_until_completed(thread, reply));
  EXPECT_EQ(in_memory(thread, reply), R"("New reply" | resp_new)");
  EXPECT_THAT(row(reply), ElementsAre(R"("New reply" | resp_new)"));
  // Stopping the old task must not remove the new one's entry, or a later stop of this message
  // would find nothing.
  f.update([&](zuda::App& app) { EXPECT_TRUE(registry(app).has_task(reply)); });
  EXPECT_THAT(toasts(), IsEmpty());
}

// Clearing the row belongs to the chain and not to the click, so a chain stopped before its first
// step leaves the database as it was.
TEST_F(Regenerating, AStopRightAfterTheClickKeepsTheOldReplyStored) {
  const auto threads = open({open_ai("gpt-4o")});
  const std::int64_t thread = threads[0];
  const auto [question, reply] = exchange(thread, "Question", answer("resp_1", "Old answer"));
  server.route("POST", "/v1/responses", answer("resp_2", "Never asked for"));
  // The stop comes before the chain's first step has run.
  f.update([&](zuda::App& app) {
    // Click and stop share one update, which gives the chain no chance to run between them.
    xai_chat::regenerate_message_button_click(thread, reply, state, app_state, app);
    EXPECT_EQ(state.read(app).message_entity(thread, reply, app)->read(app).async_status, AsyncStatus::Awaiting);
    state.read(app).message_entity(thread, reply, app)->update(
        app, [](Message& stopped, zuda::Context<Message>&) { stopped.async_status = AsyncStatus::Ready; });
    state.read(app).message_task_manager.update(
        app, [&](xai_chat::MessageTaskManager& tasks, zuda::Context<xai_chat::MessageTaskManager>&) {
          tasks.remove_task(reply);
        });
  });
  // A trip to the database and back gives work left queued by the click a turn before the checks.
  ASSERT_TRUE(f.serve_until_stored(reads("SELECT 1", {"1"})));
  // The status set by the stop stands: the cancelled chain doesn't mark the message Completed
  // afterwards.
  EXPECT_EQ(status(thread, reply), AsyncStatus::Ready);
  EXPECT_THAT(row(reply), ElementsAre(R"("Old answer" | resp_1)"));
  EXPECT_EQ(server.request_count(), 1u);
  const auto conversation = run(f, stored(fmt::format("SELECT conversation_id FROM threads WHERE id = {}", thread)));
  // The old answer is looked for in memory only after the conversation has been read again from
  // the database.
  open_conversation(f, state, std::stoll(conversation.at(0)));
  EXPECT_EQ(in_memory(thread, reply), R"("Old answer" | resp_1)");
}

// ---- Images -------------------------------------------------------------------

std::size_t files_in(const fs::path& dir) {
  // Counts the folder's direct entries. The folder must exist, as directory_iterator throws
  // otherwise.
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST_F(Regenerating, AnImageIsMadeAgainFromTheNearestEarlierPrompt) {
  const auto threads = open({open_ai("gpt-image-1")});
  const std::int64_t thread = threads[0];
  const std::string_view path = "/v1/images/generations";
  const auto [cat, cat_image] = exchange(thread, "A cat", Reply::json(200, gpt_image_reply({kPng})), path);
  const auto [dog, dog_image] = exchange(thread, "A dog", Reply::json(200, gpt_image_reply({kPng})), path);
  ASSERT_EQ(files_in(files_dir()), 2u);

  // One route answers both regenerations. It sends a JPEG where the exchanges got PNGs, so the
  // file's extension tells a new image from an old one.
  server.route("POST", std::string(path), Reply::json(200, gpt_image_reply({kJpeg})));
  const std::string old_dog = in_memory(thread, dog_image);
  regenerate(thread, cat_image);
  // Each regeneration is finished before the next begins, which fixes the cat's request at index 2
  // and the dog's at index 3.
  ASSERT_TRUE(serve_until_completed(thread, cat_image));
  regenerate(thread, dog_image);
  ASSERT_TRUE(serve_until_completed(thread, dog_image));
  const auto requests = server.requests();
  ASSERT_THAT(requests, SizeIs(4));
  EXPECT_THAT(requests[2].body, HasSubstr("A cat"));
  // Both prompts come before the dog's image; the nearer one is used, not the thread's first.
  EXPECT_THAT(requests[3].body, HasSubstr("A dog"));
  for (const auto& request : {requests[2], requests[3]}) {
    EXPECT_THAT(request.body, HasSubstr(R"("n":1)"));
    EXPECT_THAT(request.body, HasSubstr(R"("size":"1024x1024")"));
  }
  const auto regenerated = *message(thread, dog_image);
  ASSERT_TRUE(regenerated.content.has_value());
  EXPECT_THAT(summary(*regenerated.content), ElementsAre("file .jpg Jpg -"));
  EXPECT_NE(in_memory(thread, dog_image), old_dog);
  // The row is waited for, since the message can be Completed in memory before its content is
  // stored.
  ASSERT_TRUE(f.serve_until_stored(reads(fmt::format("SELECT coalesce(content, 'NULL') FROM messages WHERE id = {}",
                                                     dog_image),
                                         {stored_json(regenerated.content)})));
  // The old images' files stay beside the new ones.
  EXPECT_EQ(files_in(files_dir()), 4u);
  EXPECT_THAT(toasts(), IsEmpty());
}

// Both failures end Completed, but they differ in what is left: a provider error comes after the
// content was cleared, a missing prompt is noticed before.
TEST_F(Regenerating, AnImageWithoutAPromptOrWhoseRequestFailsEndsCompleted) {
  const auto threads = open({open_ai("gpt-image-1")});
  const std::int64_t thread = threads[0];
  const std::string_view path = "/v1/images/generations";
  const auto [prompt, image] = exchange(thread, "A cat", Reply::json(200, gpt_image_reply({kPng})), path);
  const std::string old_image = in_memory(thread, image);

  {
    SCOPED_TRACE("a provider error");
    server.route("POST", std::string(path),
                 Reply::json(500, R"({"error":{"message":"Image service unavailable","type":"server_error"}})"));
    xlog::testing::LogCapture log;
    regenerate(thread, image);
    ASSERT_TRUE(serve_until_completed(thread, image));
    // The provider logs its refusal; the chain's own error line comes once.
    const auto chain_errors = [&] { return std::ranges::count(log.messages(xlog::Level::Error), "Image service unavailable"); };
    // The count takes only lines equal to the whole text, so a longer line from the provider that
    // contains it doesn't add to it.
    ASSERT_TRUE(f.serve_until([&](zuda::App&) { return chain_errors() > 0; }));
    EXPECT_EQ(chain_errors(), 1);
    EXPECT_EQ(message(thread, image)->content, std::nullopt);
    EXPECT_THAT(row(image), ElementsAre("NULL | NULL"));
    // Unlike a refused text request, a failed image request shows no toast; the log alone tells of
    // it.
    EXPECT_THAT(toasts(), IsEmpty());
  }
  {
    SCOPED_TRACE("no earlier user message: the old content stays");
    // The step before left the message empty, so it is first given an image again; otherwise there
    // would be no old content to keep.
    server.route("POST", std::string(path), Reply::json(200, gpt_image_reply({kPng})));
    regenerate(thread, image);
    ASSERT_TRUE(serve_until_completed(thread, image));
    const std::string restored = in_memory(thread, image);
    // The thread's only prompt goes, which leaves the image with no user message before it.
    f.update([&](zuda::App& app) { xai_chat::delete_message(thread, prompt, state, app); });
    xlog::testing::LogCapture log;
    regenerate(thread, image);
    ASSERT_TRUE(serve_until_completed(thread, image));
    ASSERT_TRUE(f.serve_until([&](zuda::App& app) { return !toasts(app).empty(); }));
    EXPECT_THAT(toasts(), ElementsAre("User message not found"));
    EXPECT_EQ(in_memory(thread, image), restored);
    EXPECT_THAT(log.messages(xlog::Level::Error), ElementsAre(HasSubstr("User message not found, message_id=")));
    // The exchange, the failed attempt and the restoring one make three; without a prompt no
    // request is sent.
    EXPECT_EQ(server.request_count(), 3u);
  }
}

}  // namespace
}  // namespace lomira_ai_chat::tests
