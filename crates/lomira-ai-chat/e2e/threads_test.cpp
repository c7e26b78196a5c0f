// One message to three models at once, each answering in its own lane.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "http_client/testing/reply.h"
#include "lomira_ai_chat/testing/local_providers.h"
#include "lomira_ai_chat/testing/program_run.h"
#include "support/app_in_process.h"
#include "support/chat_steps.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/element/element_id.h"
#include "zuda/testing/element_locator.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::tests {

using namespace lomira_ai_chat::testing;

namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Counts the lanes of the open conversation, one thread each.
std::size_t thread_count(const AppInProcess& program, const zuda::App& app) {
  return program.window_state().read(app).conversation_entity.read(app).thread_vec_entity.entities(app).size();
}

// The model each chat request asked for.
std::vector<std::string> requested_models(const http_client::testing::TestServer& server) {
  std::vector<std::string> models;
  for (const auto& request : server.requests()) {
    // Other methods are skipped, so that fetching a model list does not count as a chat request.
    if (request.method != "POST") continue;
    // A JSON object without "model" adds an empty string, so the request still counts.
    models.push_back(nlohmann::json::parse(request.body, nullptr, false).value("model", ""));
  }
  return models;
}

// The lane at `position` answers with `model_id`, chosen in its drawer.
::testing::AssertionResult choose_lane_model(AppInProcess& program, std::size_t position, std::string_view model_id) {
  // Every lane holds the same "EditThread" elements. The position in the lane's id tells them
  // apart: position 1 is the second lane.
  const zuda::element::ElementId lane(xstd::SharedString("Resizable"), position);
  if (auto opened = program.click({lane, "EditThread", "EditThread"}); !opened) return opened;
  if (auto shown = program.serve_until_drawn("the lane's drawer", [](const zuda::window::Window& window) {
        return zuda::testing::element_count(window, {"DrawerContent", "ProviderModelSelect", "ProviderModelSelectTrigger"}) == 1;
      });
      !shown) {
    return shown;
  }
  // The path starts at the drawer, which keeps this picker distinct from the one in the
  // conversation's input.
  if (auto picked = pick_model(program, {"DrawerContent", "ProviderModelSelect", "ProviderModelSelectTrigger"}, model_id);
      !picked) {
    return picked;
  }
  // Picking a row closes the list, but what matters for sending is the thread's own setting, so
  // this waits until it holds the model. The position must be that of an existing thread, since
  // at() throws otherwise.
  if (auto chosen = program.serve_until("the lane's model", [&](zuda::AppManager& manager) {
        const zuda::App& app = manager.app();
        const auto threads = program.window_state().read(app).conversation_entity.read(app).thread_vec_entity.entities(app);
        const auto& model = threads.at(position).read(app).settings.model_id;
        return model && model->view() == model_id;
      });
      !chosen) {
    return chosen;
  }
  if (auto closed = program.click({"DrawerContent", "X"}); !closed) return closed;
  // The step ends only when no backdrop is drawn, so that the next lane's click starts from a page
  // without a drawer.
  return program.serve_until_drawn("the drawer closed", [](const zuda::window::Window& window) {
    return zuda::testing::element_count(window, {"PopperBackdrop"}) == 0;
  });
}

// Each lane's last message.
std::vector<std::string> last_replies(const AppInProcess& program, const zuda::App& app) {
  // Always three entries, in lane order. A lane with no thread or no messages yet gives an empty
  // string, so callers can compare the whole vector while replies are still streaming.
  std::vector<std::string> replies;
  for (std::size_t lane = 0; lane < 3; ++lane) {
    const auto messages = thread_messages(program, lane, app);
    replies.push_back(messages && !messages->empty() ? text_of(messages->back()) : std::string());
  }
  return replies;
}

