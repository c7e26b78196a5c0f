#pragma once

// What the tests of sending and replying share, beside the record
// operations' harness: a chat window with an open stored conversation whose
// threads name providers that send to a local TestServer, the replies that
// server plays (streamed events, refusals, images), and ways to read a
// reply in memory and in its row.
//
//   Replies f;                                  // window, app state, server
//   const auto id = f.open({f.lm_studio_thread()});
//   f.server.route("POST", "/v1/chat/completions", Reply::event_stream(...));
//   f.type("Hello");
//   f.send();
//   ASSERT_TRUE(f.serve_until_stored(reads("SELECT ...", {...})));

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "../operations_support.h"
#include "ai/api/content_json.h"
#include "ai/provider/provider.h"
#include "content_test_support.h"
#include "http_client/app_client.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/chat_db/conversation.h"
#include "lomira_ai_chat/chat_db/thread.h"
#include "lomira_ai_chat/testing/chat_window.h"
#include "lomira_ai_chat/xai_chat/conversation.h"
#include "lomira_ai_chat/xai_chat/message_operations.h"
#include "lomira_ai_chat/testing/shown_toasts.h"
#include "xstd/base64.h"

namespace lomira_ai_chat::tests {

using ai::provider::Member;
using ai::provider::Provider;
using http_client::testing::Gate;
using http_client::testing::Reply;
using http_client::testing::TestServer;
using xmodels::AsyncStatus;
using xmodels::Message;

// ---- What the server plays ------------------------------------------------------

// Chat-completions "data:" events (LM Studio and the other members of that form).
inline std::string completion_event(std::string_view text) {
  return fmt::format(
      R"(data: {{"id":"c1","object":"chat.completion.chunk","created":1,"model":"local","choices":[{{"index":0,"delta":{{"content":"{}"}},"finish_reason":null}}]}})"
      "\n\n",
      text);
}
inline const std::string kCompletionDone = "data: [DONE]\n\n";

// The response events of OpenAI's streamed replies, which carry the reply's
// id and generated images.
inline std::string response_created(std::string_view id) {
  return fmt::format(
      R"(data: {{"type":"response.created","sequence_number":0,"response":{{"created_at":1,"id":"{}","incomplete_details":null,)"
      R"("instructions":null,"max_output_tokens":null,"metadata":{{}},"model":"gpt-4o","output":[],)"
      R"("parallel_tool_calls":true,"previous_response_id":null,"reasoning":{{"effort":null,"summary":null}},)"
      R"("service_tier":"auto","status":"in_progress","temperature":1.0,"text":{{"format":{{"type":"text"}}}},)"
      R"("tool_choice":"auto","tools":[],"top_p":1.0,"truncation":"disabled","usage":null,"store":true,"user":null}}}})"
      "\n\n",
      id);
}
inline std::string response_delta(std::string_view text) {
  return fmt::format(
      R"(data: {{"type":"response.output_text.delta","item_id":"msg_1","output_index":0,"content_index":0,"delta":"{}","sequence_number":1}})"
      "\n\n",
      text);
}
inline std::string response_image(const std::string& bytes) {
  return fmt::format(
      R"(data: {{"type":"response.output_item.done","output_index":0,"sequence_number":2,"item":{{"type":"image_generation_call","id":"ig_1","status":"completed","result":"{}"}}}})"
      "\n\n",
      xstd::base64::encode(bytes));
}
inline std::string response_error(std::string_view message) {
  return fmt::format(R"(data: {{"type":"error","code":"server_error","message":"{}","sequence_number":3}})"
                     "\n\n",
                     message);
}

// An image reply listing `images` as Base64.
inline std::string gpt_image_reply(const std::vector<std::string>& images) {
  std::string data;
  for (const auto& image : images) {
    if (!data.empty()) data += ",";
    data += fmt::format(R"({{"b64_json":"{}"}})", xstd::base64::encode(image));
  }
  return fmt::format(
      R"({{"data":[{}],"output_format":"png","size":"1024x1024","usage":{{"input_tokens":1,)"
      R"("input_tokens_details":{{"image_tokens":0,"text_tokens":1}},"output_tokens":1,"total_tokens":2}}}})",
      data);
}

// ---- The window ---------------------------------------------------------------

// A thread's provider and model, offered in the application state.
struct Offered {
  Provider provider;
  ai::api::Model model;
};

inline std::string stored_json(const ai::api::Content& content) { return ok(ai::api::content_to_json(content)); }
inline std::string stored_json(const std::optional<ai::api::Content>& content) {
  return content ? stored_json(*content) : "NULL";
}

class Replies : public ::testing::Test {
 public:
  Replies() { connect(); }
  // On the data folder `before_opening` lays out (ChatApp).
  explicit Replies(const std::function<void(ChatApp&)>& before_opening) : f(before_opening) { connect(); }

