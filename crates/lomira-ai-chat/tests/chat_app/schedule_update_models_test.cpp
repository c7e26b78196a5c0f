#include <gmock/gmock.h>
#include <gtest/gtest.h>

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
      {0, 3600s}, {1, 5s}, {2, 10s}, {3, 20s}, {10, 2560s}, {11, 3600s}, {1000, 3600s},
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
      {1003ms, 5s, 0, 7000ms},
      {1252ms, 5s, 1, 7250ms},
      {1500ms, 5s, 2, 6500ms},
      // A fetch that took long to fail keeps its slot rather than take the next one's.
      {1900ms, 5s, 0, 7000ms},
      {1480ms, 5s, 1, 7250ms},
      {2010ms, 10s, 3, 12750ms},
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

// The refresh runs on the real clock: the first fetch 1 s after the start,
// the retry 5 s after the failure.
TEST(ScheduleUpdateModels, AFailedFetchIsRetriedUntilTheServerAnswers) {
  testing::ChatApp f;
  TestServer server;
  server.route("GET", "/api/v0/models", Reply::text(500, "starting"));
  xlog::testing::LogCapture capture;
  const auto state = f.update([&](App& app) {
    auto state = app_state_entity(tests::new_http_client(), app);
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

  ASSERT_TRUE(f.serve_until([&](App& app) {
    for (const auto& offered : *state.read(app).provider_model_vec_entity.read(app)) {
      if (offered.provider().member() == ai::provider::Member::LMStudio && offered.model().id() == "qwen") {
        return offered.model().is_enabled();
      }
    }
    return false;
  }));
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

TEST(ScheduleUpdateModels, WithoutAPublicAiKeyNothingIsSent) {
  testing::ChatApp f;
  TestServer server;
  xlog::testing::LogCapture capture;
  f.update([&](App& app) {
    auto state = app_state_entity(tests::new_http_client(), app);
    const auto publicai = state.read(app).publicai_co_provider_entity;
    ai::provider::save_api_base(app, publicai, xstd::SharedString(server.url("")));
    schedule_update_models({publicai}, app);
  });
  ASSERT_TRUE(f.serve_until([&](App&) {
    return logged(capture, xlog::Level::Warn, "Provide your PublicAI.co/SwissAI API key in settings to continue");
  }));
  EXPECT_TRUE(logged(capture, xlog::Level::Warn, "Failed to request models, provider_name=PublicAI.co"));
  EXPECT_EQ(server.request_count(), 0u);
}

}  // namespace
}  // namespace lomira_ai_chat::chat_app
