/*
 * Checks how a request for the model is built from stored messages and settings.
 * request_from_messages picks the newest part of the history and copies the settings that the
 * model supports, request_from_new_message builds a bare request from one text, and
 * convert_request_contents then turns attached files into text. The helpers create numbered
 * messages "m1" to "m10", so that a test can read from the texts which messages were chosen and in
 * what order. Conversion comes second and needs a blocking thread, as the last test shows.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lomira_ai_chat/xai/language_model/request_from_message.h"
#include "xdirs/testing/temp_dir.h"
#include "xruntime/runtime.h"
#include "xruntime/testing/loop_app.h"

namespace lomira_ai_chat::xai::language_model {
namespace {

using ai::api::Role;

// An assistant message gets the provider id "reply-" plus its own id, so a test can tell which
// reply a sent message came from. Without a text the content stays unset, like a reply that never
// came.
xmodels::Message message(std::int64_t id, Role role, std::optional<std::string> text) {
  xmodels::Message stored{.id = id, .thread_id = 1, .role = role};
  if (text) stored.content = ai::api::Content(xstd::SharedString(*text));
  if (role == Role::Assistant) stored.provider_message_id = xstd::SharedString("reply-" + std::to_string(id));
  return stored;
}

// Ten messages "m1" … "m10", users and assistants in turn, the last from the user.
std::vector<xmodels::Message> history_of_ten() {
  std::vector<xmodels::Message> history;
  for (int id = 1; id <= 10; ++id) {
    // Even ids are the user's, so m1 is from the assistant and m10 from the user.
    history.push_back(message(id, id % 2 == 0 ? Role::User : Role::Assistant, "m" + std::to_string(id)));
  }
  return history;
}

std::vector<std::string> texts(const ai::api::Request& request) {
  std::vector<std::string> found;
  for (const auto& sent : request.messages) found.emplace_back(std::string_view(sent.content_text()));
  return found;
}

// The two flags decide which of the settings may reach the request.
ai::api::Model language_model(bool reasoning, bool top_k) {
  ai::api::LanguageModel model{.id = "model-a", .name = "Model A"};
  model.is_reasoning_supported = reasoning;
  model.is_top_k_supported = top_k;
  return model;
}

TEST(RequestFromMessages, HistoryWindow) {
  auto with_gap = history_of_ten();
  // Ids start at 1 and indexes at 0, so index 8 holds id 9.
  with_gap[8].content.reset();  // "m9", a reply that never arrived
  struct Case {
    std::string_view name;
    std::vector<xmodels::Message> history;
    std::optional<std::int64_t> limit;
    std::vector<std::string> sent;
  };
  // A limit of n sends the newest message and up to n before it: 2 gives m8, m9 and m10. The
  // window is cut before empty messages are skipped, so with m9 empty the same limit gives m8 and
  // m10 and does not reach back to m7.
  const Case cases[] = {
      {"no limit: all", history_of_ten(), std::nullopt,
       {"m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9", "m10"}},
      {"limit 0: only the newest", history_of_ten(), 0, {"m10"}},
      {"limit 2 of 10: the last three", history_of_ten(), 2, {"m8", "m9", "m10"}},
      {"a message without content is skipped, not replaced", with_gap, 2, {"m8", "m10"}},
      {"a negative limit acts as 0", history_of_ten(), -5, {"m10"}},
      {"a limit past the history: all", history_of_ten(), 100,
       {"m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9", "m10"}},
      {"an empty history", {}, 3, {}},
  };
  for (const Case& c : cases) {
    const auto request = request_from_messages(c.history, language_model(false, false), std::nullopt,
                                               RequestSettings{.message_context_limit = c.limit});
    EXPECT_EQ(texts(request), c.sent) << c.name;
  }

  // Limit 1 leaves m9 and m10, one message of each role, which is enough to check that roles map
  // to the right message types.
  const auto request = request_from_messages(history_of_ten(), language_model(false, false), std::nullopt,
                                             RequestSettings{.message_context_limit = 1});
  ASSERT_EQ(request.messages.size(), 2u);
  const auto* reply = std::get_if<ai::api::AssistantMessage>(&request.messages[0]);
  ASSERT_NE(reply, nullptr);
  // The provider's id must travel with the reply, not just its text.
  EXPECT_EQ(reply->provider_message_id, xstd::SharedString("reply-9"));
  EXPECT_TRUE(std::holds_alternative<ai::api::UserMessage>(request.messages[1]));
}

TEST(RequestFromMessages, SettingsFollowTheModel) {
  // The values differ from one another, so a setting copied into the wrong field would show. They
  // are shared by the three requests below, where the model alone decides what is kept.
  const RequestSettings settings{
      .system_prompt = xstd::SharedString("Be brief"),
      .reasoning_effort = ai::api::ReasoningEffort::High,
      .temperature = 0.25,
      .output_token_limit = 512,
      .presence_penalty = -0.5,
      .frequency_penalty = 0.5,
      .top_p = 0.9,
      .top_k = 40,
  };
  // An empty history is enough here, since settings do not depend on messages.
  const auto full = request_from_messages({}, language_model(true, true), true, settings);
  EXPECT_EQ(full.model_id, xstd::SharedString("model-a"));
  // Web search comes from the separate argument, not from the settings.
  EXPECT_EQ(full.is_web_search_enabled, true);
  EXPECT_EQ(full.reasoning_effort, ai::api::ReasoningEffort::High);
  EXPECT_EQ(full.top_k, 40);
  EXPECT_EQ(full.system_prompt, xstd::SharedString("Be brief"));
  EXPECT_EQ(full.temperature, 0.25);
  EXPECT_EQ(full.output_token_limit, 512);
  EXPECT_EQ(full.presence_penalty, -0.5);
  EXPECT_EQ(full.frequency_penalty, 0.5);
  EXPECT_EQ(full.top_p, 0.9);

  // Same settings, but a model without reasoning or top-k support: those two are left out, while
  // temperature still goes through.
  const auto plain = request_from_messages({}, language_model(false, false), std::nullopt, settings);
  EXPECT_EQ(plain.reasoning_effort, std::nullopt);
  EXPECT_EQ(plain.top_k, std::nullopt);
  EXPECT_EQ(plain.is_web_search_enabled, std::nullopt);
  EXPECT_EQ(plain.temperature, 0.25);

  // An image model has no reasoning flag to set, and the effort is left out for it too.
  const ai::api::Model image = ai::api::ImageModel{.id = "painter", .name = "Painter"};
  const auto for_image = request_from_messages({}, image, false, settings);
  EXPECT_EQ(for_image.temperature, 0.25);
  EXPECT_EQ(for_image.reasoning_effort, std::nullopt);
}

TEST(RequestFromNewMessage, OneUserTextAndNoSetting) {
  const auto request = request_from_new_message(xstd::SharedString("Summarize"), xstd::SharedString("model-b"));
  EXPECT_EQ(request.model_id, xstd::SharedString("model-b"));
  ASSERT_EQ(request.messages.size(), 1u);
  const auto* user = std::get_if<ai::api::UserMessage>(&request.messages[0]);
  ASSERT_NE(user, nullptr);
  // A new message is sent as a plain text form, not as a list with one Text part.
  const auto* text = std::get_if<xstd::SharedString>(&user->content.form());
  ASSERT_NE(text, nullptr) << "one text, not a list";
  EXPECT_EQ(*text, xstd::SharedString("Summarize"));
  // Every optional setting stays unset, so none is sent with a made-up default.
  EXPECT_EQ(request.is_web_search_enabled, std::nullopt);
  EXPECT_EQ(request.reasoning_effort, std::nullopt);
  EXPECT_EQ(request.system_prompt, std::nullopt);
  EXPECT_EQ(request.temperature, std::nullopt);
  EXPECT_EQ(request.output_token_limit, std::nullopt);
  EXPECT_EQ(request.presence_penalty, std::nullopt);
  EXPECT_EQ(request.frequency_penalty, std::nullopt);
  EXPECT_EQ(request.top_p, std::nullopt);
  EXPECT_EQ(request.top_k, std::nullopt);
}

TEST(ConvertRequest, ConvertsEveryMessageOnTheRuntime) {
  xdirs::testing::TempDir temp;
  // The stream is a temporary, so the text is flushed and the file closed before the conversion
  // opens it.
  std::ofstream(temp.path() / "notes.txt") << "attached";
  auto history = history_of_ten();
  // Replaces the text "m10" with a list of a text and a file, so that one message has something to
  // convert and the other, m9, does not.
  history.back().content =
      ai::api::content_from_parts({ai::api::Text{"see file"},
                                   ai::api::file(temp.path() / "notes.txt", xstd::SharedString("notes"),
                                                 xfile::FileType::Txt)
                                       .into_part()});
  // At this stage the file is still a File part; building the request does not read it.
  const auto stored = request_from_messages(history, language_model(false, false), std::nullopt,
                                            RequestSettings{.message_context_limit = 1, .temperature = 0.5});

  xruntime::testing::MainLoop loop;
  xruntime::Runtime runtime(1);
  // The conversion has to run on a blocking thread. Borrowing stored and temp is fine, as wait
  // returns after the task has ended.
  const auto converted = loop.wait(xruntime::testing::join(runtime.handle().spawn_blocking(
      [&] { return convert_request_contents(stored, temp.path()); })));
  ASSERT_TRUE(converted);
  // The file has become a second text, which content_text joins to the first with a blank line; m9
  // comes through unchanged.
  EXPECT_EQ(texts(*converted), (std::vector<std::string>{"m9", "see file\n\nFile name: notes:\n\nFile content: attached"}));
  // Conversion changes the messages and must carry the remaining fields over.
  EXPECT_EQ(converted->temperature, 0.5);
  EXPECT_EQ(converted->model_id, stored.model_id);
}

}  // namespace
}  // namespace lomira_ai_chat::xai::language_model