// Builds three lanes, gives each its own model, and sends one message to all of them. The gate is
// what proves the requests overlap: no reply can finish before it opens, and it opens only after
// three requests have been counted. A program that waited for one reply before sending the next
// request would fail at that count.
TEST(ThreeAtOnce, OneEnterSendsToThreeModelsWhoseRepliesStreamSideBySide) {
  LocalProviders providers;
  providers.list_lm_studio_models({"qwen3-8b", "gemma-3-4b"});
  providers.list_ollama_models({"llama3.2:3b"});
  // Every reply waits after its first word until all three requests are in.
  http_client::testing::Gate all_asked;
  // Both LM Studio lanes get this same text, so the final comparison expects it twice.
  providers.lm_studio_replies("Hello from LM Studio.", all_asked);
  providers.ollama_replies("Hello from Ollama.", all_asked);
  write_app_config(providers.config());
  AppInProcess program;

  ASSERT_TRUE(open_new_conversation(program));
  ASSERT_TRUE(choose_model(program, "qwen3-8b"));
  ASSERT_TRUE(program.click({"CreateConversationAndThreads"}));
  // Creating the conversation this way leaves two threads; the third is added from the title bar
  // below.
  ASSERT_TRUE(program.serve_until("two lanes", [&](zuda::AppManager& manager) {
    return thread_count(program, manager.app()) == 2;
  }));
  // The button belongs to the conversation's page, which may be drawn later than the threads
  // appear in the state.
  ASSERT_TRUE(program.serve_until_drawn("the title bar's new thread", [](const zuda::window::Window& window) {
    return zuda::testing::element_count(window, {"CreateThread"}) == 1;
  }));
  ASSERT_TRUE(program.click({"CreateThread"}));
  ASSERT_TRUE(program.serve_until("three lanes", [&](zuda::AppManager& manager) {
    return thread_count(program, manager.app()) == 3;
  }));
  // The third lane's position is 2. Its edit button must be drawn before choose_lane_model can
  // click it.
  ASSERT_TRUE(program.serve_until_drawn("the third lane", [](const zuda::window::Window& window) {
    return zuda::testing::element_count(window, {zuda::element::ElementId(xstd::SharedString("Resizable"), 2u),
                                                 "EditThread", "EditThread"}) == 1;
  }));
  // choose_model waited only for LM Studio's list, which also offers gemma-3-4b. Ollama's list
  // comes from another server and may arrive later.
  ASSERT_TRUE(model_on_offer(program, "llama3.2:3b"));
  ASSERT_TRUE(choose_lane_model(program, 1, "gemma-3-4b"));
  ASSERT_TRUE(choose_lane_model(program, 2, "llama3.2:3b"));

  ASSERT_TRUE(write_in_input(program, "Hello, all three"));
  press_enter();
  // Lanes 0 and 1 ask LM Studio and lane 2 asks Ollama, hence two and one.
  ASSERT_TRUE(program.serve_until("three requests", [&](zuda::AppManager&) {
    return requested_models(providers.lm_studio).size() == 2 && requested_models(providers.ollama).size() == 1;
  }));
  // The two lanes send independently, so their requests may arrive in either order.
  EXPECT_THAT(requested_models(providers.lm_studio), UnorderedElementsAre("qwen3-8b", "gemma-3-4b"));
  EXPECT_THAT(requested_models(providers.ollama), ElementsAre("llama3.2:3b"));
  // The first lane's model then names the conversation.
  providers.lm_studio_replies("Greetings");
  // Opened only now that the naming reply is set: the naming request follows the first lane's
  // reply, which cannot finish before this.
  all_asked.open();
  // A partly streamed reply differs from the full text, so the wait ends only when all three are
  // complete.
  ASSERT_TRUE(program.serve_until("every lane's reply", [&](zuda::AppManager& manager) {
    return last_replies(program, manager.app()) ==
           std::vector<std::string>{"Hello from LM Studio.", "Hello from LM Studio.", "Hello from Ollama."};
  }));
  program.screenshot_at_rest("three-at-once");
}

}  // namespace
}  // namespace lomira_ai_chat::tests
