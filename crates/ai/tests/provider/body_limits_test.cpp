// Replies that never end, from a server that misbehaves or means harm: each
// body the provider layer reads whole is read no further than its limit, and
// the failure says which limit it passed. Each case runs in a process of its
// own, whose peak memory is its own.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/provider/provider.h"
#include "http_client/testing/test_server.h"
#include "stream_http_client/testing/harness.h"
#include "xlog/testing/fresh_process.h"
#include "xlog/testing/log_capture.h"
#include "xlog/testing/resident_peak.h"
#include "xstd/shared_string.h"

namespace ai::provider::tests::body_limits {
namespace {

using http_client::testing::Reply;
using http_client::testing::TestServer;

// Typed as size_t so that the products in the memory bounds are computed in that type.
constexpr std::size_t kMiB = std::size_t{1} << 20;

// 256 MiB of `fill`, sent as chunks of 1 MiB the server holds once.
Reply endless(int status, std::string content_type, char fill) {
  // The total lies far above both reply limits, 16 KiB and 16 MiB, and above the memory bounds of
  // 32 and 64 MiB, so a reader that kept the whole body could not pass.
  return Reply::stream(status, std::move(content_type)).repeat(std::string(kMiB, fill), 256);
}

// Members are destroyed in reverse order, so the client declared last goes first, while the
// harness and the server still exist.
struct Exchange {
  TestServer server;
  stream_http_client::testing::Harness harness;
  std::shared_ptr<stream_http_client::StreamHttpClient> client =
      std::make_shared<stream_http_client::StreamHttpClient>(
          stream_http_client::StreamHttpClient::new_from_timeout(std::chrono::seconds(30)));

  // The local variable hides the method's name. Every provider gets a key, so that no case ends at
  // a key check before its request is sent.
  Provider provider(Member member) {
    Provider provider(member, client);
    provider.set_api_base_(xstd::SharedString(server.url("")));
    provider.set_api_key_(xstd::SharedString("test-key"));
    return provider;
  }
};

// The error text joins the status to the limit that was passed, and the log keeps one short line
// that ends in "...".
TEST(BodyLimits, AnEndlessErrorReplyEndsTheRequestWithTheStatusAndTheLimit) {
  // The memory reading begins once the server and its route are set up, so growth covers the
  // request alone. At most 32 MiB plus the allowance may be added while 256 MiB are on offer.
  EXPECT_IN_FRESH_PROCESS({
    Exchange exchange;
    exchange.server.route("POST", "/v1/responses", endless(502, "text/html", 'x'));
    const xlog::testing::LogCapture capture;
    const xlog::testing::ResidentPeak peak;
    api::Request chat{.model_id = xstd::SharedString("gpt-4o"),
                      .messages = {api::UserMessage{api::Content(xstd::SharedString("Hi"))}}};
    const auto stream = exchange.harness.run(exchange.provider(Member::OpenAI).request_stream_language(std::move(chat)));
    EXPECT_LT(peak.growth(), 32 * kMiB + xlog::testing::kQuarantineAllowance);
    ASSERT_FALSE(stream.has_value());
    EXPECT_EQ(stream.error().message(), "502 Bad Gateway (the error reply is larger than 16 KiB)");
    const auto lines = capture.messages(xlog::Level::Error);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_LT(lines[0].size(), 2048u) << "the line shows the start of the body only";
    EXPECT_THAT(lines[0], ::testing::EndsWith("xxx..."));
  });
}

// A list that succeeds may grow to 16 MiB, but the body of a failed status only to 16 KiB, so the
// status decides which limit applies.
TEST(BodyLimits, AnEndlessModelListFailsAtItsLimit) {
  struct Case {
    std::string label;
    Member member;
    std::string path;
    int status;
    // The outer message. For a failed status it names the status, and the limit is found only in
    // the cause.
    std::string message;
    // The innermost cause; for a list that is too large it equals the message.
    std::string cause;
  };
  const std::vector<Case> cases = {
      {"LM Studio", Member::LMStudio, "/api/v0/models", 200, "the model list is larger than 16 MiB",
       "the model list is larger than 16 MiB"},
      {"Ollama", Member::Ollama, "/api/tags", 200, "the model list is larger than 16 MiB",
       "the model list is larger than 16 MiB"},
      {"OpenRouter's failed status", Member::OpenRouter, "/api/v1/models", 503,
       "OpenRouter request models error: 503 Service Unavailable", "the error reply is larger than 16 KiB"},
      {"Ollama's failed status", Member::Ollama, "/api/tags", 500, "500 Internal Server Error",
       "the error reply is larger than 16 KiB"},
  };
  for (const Case& c : cases) {
    // The body is made of spaces, which JSON allows before a value, so no syntax error can end the
    // read ahead of the limit. The bound is 64 MiB here because up to 16 MiB may rightly be held.
    EXPECT_IN_FRESH_PROCESS({
      Exchange exchange;
      exchange.server.route("GET", c.path, endless(c.status, "application/json", ' '));
      const xlog::testing::ResidentPeak peak;
      const auto models = exchange.harness.run(exchange.provider(c.member).request_models());
      EXPECT_LT(peak.growth(), 64 * kMiB + xlog::testing::kQuarantineAllowance) << c.label;
      ASSERT_FALSE(models.has_value()) << c.label;
      EXPECT_EQ(models.error().message(), c.message) << c.label;
      EXPECT_EQ(models.error().root_cause(), c.cause) << c.label;
    }) << c.label;
  }
}

}  // namespace
}  // namespace ai::provider::tests::body_limits
