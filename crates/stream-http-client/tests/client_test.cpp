/*
 * Exercises the streaming HTTP client end to end against local test servers: request contents,
 * redirects, failures, timeouts, streaming in both directions, connection use and logging. Most
 * tests register routes, build a harness holding a runtime and a client, run one exchange to
 * completion, then compare the reply with what the server recorded. Failures come in two layers:
 * the outer result fails when no reply head was obtained, while a reply whose body breaks off is a
 * success holding a failed body. Gates let a test hold the server at a chosen point, so ordering
 * is proved by what can be observed while a gate is closed rather than by sleeping.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "http_client/redirect_check.h"
#include "http_client/testing/test_server.h"
#include "support.h"
#include "xlog/testing/fresh_process.h"
#include "xlog/testing/log_capture.h"

namespace stream_http_client::tests {
namespace {

using http_client::AsyncBody;
using http_client::RedirectCheck;
using http_client::RedirectPolicy;
using http_client::Request;
using http_client::Response;
using http_client::Uri;
using http_client::testing::Gate;
using http_client::testing::Reply;
using http_client::testing::TestServer;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::Le;
using ::testing::Not;
using ::testing::Optional;
using ::testing::StartsWith;

// Builds a GET without a body. With no policy given, none is attached to the request, so the
// client's own default decides how many redirects it follows. The url must parse, as the builder's
// result is unwrapped unchecked.
Request get_request(std::string url, std::optional<RedirectPolicy> policy = std::nullopt) {
  auto builder = Request::builder().uri(url);
  if (policy) builder = std::move(builder).with_redirect_policy(*policy);
  return std::move(builder).body({}).value();
}

TEST(StreamHttpClient, NamesItselfAndConfiguresNoProxyOrUserAgent) {
  const auto client = StreamHttpClient::new_from_timeout(300s);
  EXPECT_EQ(client.type_name(), "stream_http_client::stream_http_client::StreamHttpClient");
  EXPECT_EQ(client.proxy(), std::nullopt);
  EXPECT_EQ(client.user_agent(), std::nullopt);
}

TEST(StreamHttpClient, ErrorStatusIsAReplyWithItsBody) {
  TestServer server;
  server.route("POST", "/v1/chat", Reply::json(500, R"({"error":{"message":"overloaded"}})"));
  Harness harness;
  // A 500 still counts as a successful exchange: the outer result holds a value, and the caller
  // has to look at the status to notice the error.
  auto whole = harness.run(fetch(harness.client.post_json(server.url("/v1/chat"), std::string("{}"))));
  ASSERT_TRUE(whole.has_value()) << whole.error().message();
  EXPECT_EQ(whole->status, 500);
  EXPECT_EQ(*whole->headers.get("content-type"), "application/json");
  EXPECT_EQ(whole->body, R"({"error":{"message":"overloaded"}})");
}

TEST(StreamHttpClient, PostJsonSendsTheBodyWithOneContentTypeAndTheDefaultUserAgent) {
  TestServer server;
  server.route("POST", "/v1/chat", Reply::json(200, "{}"));
  Harness harness;
  const std::string body(5000, 'j');  // large enough that a client might hold it back for a 100 Continue
  ASSERT_TRUE(harness.run(fetch(harness.client.post_json(server.url("/v1/chat"), body))).has_value());
  // The server records requests on its own side, so the test waits for the record before indexing
  // into it.
  ASSERT_TRUE(server.wait_for_requests(1));
  const auto request = server.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.body, body);
  EXPECT_EQ(request.header_count("content-type"), 1u);
  EXPECT_THAT(request.header("content-type"), Optional(std::string_view("application/json")));
  // An Expect header would mean the client asks for permission before sending the body and may
  // wait for the answer.
  EXPECT_EQ(request.header_count("expect"), 0u);
  EXPECT_THAT(request.header("user-agent"),
              Optional(std::string_view("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                                        "Chrome/136.0.0.0 Safari/537.36")));
}

TEST(StreamHttpClient, RequestsKeepTheirOwnUserAgentAndFieldsAndMethod) {
  TestServer server;
  server.route("PUT", "/v1/items", Reply::empty(204));
  Harness harness;
  auto request = Request::builder()
                     .method("PUT")
                     .uri(server.url("/v1/items?x=1"))
                     .header("User-Agent", "lomira-test/1")
                     .header("X-Twice", "a")
                     .header("X-Twice", "b")
                     .body(std::string("payload"))
                     .value();
  auto whole = harness.run(fetch(harness.client.send(std::move(request))));
  ASSERT_TRUE(whole.has_value()) << whole.error().message();
  EXPECT_EQ(whole->status, 204);
  const auto received = server.requests().at(0);
  EXPECT_EQ(received.method, "PUT");
  EXPECT_EQ(received.target, "/v1/items?x=1");
  EXPECT_EQ(received.body, "payload");
  EXPECT_THAT(received.header("user-agent"), Optional(std::string_view("lomira-test/1")));
  // Exactly one, so the default user agent is replaced and not sent alongside the caller's.
  EXPECT_EQ(received.header_count("user-agent"), 1u);
  // Repeated names stay two separate fields; they are neither merged nor overwritten.
  EXPECT_EQ(received.header_count("x-twice"), 2u);
}

TEST(StreamHttpClient, RedirectPolicies) {
  TestServer server;
  server.route("GET", "/done", Reply::text(200, "arrived"));
  Harness harness;

  // Here hops counts redirects, not requests: a chain of 3 takes 4 requests, the last one to
  // /done. Each policy is tried at its limit and one past it, so an off-by-one error in either
  // direction fails a case.
  struct Case {
    std::string label;
    std::string prefix;
    std::size_t hops;
    std::optional<RedirectPolicy> policy;
    bool arrives;
  };
  const Case cases[] = {
      {"default follows 10", "/default-10", 10, std::nullopt, true},
      {"default stops at the 11th", "/default-11", 11, std::nullopt, false},
      {"limit 3 follows 3", "/limit-3", 3, RedirectPolicy::limit(3), true},
      {"limit 3 stops at the 4th", "/limit-4", 4, RedirectPolicy::limit(3), false},
      {"always follows 100", "/always-100", 100, RedirectPolicy::always(), true},
      {"always stops at the 101st", "/always-101", 101, RedirectPolicy::always(), false},
  };
  for (const auto& c : cases) {
    // All cases share one server, so each needs its own prefix to keep its chain's routes apart
    // from the others.
    const std::string first = server.redirect_chain(c.prefix, c.hops, server.url("/done"));
    auto whole = harness.run(fetch(harness.client.send(get_request(first, c.policy))));
    if (c.arrives) {
      ASSERT_TRUE(whole.has_value()) << c.label << ": " << whole.error().message();
      EXPECT_EQ(whole->status, 200) << c.label;
      EXPECT_EQ(whole->body, "arrived") << c.label;
    } else {
      // Running out of redirects fails the whole request; the last redirect reply is not handed
      // back.
      ASSERT_FALSE(whole.has_value()) << c.label;
      EXPECT_THAT(whole.error().message(), StartsWith("Request error, ")) << c.label;
    }
  }
}

TEST(StreamHttpClient, ARedirectCheckSeesEachHopAndItsRefusalEndsTheChain) {
  TestServer server;
  server.route("GET", "/done", Reply::text(200, "arrived"));
  const std::string first = server.redirect_chain("/hop", 3, server.url("/done"));
  Harness harness;

  // Records every hop it is asked about; refuses the one to `refused_path`.
  const auto send_checked = [&](std::string refused_path, std::vector<std::string>* asked) {
    // The check captures by copy, so it owns refused_path, but asked is a pointer that still
    // refers to the caller's vector. That vector must outlive the exchange, which holds because
    // the lambda runs the exchange to its end before returning.
    auto request = Request::builder()
                       .uri(first)
                       .extension(RedirectCheck([=](const Uri& from, const Uri& to) -> xstd::Result<void> {
                         // Recording comes before the refusal, so the refused hop is in the list
                         // as well.
                         asked->push_back(std::string(from.path()) + " -> " + std::string(to.path()));
                         if (to.path() == refused_path) return xstd::fail("refused {}", to.path());
                         return {};
                       }))
                       .body({})
                       .value();
    return harness.run(fetch(harness.client.send(std::move(request))));
  };

  std::vector<std::string> asked;
  // No hop leads to /nowhere, so this run allows the complete chain.
  auto allowed = send_checked("/nowhere", &asked);
  ASSERT_TRUE(allowed.has_value()) << allowed.error().message();
  EXPECT_EQ(allowed->body, "arrived");
  EXPECT_THAT(asked, ::testing::ElementsAre("/hop/1 -> /hop/2", "/hop/2 -> /hop/3", "/hop/3 -> /done"));
  // Three redirecting hops plus /done make 4 requests.
  EXPECT_EQ(server.request_count(), 4u);

  asked.clear();
  auto refused = send_checked("/hop/3", &asked);
  ASSERT_FALSE(refused.has_value());
  // The check's own message reaches the caller behind the usual request error prefix.
  EXPECT_EQ(refused.error().message(), "Request error, refused /hop/3");
  // The check is asked about /hop/1 to /hop/2, which it allows, and then /hop/2 to /hop/3, which
  // it refuses. Only /hop/1 and /hop/2 are requested, which adds 2 to the server's earlier 4.
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(server.request_count(), 4u + 2u) << "nothing past the refused hop is requested";
}

TEST(StreamHttpClient, NeverReturnsTheRedirectWithItsLocation) {
  TestServer server;
  server.route("GET", "/old", Reply::redirect("/new"));
  Harness harness;
  // Passing false turns following off, so the 302 itself is the result. /new has no route, and the
  // single recorded request shows that it was not tried.
  auto never = harness.run(fetch(harness.client.get(server.url("/old"), {}, false)));
  ASSERT_TRUE(never.has_value()) << never.error().message();
  EXPECT_EQ(never->status, 302);
  EXPECT_EQ(*never->headers.get("location"), "/new");
  EXPECT_EQ(server.request_count(), 1u);
}

TEST(StreamHttpClient, PostTurnsIntoGetOn302AndIsRepeatedOn307) {
  TestServer server;
  server.route("POST", "/see-other", Reply::redirect("/landing", 302));
  server.route("POST", "/temporary", Reply::redirect("/landing", 307));
  // The landing path answers GET and POST differently, so the reply body alone tells which method
  // the client used after the redirect.
  server.route("GET", "/landing", Reply::text(200, "got"));
  server.route("POST", "/landing", Reply::text(200, "posted"));
  Harness harness;
  EXPECT_EQ(harness.run(fetch(harness.client.post_json(server.url("/see-other"), std::string("{\"a\":1}"))))->body,
            "got");
  EXPECT_EQ(harness.run(fetch(harness.client.post_json(server.url("/temporary"), std::string("{\"a\":2}"))))->body,
            "posted");
  const auto requests = server.requests();
  // In order: POST /see-other, GET /landing, POST /temporary, POST /landing. Indexes 1 and 3 below
  // are therefore the two requests made after a redirect.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].body, "");
  // With the body gone, the content type that described it has to go too.
  EXPECT_EQ(requests[1].header_count("content-type"), 0u);
  EXPECT_EQ(requests[3].method, "POST");
  EXPECT_EQ(requests[3].body, "{\"a\":2}");
}

TEST(StreamHttpClient, RedirectToAnotherHostDropsCredentials) {
  TestServer origin;
  TestServer elsewhere;
  elsewhere.route("POST", "/landing", Reply::text(200, "landed"));
  // An absolute URL naming localhost and the second server's port takes the request away from the
  // origin. Status 307 keeps it a POST, so the headers and body can be compared on the other side.
  origin.route("POST", "/v1/chat", Reply::redirect("http://localhost:" + std::to_string(elsewhere.port()) + "/landing", 307));
  origin.route("POST", "/v1/same", Reply::redirect("/v1/landing", 307));
  origin.route("POST", "/v1/landing", Reply::text(200, "same"));
  Harness harness;

  // Covers two ways for a header to count as a credential. Authorization and X-Private are marked
  // secret by the caller, whereas x-api-key and x-goog-api-key are plain headers that must be
  // recognised by name. The version header is neither, so it has to survive the redirect.
  const auto send = [&](std::string url) {
    return harness.run(fetch(harness.client.send(Request::builder()
                                                     .method("POST")
                                                     .uri(url)
                                                     .secret_header("Authorization", "Bearer sk-secret")
                                                     .header("x-api-key", "key-1")
                                                     .header("x-goog-api-key", "key-2")
                                                     .secret_header("X-Private", "p")
                                                     .header("anthropic-version", "2023-06-01")
                                                     .body(std::string("{}"))
                                                     .value())));
  };
  auto away = send(origin.url("/v1/chat"));
  ASSERT_TRUE(away.has_value()) << away.error().message();
  EXPECT_EQ(away->body, "landed");
  ASSERT_TRUE(elsewhere.wait_for_requests(1));
  const auto landed = elsewhere.requests()[0];
  // Counts are compared instead of values, so a header sent with an empty value would fail too.
  for (const auto name : {"authorization", "x-api-key", "x-goog-api-key", "x-private"}) {
    EXPECT_EQ(landed.header_count(name), 0u) << name;
  }
  EXPECT_THAT(landed.header("anthropic-version"), Optional(std::string_view("2023-06-01")));
  EXPECT_EQ(landed.body, "{}");

  // The relative redirect stays on the same server, where dropping credentials would break a
  // legitimate request.
  auto same = send(origin.url("/v1/same"));
  ASSERT_TRUE(same.has_value()) << same.error().message();
  // The server lists requests in order of arrival, so the last one is the request made after the
  // redirect.
  const auto kept = origin.requests().back();
  EXPECT_EQ(kept.target, "/v1/landing");
  EXPECT_THAT(kept.header("authorization"), Optional(std::string_view("Bearer sk-secret")));
  EXPECT_THAT(kept.header("x-api-key"), Optional(std::string_view("key-1")));
}

TEST(StreamHttpClient, UrlWithoutHostFailsAndSendsNothing) {
  TestServer server;
  Harness harness;
  // Two ways to lack a host: a bare path, and a scheme followed by an empty authority.
  for (const std::string url : {"/v1/models", "http:///v1/models"}) {
    auto whole = harness.run(fetch(harness.client.get(url, {}, true)));
    ASSERT_FALSE(whole.has_value()) << url;
    EXPECT_THAT(whole.error().message(), StartsWith("Request error, ")) << url;
  }
  // A builder that was never given a uri still yields a request; the failure appears only on
  // sending.
  auto whole = harness.run(fetch(harness.client.send(Request::builder().body({}).value())));
  ASSERT_FALSE(whole.has_value());
  EXPECT_EQ(whole.error().message(), "Request error, No host part in the URL");
  // No connection was opened either, so the URL is rejected before any network work.
  EXPECT_EQ(server.connection_count(), 0u);
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(StreamHttpClient, ProxyComesFromTheEnvironment) {
  // The test server plays the proxy. The variable is set before the harness creates its client and
  // is removed right after the exchange, ahead of the assertions, because a failing ASSERT returns
  // early and would leave it set for later tests in this process.
  TestServer proxy;
  ::setenv("http_proxy", proxy.url("").c_str(), 1);
  Harness harness;
  // Names under .invalid are reserved and do not resolve, so a reply can only have come through
  // the proxy.
  auto whole = harness.run(fetch(harness.client.get("http://provider.invalid/v1/models", {}, true)));
  ::unsetenv("http_proxy");
  ASSERT_TRUE(whole.has_value()) << whole.error().message();
  ASSERT_EQ(proxy.request_count(), 1u);
  // A proxied plain-http request carries the absolute URL in its request line, not just the path.
  EXPECT_EQ(proxy.requests()[0].target, "http://provider.invalid/v1/models");
}

TEST(StreamHttpClient, TransportFailureIsARequestError) {
  std::string url;
  {
    // The server lives only for this block. Its URL stays well formed afterwards, but nothing of
    // this test listens on the port any more.
    TestServer gone;
    url = gone.url("/v1/models");
  }
  Harness harness;
  auto whole = harness.run(fetch(harness.client.get(url, {}, true)));
  ASSERT_FALSE(whole.has_value());
  EXPECT_THAT(whole.error().message(), StartsWith("Request error, "));
  // The URL's path must not leak into the error text.
  EXPECT_THAT(whole.error().message(), Not(HasSubstr("/v1/models")));
}

TEST(StreamHttpClient, AReplyHeadPastLibcurlsLimitsSaysSo) {
  // Each reply breaks just one limit. The single field of 200,000 bytes exceeds the 102,400
  // allowed per field but stays under the 307,200 allowed for the head. The forty fields are
  // 10,000 bytes each, well within the field limit, yet add up to 400,000.
  struct Case {
    std::string label;
    Reply reply;
    std::string error;
  };
  std::vector<Case> cases;
  // libcurl takes a field of up to 100 KiB...
  cases.push_back({"one field of 200 KB", Reply::text(200, "hi").header("X-Huge", std::string(200'000, 'a')),
                   "Request error, the reply's headers are too large"});
  // ... and a head of up to 300 KiB, past which it says so itself.
  Reply many = Reply::text(200, "hi");
  for (int i = 0; i < 40; ++i) many = std::move(many).header(fmt::format("X-Part-{}", i), std::string(10'000, 'b'));
  cases.push_back({"forty fields of 10 KB", std::move(many), "Request error, Too large response headers"});
  // The reference is not const because the reply is moved into the route; each case is used once.
  for (Case& c : cases) {
    TestServer server;
    server.route("GET", "/big-head", std::move(c.reply));
    Harness harness;
    auto whole = harness.run(fetch(harness.client.get(server.url("/big-head"), {}, true)));
    ASSERT_FALSE(whole.has_value()) << c.label;
    EXPECT_THAT(whole.error().message(), StartsWith(c.error)) << c.label;
  }
}

TEST(StreamHttpClient, FirstEventIsReadableWhileTheServerHoldsTheRest) {
  TestServer server;
  // While this gate is closed the server sends nothing after the first event, so a client that
  // waited for the complete body before handing out data would hang in the read below.
  Gate rest;
  server.route("POST", "/v1/chat",
               Reply::event_stream({"data: {\"delta\":\"Hel\"}\n\n"}).hold_until(rest).chunk("data: [DONE]\n\n"));
  Harness harness;
  // The response is taken without the fetch helper, which collects the body to its end and would
  // wait on the closed gate.
  auto response = harness.run(harness.client.post_json(server.url("/v1/chat"), std::string("{}")));
  ASSERT_TRUE(response.has_value()) << response.error().message();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(*response->headers.get("content-type"), "text/event-stream");

  auto first = harness.run(read_some(&response->body, 1024));
  ASSERT_TRUE(first.has_value()) << first.error().message();
  EXPECT_EQ(*first, "data: {\"delta\":\"Hel\"}\n\n");
  EXPECT_FALSE(rest.is_open());

  rest.open();
  // Reading goes on where the first read stopped, so the first event must not show up again.
  auto remaining = harness.run(http_client::read_to_end(std::move(response->body), kWholeBody));
  EXPECT_EQ(remaining, "data: [DONE]\n\n");
}

// A plain-http server speaks HTTP/1.1 and cannot multiplex, so every
// exchange with it needs a connection of its own, at once: a reply that
// streams for minutes must hold up neither another reply nor a short request.
TEST(StreamHttpClient, ExchangesWithOneHttp11OriginRunSideBySide) {
  // Holds the number of held streams and whether a short request is sent beside them. Both cases
  // end at three connections: 3 streams, or 2 streams plus the model list.
  struct Case {
    std::string label;
    std::size_t streams;
    bool model_list;
  };
  const Case cases[] = {
      {"three streams", 3, false},
      {"a model list beside two streams", 2, true},
  };
  for (const auto& c : cases) {
    TestServer server;
    Gate release;
    server.route("POST", "/v1/chat",
                 Reply::event_stream({"data: first\n\n"}).hold_until(release).chunk("data: [DONE]\n\n"));
    server.route("GET", "/v1/models", Reply::json(200, R"({"data":[]})"));
    Harness harness;

    std::vector<xruntime::JoinHandle<xstd::Result<Response>>> sent;
    for (std::size_t i = 0; i < c.streams; ++i) {
      // Spawning starts every request without waiting for an earlier one, whereas running them in
      // turn would hide whether they can overlap.
      sent.push_back(harness.runtime.spawn(harness.client.post_json(server.url("/v1/chat"), std::string("{}"))));
    }
    // No stream can finish while the gate is closed, so all of them reach the server only if none
    // queues behind another.
    ASSERT_TRUE(server.wait_for_requests(c.streams)) << c.label << ": every stream reaches the server";
    if (c.model_list) {
      auto models = harness.runtime.spawn(fetch(harness.client.get(server.url("/v1/models"), {}, true)));
      ASSERT_TRUE(server.wait_for_requests(c.streams + 1)) << c.label << ": the model list waits for no stream";
      // Two layers to unwrap: the outer result says whether the spawned task finished, the inner
      // one whether the request succeeded.
      auto listed = harness.blocker.wait(join(std::move(models)));
      ASSERT_TRUE(listed && *listed) << c.label;
      EXPECT_EQ((*listed)->body, R"({"data":[]})") << c.label;
    }

    // Every head and first event arrives while the server holds every stream.
    std::vector<Response> responses;
    for (auto& sending : sent) {
      auto response = harness.blocker.wait(join(std::move(sending)));
      ASSERT_TRUE(response && *response) << c.label;
      // The responses are kept alive because dropping an unfinished body closes its connection,
      // which would end the very overlap being tested.
      responses.push_back(std::move(**response));
      EXPECT_EQ(harness.run(read_some(&responses.back().body, 64)), "data: first\n\n") << c.label;
    }

    release.open();
    for (auto& response : responses) {
      EXPECT_EQ(harness.run(http_client::read_to_end(std::move(response.body), kWholeBody)), "data: [DONE]\n\n") << c.label;
    }
    // One connection for each exchange, no more: parallel requests must not open spares.
    EXPECT_EQ(server.connection_count(), c.streams + (c.model_list ? 1 : 0)) << c.label;
  }
}

TEST(StreamHttpClient, TimeoutCutsASlowlyDrippingBody) {
  TestServer server;
  // 600 pieces at 50 ms apart take about 30 s, far longer than the first timeout of 600 ms.
  server.route("GET", "/drip", Reply::stream(200, "text/plain").chunks(std::vector<std::string>(600, "."), 50ms));
  // The timeout covers the whole exchange, so the body is cut only when the
  // head came within it. A head that a busy machine delays past the timeout
  // times the request out instead; the test then tries a timeout twice as long.
  for (auto timeout = 600ms;; timeout *= 2) {
    Harness harness(timeout);
    auto whole = harness.run(fetch(harness.client.get(server.url("/drip"), {}, true)));
    // Retries double the timeout: 600 ms, 1.2 s, 2.4 s, 4.8 s, 9.6 s, then 19.2 s. At 19.2 s the
    // condition no longer holds, so a further failure ends the test at the assertion below instead
    // of looping. The body's 30 s still exceed that last timeout, so the cut is expected in every
    // round.
    if (!whole.has_value() && timeout < 10s) {
      ASSERT_THAT(whole.error().message(), HasSubstr("timed out"));
      continue;
    }
    ASSERT_TRUE(whole.has_value()) << "the head arrives in time: " << whole.error().message();
    // The exchange succeeded and its body failed: a timeout after the head is reported through the
    // body, not as a request error.
    ASSERT_FALSE(whole->body.has_value());
    EXPECT_THAT(whole->body.error().message(), HasSubstr("timed out"));
    break;
  }
}

TEST(StreamHttpClient, TimeoutWhileWaitingForTheHeadIsARequestError) {
  TestServer server;
  // This gate is never opened, so the head cannot arrive and the timeout alone can end the
  // exchange.
  Gate never;
  server.route("GET", "/slow", Reply::text(200, "late").hold_head_until(never));
  Harness harness(300ms);
  auto whole = harness.run(fetch(harness.client.get(server.url("/slow"), {}, true)));
  ASSERT_FALSE(whole.has_value());
  EXPECT_THAT(whole.error().message(), StartsWith("Request error, "));
  EXPECT_THAT(whole.error().message(), HasSubstr("timed out"));
}

// Yields `total` bytes in pieces of 1 to 3000 bytes, pending before every
// other piece and waking its waiter from another thread.
class TrickleReader final : public http_client::AsyncRead {
 public:
  explicit TrickleReader(std::string bytes) : bytes_(std::move(bytes)) {}

  http_client::ReadPoll poll_read(const zuda::future::Waker& waker, std::span<char> into) override {
    // The flag flips on each call, so the first call is pending, the second delivers, and so on.
    if ((pending_ = !pending_)) {
      // A pending read must arrange a wake-up, or the upload would stall for good. The thread
      // holds its own copy of the waker and touches nothing of the reader, so it may outlive it.
      std::thread([waker] { waker.wake(); }).detach();
      return std::nullopt;
    }
    // Gives uneven but repeatable sizes: at 0 bytes sent the piece is 1, at 1 it is 1 + 7919 %
    // 3000 = 1920, and at 1921 it is 2400.
    const std::size_t piece = 1 + (sent_ * 7919) % 3000;
    // Also bounded by the caller's buffer and by what is left. Once everything is sent the count
    // is 0, which marks the end of the body.
    const std::size_t count = std::min({piece, into.size(), bytes_.size() - sent_});
    bytes_.copy(into.data(), count, sent_);
    sent_ += count;
    return xstd::Result<std::size_t>(count);
  }

 private:
  std::string bytes_;
  std::size_t sent_ = 0;
  bool pending_ = false;
};

TEST(StreamHttpClient, ReaderBodyArrivesWholeInChunksOfAtMost4096Bytes) {
  TestServer server;
  server.route("POST", "/upload", Reply::text(200, "stored"));
  Harness harness;
  std::string bytes(10'000, '\0');
  // A varied pattern makes lost or swapped bytes visible, which a body of equal characters would
  // not.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + (i * 31) % 26);
  auto request = Request::builder()
                     .method("POST")
                     .uri(server.url("/upload"))
                     .header("Content-Type", "application/octet-stream")
                     .body(AsyncBody(std::make_unique<TrickleReader>(bytes)))
                     .value();
  auto whole = harness.run(fetch(harness.client.send(std::move(request))));
  ASSERT_TRUE(whole.has_value()) << whole.error().message();
  EXPECT_EQ(whole->body, "stored");
  const auto received = server.requests().at(0);
  EXPECT_EQ(received.body, bytes);
  ASSERT_FALSE(received.body_chunks.empty());
  // body_chunks holds sizes. Each must fit 4096 bytes, and their sum below must be the full
  // 10,000.
  EXPECT_THAT(received.body_chunks, Each(Le(4096u)));
  EXPECT_EQ(std::accumulate(received.body_chunks.begin(), received.body_chunks.end(), std::size_t{0}), bytes.size());
}

// Delivers one byte and then fails, so the error strikes after the body has begun and not at its
// first read. The first read writes to into[0] and thus needs a buffer that is not empty.
class FailingReader final : public http_client::AsyncRead {
 public:
  http_client::ReadPoll poll_read(const zuda::future::Waker&, std::span<char> into) override {
    if (reads_++ == 0) {
      into[0] = 'x';
      return xstd::Result<std::size_t>(1);
    }
    return xstd::Result<std::size_t>(xstd::fail("the attachment could not be read"));
  }

 private:
  int reads_ = 0;
};

TEST(StreamHttpClient, ReaderFailureFailsTheRequest) {
  TestServer server;
  server.route("POST", "/upload", Reply::text(200, "stored"));
  Harness harness;
  auto request = Request::builder()
                     .method("POST")
                     .uri(server.url("/upload"))
                     .body(AsyncBody(std::make_unique<FailingReader>()))
                     .value();
  auto whole = harness.run(fetch(harness.client.send(std::move(request))));
  ASSERT_FALSE(whole.has_value());
  // The reader's message replaces any transport wording, so the caller learns the real cause.
  EXPECT_EQ(whole.error().message(), "Request error, the attachment could not be read");
}

TEST(StreamHttpClient, DroppingTheBodyMidStreamClosesTheConnection) {
  TestServer server;
  // The server keeps this reply open by itself, so a disconnect can only be started from the
  // client's side.
  server.route("GET", "/events", Reply::event_stream({"data: one\n\n"}).hold_open());
  Harness harness;
  {
    // The response is scoped to this block and dropped at its end. The harness outlives it, so the
    // disconnect below results from the drop and not from the runtime shutting down.
    auto response = harness.run(harness.client.get(server.url("/events"), {}, true));
    ASSERT_TRUE(response.has_value()) << response.error().message();
    EXPECT_EQ(harness.run(read_some(&response->body, 64)), "data: one\n\n");
  }
  EXPECT_TRUE(server.wait_for_disconnects(1));
}

TEST(StreamHttpClient, DroppingTheExchangeBeforeTheHeadClosesTheConnection) {
  TestServer server;
  Gate never;
  server.route("POST", "/v1/images/generations", Reply::json(200, "{}").hold_head_until(never));
  Harness harness;
  auto waiting = harness.runtime.spawn(harness.client.post_json(server.url("/v1/images/generations"), std::string("{}")));
  // Aborting earlier could cancel the task before it had connected, and there would be no
  // connection to see closing.
  ASSERT_TRUE(server.wait_for_requests(1));
  waiting.abort_handle().abort();
  EXPECT_TRUE(server.wait_for_disconnects(1));
}

TEST(StreamHttpClient, ConnectionIsReusedForSequentialRequests) {
  TestServer server;
  server.route("GET", "/a", Reply::text(200, "a"));
  server.route("POST", "/b", Reply::json(200, "{}"));
  Harness harness;
  for (int i = 0; i < 3; ++i) {
    // Each body is read to its end before the next request starts, which leaves the connection
    // free for reuse. GET and POST alternate to show that the method makes no difference.
    ASSERT_EQ(harness.run(fetch(harness.client.get(server.url("/a"), {}, true)))->body, "a");
    ASSERT_EQ(harness.run(fetch(harness.client.post_json(server.url("/b"), std::string("{}"))))->body, "{}");
  }
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 6u);
  for (const auto& request : requests) EXPECT_EQ(request.connection, requests[0].connection);
  EXPECT_EQ(server.connection_count(), 1u);
}

TEST(StreamHttpClient, LargeBodyReadSlowlyArrivesIntact) {
  std::string big(3 * 1024 * 1024, '\0');
  // The pattern repeats every 251 bytes, which does not divide the 64 KiB piece size, so
  // neighbouring pieces differ and a lost, doubled or swapped one changes the result.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
  TestServer server;
  server.route("GET", "/big", Reply::stream(200, "application/octet-stream").chunks(http_client::testing::split_every(big, 64 * 1024)));
  // Created before the request is sent, so the pause message cannot be missed.
  xlog::testing::LogCapture capture;
  Harness harness;
  auto response = harness.run(harness.client.get(server.url("/big"), {}, true));
  ASSERT_TRUE(response.has_value());
  // Nothing is read before the transfer has filled its buffer and paused.
  ASSERT_TRUE(capture.wait_for_message("receiving paused", testing::kHang));
  std::string read;
  while (true) {
    auto piece = harness.run(read_some(&response->body, 100'000));
    ASSERT_TRUE(piece.has_value()) << piece.error().message();
    // An empty piece means the end of the body, not a read that found nothing yet.
    if (piece->empty()) break;
    read += *piece;
  }
  EXPECT_EQ(read.size(), big.size());
  // Compared as a boolean so that a mismatch does not print 3 MiB of bytes.
  EXPECT_TRUE(read == big);
}

TEST(StreamHttpClient, ServerLeavingMidBodyFailsTheRead) {
  // Held by pointer so the server can be destroyed in the middle of the reply.
  auto server = std::make_unique<TestServer>();
  server->route("GET", "/events", Reply::event_stream({"data: one\n\n"}).hold_open());
  Harness harness;
  auto response = harness.run(harness.client.get(server->url("/events"), {}, true));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(harness.run(read_some(&response->body, 64)), "data: one\n\n");
  server.reset();
  // The loss must surface as an error: an empty successful read would look like a normal end and
  // hide that the stream was cut.
  auto rest = harness.run(read_some(&response->body, 64));
  ASSERT_FALSE(rest.has_value());
  EXPECT_FALSE(rest.error().message().empty());
}

TEST(StreamHttpClient, BodyReadFailsOnceTheRuntimeShutsDown) {
  TestServer server;
  server.route("GET", "/events", Reply::event_stream({"data: one\n\n"}).hold_open());
  // The parts are built separately instead of through a harness, because the runtime has to end
  // while the client and the response live on.
  Blocker blocker;
  auto client = StreamHttpClient::new_from_timeout(30s);
  std::optional<Response> response;
  {
    xruntime::Runtime runtime(1);
    auto sent = blocker.wait(join(runtime.spawn(client.get(server.url("/events"), {}, true))));
    ASSERT_TRUE(sent.has_value() && sent->has_value());
    // Moved out of the block so that the body outlives the runtime that was feeding it.
    response = std::move(**sent);
  }
  auto rest = blocker.wait(http_client::read_to_end(std::move(response->body), kWholeBody));
  ASSERT_FALSE(rest.has_value()) << "the stream cannot go on without its runtime";

  // The client starts over on the next runtime.
  xruntime::Runtime next(1);
  server.route("GET", "/ok", Reply::text(200, "ok"));
  // The same client is used again, so it must not cling to the runtime that is gone.
  auto again = blocker.wait(join(next.spawn(fetch(client.get(server.url("/ok"), {}, true)))));
  ASSERT_TRUE(again.has_value() && again->has_value());
  EXPECT_EQ((*again)->body, "ok");
}

// The fallback runtime is made, and announced, once per process: its first use
// runs in a process of its own.
TEST(StreamHttpClient, SendingOutsideAnyRuntimeUsesOneFallbackRuntime) {
  // The two requests share one fresh process, so the second must find the fallback runtime already
  // made and log no further warning.
  EXPECT_IN_FRESH_PROCESS({
    xlog::testing::LogCapture capture;
    TestServer server;
    server.route("GET", "/ok", Reply::text(200, "ok"));
    const auto client = StreamHttpClient::new_from_timeout(30s);
    Blocker blocker;
    for (int i = 0; i < 2; ++i) {
      // The blocker waits on the future directly, without spawning it, so the send happens with no
      // runtime current.
      auto whole = blocker.wait(fetch(client.get(server.url("/ok"), {}, true)));
      ASSERT_TRUE(whole.has_value()) << whole.error().message();
      EXPECT_EQ(whole->body, "ok");
    }
    std::size_t warnings = 0;
    for (const auto& record : capture.records()) {
      // Filters by level and target, so warnings logged by others, such as the test server, are
      // not counted.
      if (record.level == xlog::Level::Warn && record.target == "stream_http_client::stream_http_client") ++warnings;
    }
    EXPECT_EQ(warnings, 1u);
  });
}

// Secrets enter by three routes: the query of the first URL, the query of the redirect target, and
// the authorization header. All three contain the word SECRET, so one substring check covers them.
// The redirect matters because its target comes from the server and not from the caller.
TEST(StreamHttpClient, LogLinesNeverCarryTheQueryOrCredentials) {
  xlog::testing::LogCapture capture;
  TestServer server;
  server.route("GET", "/v1/models", Reply::redirect("/v1/models/all?key=SECRET-KEY-2"));
  server.route("GET", "/v1/models/all", Reply::json(200, "[]"));
  Harness harness;
  auto whole = harness.run(fetch(harness.client.send(Request::builder()
                                                         .uri(server.url("/v1/models?key=SECRET-KEY-1"))
                                                         .secret_header("Authorization", "Bearer SECRET-TOKEN")
                                                         .body({})
                                                         .value())));
  ASSERT_TRUE(whole.has_value());
  std::size_t client_lines = 0;
  for (const auto& record : capture.records()) {
    if (!record.target.starts_with("stream_http_client")) continue;  // the test server logs what it received
    ++client_lines;
    EXPECT_THAT(record.message, Not(HasSubstr("SECRET")));
  }
  // Without at least one client line the loop would have checked nothing and passed anyway.
  EXPECT_GT(client_lines, 0u);
}

}  // namespace
}  // namespace stream_http_client::tests