  // The window's searches and links go to the server.
  void connect() {
    f.update([&](zuda::App& app) {
      http_client::init(app, client);
      state.update(app, [&](AIChatWindowState& window, zuda::Context<AIChatWindowState>&) {
        window.link_sources = xai_chat::LinkSources{
            .search_engine = {.scheme = "http",
                              .host = "127.0.0.1:" + std::to_string(server.port()),
                              .domain = "search.test"},
            .tests_only_admitted = {address_of(server)},
        };
      });
    });
  }

  // LM Studio on the server, with a model of its own.
  Offered lm_studio(std::string model_id = "local-model") const {
    Provider provider(Member::LMStudio, client);
    provider.set_api_base_(xstd::SharedString(server.url("")));
    return Offered{provider, ai::api::LanguageModel{.id = xstd::SharedString(std::move(model_id)),
                                                    .name = xstd::SharedString("Local"),
                                                    .is_enabled = true}};
  }
  // OpenAI on the server with a key; `model_id` from its catalogue.
  Offered open_ai(std::string_view model_id) const { return catalogued(Member::OpenAI, model_id); }
  // `member` on the server with a key; `model_id` from its catalogue.
  Offered catalogued(Member member, std::string_view model_id) const {
    Provider provider(member, client);
    provider.set_api_base_(xstd::SharedString(server.url("")));
    provider.set_api_key_(xstd::SharedString("test-key"));
    for (const auto& model : provider.models()) {
      if (model.id() == model_id) return Offered{provider, model};
    }
    ADD_FAILURE() << "no model " << model_id << " of " << provider.id().view();
    return Offered{provider, ai::api::LanguageModel{}};
  }

  // Offers the models in the application state, in this order.
  void offer(const std::vector<Offered>& offered) {
    f.update([&](zuda::App& app) {
      std::vector<ai::provider::ProviderModel> models;
      for (const auto& entry : offered) models.emplace_back(entry.provider, entry.model);
      ai_ui::provider_model_select::replace_provider_models(app_state.read(app).provider_model_vec_entity,
                                                            std::move(models), app);
    });
  }

  // Stores a conversation whose threads name `threads` (none: a thread
  // without a model), offers those models and opens it. Returns the thread ids.
  std::vector<std::int64_t> open(const std::vector<std::optional<Offered>>& threads, bool is_web_search_enabled = false) {
    std::vector<Offered> offered;
    std::vector<xmodels::TransientThread> settings;
    for (const auto& thread : threads) {
      xmodels::TransientThread transient;
      if (thread) {
        transient.provider_id = thread->provider.id();
        transient.model_id = thread->model.id();
        offered.push_back(*thread);
      }
      settings.push_back(transient);
    }
    offer(offered);
    const auto ids = run(f, store_conversation(settings, is_web_search_enabled));
    open_conversation(f, state, ids.front());
    f.update([&](zuda::App& app) {
      state.read(app).conversation_entity.update(
          app, [&](xmodels::Conversation& open, zuda::Context<xmodels::Conversation>&) {
            open.is_web_search_enabled = is_web_search_enabled;
          });
    });
    return std::vector<std::int64_t>(ids.begin() + 1, ids.end());
  }

  // The conversation id, then the thread ids.
  static Future<std::vector<std::int64_t>> store_conversation(std::vector<xmodels::TransientThread> threads,
                                                              bool is_web_search_enabled) {
    auto connection = ok(co_await chat_db::MAIN_DB.acquire());
    std::vector<std::int64_t> ids;
    ids.push_back(ok(co_await chat_db::create_conversation(connection, std::nullopt, std::nullopt, is_web_search_enabled)));
    for (const auto& thread : threads) ids.push_back(ok(co_await chat_db::create_thread(connection, ids.front(), thread)));
    co_return ids;
  }

