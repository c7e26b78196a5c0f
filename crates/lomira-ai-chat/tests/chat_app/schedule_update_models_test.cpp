#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "ai/provider/provider_entity.h"
#include "http_client/testing/test_server.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/chat_app/schedule_update_models.h"
#include "lomira_ai_chat/testing/chat_app.h"
#include "xlog/testing/log_capture.h"
#include "xai_chat/content_test_support.h"
#include "zuda/app/app_templates.h"

namespace lomira_ai_chat::chat_app {
namespace {

using namespace std::chrono_literals;
using http_client::testing::Reply;
using http_client::testing::TestServer;
using zuda::App;

TEST(RefreshWait, HourlyAfterASuccessAndAGrowingRetryAfterFailures) {
  const std::pair<int, std::chrono::seconds> table[] = {
      {0, 3600s}, {1, 30s}, {2, 60s}, {3, 120s}, {7, 1920s}, {8, 3600s}, {1000, 3600s},
  };
  for (const auto& [failures, wait] : table) EXPECT_EQ(refresh_wait(failures), wait) << failures;
}

// Times since the loop started: the wait, then on to the provider's quarter
// of a second, whatever the fetch before took.
TEST(NextModelsRequest, EachProviderFetchesInItsOwnQuarterOfASecond) {
  struct Case {
    std::chrono::milliseconds now, wait;
    std::size_t position;
    std::chrono::milliseconds next;
  };
  const Case table[] = {
      // The first fetches: 1 s, then a quarter second apart.
      {0ms, 1s, 0, 1000ms},
      {0ms, 1s, 1, 1250ms},
      {0ms, 1s, 2, 1500ms},
      {0ms, 1s, 3, 1750ms},
      // Retries of fetches that failed at once.
      {1003ms, 30s, 0, 32000ms},
      {1252ms, 30s, 1, 32250ms},
      {1500ms, 30s, 2, 31500ms},
      // A fetch that took long to fail keeps its slot rather than take the next one's.
      {1900ms, 30s, 0, 32000ms},
      {1480ms, 30s, 1, 32250ms},
      {2010ms, 60s, 3, 62750ms},
      // A key arrived: the next slot.
      {4100ms, 0s, 2, 4500ms},
      {4500ms, 0s, 2, 4500ms},
      // Hourly after a success.
      {3'600'250ms, 3600s, 1, 7'200'250ms},
      // A fifth provider would share the first one's slot.
      {0ms, 1s, 4, 1000ms},
  };
  for (const auto& [now, wait, position, next] : table) {
    EXPECT_EQ(next_models_request(now, wait, position), next) << now.count() << " ms + " << wait.count() << " ms, provider " << position;
  }
}

bool logged(const xlog::testing::LogCapture& capture, xlog::Level level, std::string_view text) {
  for (const auto& message : capture.messages(level)) {
    if (message.find(text) != std::string::npos) return true;
  }
  return false;
}

constexpr std::string_view kLmStudioModels =
    R"({"data":[{"id":"qwen","object":"model","type":"llm","publisher":"q","arch":"qwen2",)"
    R"("compatibility_type":"gguf","quantization":"Q4_K_M","state":"loaded","max_context_length":32768}]})";

bool offers(const zuda::Entity<AppState>& state, ai::provider::Member member, std::string_view id, App& app) {
  for (const auto& offered : *state.read(app).provider_model_vec_entity.read(app)) {
    if (offered.provider().member() == member && offered.model().id() == id) return true;
  }
  return false;
}

// On virtual time: the first fetch 1 s after the start, the retry 30 s
// after the failure and not sooner.
TEST(ScheduleUpdateModels, AFailedFetchIsRetriedUntilTheServerAnswers) {
  testing::ChatApp f(testing::ChatApp::kVirtualTime);
  TestServer server;
  server.route("GET", "/api/v0/models", Reply::text(500, "starting"));
  xlog::testing::LogCapture capture;
  const auto client = tests::new_http_client();
  f.start_http_client(*client);
  const auto state = f.update([&](App& app) {
    auto state = app_state_entity(client, app);
    const auto lm_studio = state.read(app).lm_studio_provider_entity;
    ai::provider::save_api_base(app, lm_studio, xstd::SharedString(server.url("")));
    schedule_update_models({lm_studio}, app);
    return state;
  });

  ASSERT_TRUE(f.serve_until([&](App&) {
    return logged(capture, xlog::Level::Warn, "Failed to request models, provider_name=LM Studio");
  }));
  EXPECT_TRUE(logged(capture, xlog::Level::Warn, "LM Studio request models error: 500"));
  server.route("GET", "/api/v0/models", Reply::json(200, std::string(kLmStudioModels)));
  ASSERT_TRUE(f.loop.advance_clock(29s));
  EXPECT_EQ(server.request_count(), 1u);

  ASSERT_TRUE(f.serve_until([&](App& app) { return offers(state, ai::provider::Member::LMStudio, "qwen", app); }));
  EXPECT_EQ(server.request_count(), 2u);
}

// The warning of a failed fetch names what the server sent by a preview,
// not by the whole error reply.
TEST(ScheduleUpdateModels, AFailureIsLoggedWithAPreviewOfTheErrorReply) {
  testing::ChatApp f;
  TestServer server;
  server.route("GET", "/api/v0/models", Reply::text(500, std::string(16'000, 'e')));
  xlog::testing::LogCapture capture;
  f.update([&](App& app) {
    auto state = app_state_entity(tests::new_http_client(), app);
    const auto lm_studio = state.read(app).lm_studio_provider_entity;
    ai::provider::save_api_base(app, lm_studio, xstd::SharedString(server.url("")));
    schedule_update_models({lm_studio}, app);
  });
  ASSERT_TRUE(f.serve_until([&](App&) {
    return logged(capture, xlog::Level::Warn, "Failed to request models, provider_name=LM Studio");
  }));
  for (const auto& message : capture.messages(xlog::Level::Warn)) EXPECT_LT(message.size(), 1'000u);
}

// Without a key no fetch can succeed, so none is tried again until a key
// comes (from the secret store after the start, or the settings); then the
// list is fetched with it in the provider's next slot.
TEST(ScheduleUpdateModels, WithoutAPublicAiKeyNothingIsSentUntilAKeyComes) {
  testing::ChatApp f(testing::ChatApp::kVirtualTime);
  TestServer server;
  server.route("GET", "/v1/models",
               Reply::json(200, R"({"data":[{"id":"swiss-ai/apertus","object":"model","created":1,"owned_by":"s"}]})"));
  xlog::testing::LogCapture capture;
  const auto client = tests::new_http_client();
  f.start_http_client(*client);
  const auto publicai = f.update([&](App& app) {
    auto publicai = app_state_entity(client, app).read(app).publicai_co_provider_entity;
    ai::provider::save_api_base(app, publicai, xstd::SharedString(server.url("")));
    schedule_update_models({publicai}, app);
    return publicai;
  });
  ASSERT_TRUE(f.serve_until([&](App&) {
    return logged(capture, xlog::Level::Warn, "Provide your PublicAI.co/SwissAI API key in settings to continue");
  }));
  EXPECT_TRUE(logged(capture, xlog::Level::Warn, "Failed to request models, provider_name=PublicAI.co"));

  ASSERT_TRUE(f.loop.advance_clock(2h));
  EXPECT_EQ(std::ranges::count_if(capture.messages(xlog::Level::Warn),
                                  [](const std::string& message) { return message.contains("Failed to request models"); }),
            1);
  EXPECT_EQ(server.request_count(), 0u);

  f.update([&](App& app) { ai::provider::save_api_key(app, publicai, "test-key"); });
  ASSERT_TRUE(f.serve_until([&](App&) { return server.request_count() == 1; }));
  EXPECT_EQ(server.requests()[0].header("authorization"), "Bearer test-key");
}

}  // namespace
}  // namespace lomira_ai_chat::chat_app
