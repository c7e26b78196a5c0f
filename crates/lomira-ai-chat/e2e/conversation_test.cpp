// Writing the first message of a conversation, as a new user does, to a
// model of a local server.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "http_client/testing/reply.h"
#include "lomira_ai_chat/testing/local_providers.h"
#include "lomira_ai_chat/testing/program_run.h"
#include "lomira_ai_chat/xai_chat/conversation_input.h"
#include "support/app_in_process.h"
#include "support/chat_steps.h"
#include "support/display_scale.h"
#include "support/window_pixels.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/testing/element_locator.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::tests {

using namespace lomira_ai_chat::testing;

namespace {

using ::testing::HasSubstr;

TEST(NewConversation, WithoutAModelEnterShowsAToastAndKeepsTheText) {
  AppInProcess program("lomira_ai_chat::xtoaster=debug,lomira_ai_chat::xdb::init=debug");
  // Nothing in the window has the focus yet.
  ASSERT_TRUE(new_conversation_by_keys(program));
  ASSERT_TRUE(write_in_input(program, "Hello there"));
  press_enter();

  ASSERT_TRUE(program.serve_until("the toast's line in the log", [&](zuda::AppManager&) {
    return program.log().find("toast: \"Please select a model\"") != std::string::npos;
  }));
  // It slides down from under the 48 px title bar into place.
  ASSERT_TRUE(program.serve_until_drawn("the toast in place", [](const zuda::window::Window& window) {
    return zuda::testing::element_count(window, {"Toast"}) == 1 &&
           zuda::testing::element_bounds(window, {"Toast"})->origin.y.value >= 56.0f;
  }));
  const zuda_gl::RgbaImage frame = program.screenshot("no-model-toast");
  // Top right, 8 px in from the right edge and below the title bar, white;
  // the title bar's strip above it keeps its own colour.
  const auto toast = in_main_window(program, {"Toast"});
  ASSERT_TRUE(toast);
  EXPECT_EQ(std::pair(toast->origin.y.value, (toast->origin.x + toast->size.width).value), std::pair(56.0f, 892.0f));
  EXPECT_EQ(pixel_hex(frame, 880, 68), "#ffffff");
  EXPECT_EQ(pixel_hex(frame, 880, 20), "#f9f9fb");

  program.with_main_window([&](zuda::window::Window&, zuda::App& app) {
    EXPECT_EQ(input_text(program, app), "Hello there");
    EXPECT_EQ(program.window_state().read(app).transient_conversation_entity.read(app).message_content,
              std::optional<xstd::SharedString>(xstd::SharedString("Hello there")));
  });
  // The database opens after the first frame; on a loaded machine the toast
  // can come before it is made.
  ASSERT_TRUE(program.serve_until("the database", [&](zuda::AppManager&) {
    return program.log().find("main db migrated") != std::string::npos;
  }));
  EXPECT_EQ(query_text(app_database_file(), "SELECT count(*) FROM conversations"), "0");
}

// The chat requests a server received, in order.
std::vector<http_client::testing::RecordedRequest> chat_requests(const http_client::testing::TestServer& server) {
  std::vector<http_client::testing::RecordedRequest> posts;
  for (auto& request : server.requests()) {
    if (request.method == "POST") posts.push_back(std::move(request));
  }
  return posts;
}

// "<role>: <text>" for each message of the open conversation's first thread.
std::vector<std::string> first_thread(const AppInProcess& program, const zuda::App& app) {
  std::vector<std::string> lines;
  for (const xmodels::Message& message : thread_messages(program, 0, app).value_or(std::vector<xmodels::Message>{})) {
    lines.push_back(std::string(message.role == ai::api::Role::User ? "user: " : "assistant: ") + text_of(message));
  }
  return lines;
}

// At scale 1 and, as on a high-density screen, at scale 2.
class OneReply : public ::testing::TestWithParam<DisplayScale> {};

TEST_P(OneReply, StreamsIntoItsThreadIsStoredAndNamesTheConversation) {
  constexpr std::string_view kQuestion = "What is the capital of France?";
  constexpr std::string_view kAnswer = "Paris is the capital of France.";
  const DisplayScale scale = GetParam();
  use_display_scale(scale);
  LocalProviders providers;
  providers.list_lm_studio_models({"qwen3-8b", "gemma-3-4b"});
  http_client::testing::Gate rest_of_reply;
  providers.lm_studio_replies(kAnswer, rest_of_reply);
  write_app_config(providers.config());
  AppInProcess program;

  ASSERT_TRUE(open_new_conversation(program));
  ASSERT_TRUE(choose_model(program, "qwen3-8b"));
  ASSERT_TRUE(write_in_input(program, kQuestion));
  // The page as the user sees it before sending: the question in the input,
  // the model in its picker.
  EXPECT_TRUE(program.matches_reference(reference_name("new_conversation_typed", scale)));
  press_enter();

  ASSERT_TRUE(program.serve_until("the chat request", [&](zuda::AppManager&) {
    return chat_requests(providers.lm_studio).size() == 1;
  }));
  const auto request = nlohmann::json::parse(chat_requests(providers.lm_studio)[0].body, nullptr, false);
  EXPECT_EQ(request.value("model", ""), "qwen3-8b");
  EXPECT_THAT(request.dump(), HasSubstr(kQuestion));
  // The first word arrives; the server holds the rest.
  ASSERT_TRUE(program.serve_until("the first word", [&](zuda::AppManager& manager) {
    return first_thread(program, manager.app()) ==
           std::vector<std::string>{"user: " + std::string(kQuestion), "assistant: Paris"};
  }));

  // The title the program asks for once the reply has ended.
  providers.lm_studio_replies("Capital of France");
  rest_of_reply.open();
  ASSERT_TRUE(program.serve_until("the whole reply", [&](zuda::AppManager& manager) {
    return first_thread(program, manager.app()) ==
           std::vector<std::string>{"user: " + std::string(kQuestion), "assistant: " + std::string(kAnswer)};
  }));
  ASSERT_TRUE(program.serve_until("the conversation named", [&](zuda::AppManager& manager) {
    const zuda::App& app = manager.app();
    const auto previews = program.window_state().read(app).conversation_preview_vec_entity.entities(app);
    return previews.size() == 1 && previews[0].read(app).name == xstd::SharedString("Capital of France");
  }));
  ASSERT_EQ(chat_requests(providers.lm_studio).size(), 2u);
  EXPECT_THAT(chat_requests(providers.lm_studio)[1].body, HasSubstr("Summarize title"));

  EXPECT_EQ(query_text(app_database_file(), "SELECT name FROM conversations"), "Capital of France");
  EXPECT_EQ(query_text(app_database_file(), "SELECT group_concat(role, ',') FROM messages ORDER BY id"),
            "User,Assistant");
  EXPECT_THAT(query_text(app_database_file(), "SELECT content FROM messages WHERE role = 'User'").value_or(""),
              HasSubstr(kQuestion));
  EXPECT_THAT(query_text(app_database_file(), "SELECT content FROM messages WHERE role = 'Assistant'").value_or(""),
              HasSubstr(kAnswer));
  // The question's bubble on the right, the reply on the left with its
  // actions, the emptied input below.
  EXPECT_TRUE(program.matches_reference(reference_name("conversation_replied", scale)));
}

INSTANTIATE_TEST_SUITE_P(Scales, OneReply, kDisplayScales, display_scale_name);

}  // namespace
}  // namespace lomira_ai_chat::tests