  // What the user typed (and attached), as the input would hold it.
  void type(std::string text, const std::vector<std::filesystem::path>& files = {}) {
    f.update([&](zuda::App& app) {
      const auto& window = state.read(app);
      window.conversation_input_text_area.update(
          app, [&](headless::text_area::TextArea& area, zuda::Context<headless::text_area::TextArea>& cx) {
            area.set_text_notify_(xstd::SharedString(std::move(text)), cx);
          });
      auto attachments = window.transient_conversation_entity.read(app).file_path_vec_entity;
      for (const auto& file : files) attachments.add_entity_object(file, app);
    });
  }

  // The input's send action.
  void send() {
    f.update([&](zuda::App& app) {
      xai_chat::send_conversation_message(state.read(app).conversation_input_text_area, state, app_state, app);
    });
  }

  // ---- Reading the outcome ----------------------------------------------------

  // Each reader comes in two forms: inside an update (a serve_until
  // condition) and from the test's own code.
  // Every toast the window has shown, oldest first, also those that have
  // closed by themselves since.
  std::vector<std::string> toasts(zuda::App&) const { return shown_toasts.texts(); }
  std::vector<std::string> toasts() const { return shown_toasts.texts(); }

  // The thread's messages in memory, as copies.
  std::vector<Message> messages(zuda::App& app, std::int64_t thread_id) const {
    std::vector<Message> copies;
    const auto* thread = state.read(app).thread(thread_id, app);
    if (thread == nullptr) return copies;
    for (const auto& message : thread->message_vec_entity.entities(app)) copies.push_back(message.read(app));
    return copies;
  }
  std::vector<Message> messages(std::int64_t thread_id) {
    return f.update([&](zuda::App& app) { return messages(app, thread_id); });
  }
  std::optional<Message> message(zuda::App& app, std::int64_t thread_id, std::int64_t message_id) const {
    for (auto& message : messages(app, thread_id)) {
      if (message.id == message_id) return message;
    }
    return std::nullopt;
  }
  std::optional<Message> message(std::int64_t thread_id, std::int64_t message_id) {
    return f.update([&](zuda::App& app) { return message(app, thread_id, message_id); });
  }

  // The reply's status is Completed (or the bound passed).
  bool serve_until_completed(std::int64_t thread_id, std::int64_t message_id) {
    return f.serve_until([&](zuda::App& app) {
      const auto reply = message(app, thread_id, message_id);
      return reply && reply->async_status == AsyncStatus::Completed;
    });
  }
  // The thread shows `count` messages.
  bool serve_until_shown(std::int64_t thread_id, std::size_t count) {
    return f.serve_until([&](zuda::App& app) { return messages(app, thread_id).size() == count; });
  }

  const xai_chat::MessageTaskManager& registry(zuda::App& app) const {
    return state.read(app).message_task_manager.read(app);
  }

  // The message's stored content (JSON, or "NULL") and provider id.
  std::vector<std::string> row(std::int64_t message_id) {
    return run(f, stored(fmt::format(
                      "SELECT coalesce(content, 'NULL') || ' | ' || coalesce(provider_message_id, 'NULL') FROM messages "
                      "WHERE id = {}",
                      message_id)));
  }

  ChatApp f;
  TestServer server;
  std::shared_ptr<http_client::HttpClient> client = new_http_client();
  zuda::Entity<AIChatWindowState> state = testing::open_chat_window(f).state;
  zuda::Entity<chat_app::AppState> app_state =
      f.update([&](zuda::App& app) { return chat_app::app_state_entity(client, app); });

 private:
  testing::ShownToasts shown_toasts =
      f.update([&](zuda::App& app) { return testing::ShownToasts(state.read(app).toaster, app); });
};

// The stop action of a reply's message: Ready, then its task removed.
inline void stop(Replies& t, std::int64_t thread_id, std::int64_t message_id) {
  t.f.update([&](zuda::App& app) { xai_chat::stop_generation(thread_id, message_id, t.state, app); });
}

}  // namespace lomira_ai_chat::tests
