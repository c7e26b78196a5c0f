/*
 * Runs a real client against local test servers to check two things a request can carry as an
 * extension: a check on the addresses it connects to, and its own timeouts. The harness drives
 * each future to its end, and the tests compare the outcome with what the servers sent or counted.
 * Most time limits here run in real time; the test with a limit of minutes moves the harness's
 * clock instead.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "http_client/address_check.h"
#include "http_client/testing/test_server.h"
#include "http_client/timeouts.h"
#include "support.h"

namespace stream_http_client::tests {
namespace {

using http_client::AddressCheck;
using http_client::Request;
using http_client::SocketAddress;
using http_client::Timeouts;
using http_client::testing::Gate;
using http_client::testing::Reply;
using http_client::testing::TestServer;
using ::testing::ElementsAre;
using ::testing::StartsWith;

// The addresses a check was asked about, as text; it refuses `refused`.
class RecordingCheck {
 public:
  explicit RecordingCheck(std::string refused = "") : state_(std::make_shared<State>()) { state_->refused = refused; }

  // The check holds the shared state itself, so it may outlive this recorder and still adds to the
  // list that `asked` reads. The lock allows the two to run on different threads.
  AddressCheck check() const {
    return AddressCheck([state = state_](const SocketAddress& to) -> xstd::Result<void> {
      std::lock_guard guard(state->lock);
      // Recorded before the refusal, so a refused address appears in `asked` too.
      state->asked.push_back(to.text());
      if (to.text() == state->refused) return xstd::fail("refused {}", to.text());
      return {};
    });
  }
  std::vector<std::string> asked() const {
    std::lock_guard guard(state_->lock);
    return state_->asked;
  }

 private:
  struct State {
    std::mutex lock;
    std::string refused;
    std::vector<std::string> asked;
  };
  std::shared_ptr<State> state_;
};

// Must have the same form as `SocketAddress::text()`, because checks and expectations compare
// addresses as strings.
std::string address_of(const TestServer& server) { return server.host() + ":" + std::to_string(server.port()); }

TEST(StreamHttpClient, AnAddressCheckIsAskedBeforeEveryConnectionOfEveryHop) {
  TestServer first;
  // Another loopback address, so the two hops differ in host as well as port.
  TestServer second("127.0.0.2");
  second.route("GET", "/landing", Reply::text(200, "landed"));
  first.route("GET", "/start", Reply::redirect(second.url("/landing")));
  Harness harness;
  const auto send = [&](const RecordingCheck& recording) {
    return harness.run(
        fetch(harness.client.send(Request::builder().uri(first.url("/start")).extension(recording.check()).body({}).value())));
  };

  const RecordingCheck allowing;
  auto landed = send(allowing);
  ASSERT_TRUE(landed.has_value()) << landed.error().message();
  EXPECT_EQ(landed->body, "landed");
  EXPECT_THAT(allowing.asked(), ElementsAre(address_of(first), address_of(second)));

  // A connection opened for a checked request is never used again: the next
  // one connects, and is asked about, anew.
  const RecordingCheck refusing_the_redirect(address_of(second));
  // The first server is allowed and answers with the redirect, which takes its connection count to
  // 2. The second address is refused before connecting, so that count stays at 1 from the request
  // before.
  auto refused = send(refusing_the_redirect);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Request error, refused " + address_of(second));
  EXPECT_THAT(refusing_the_redirect.asked(), ElementsAre(address_of(first), address_of(second)));
  EXPECT_EQ(first.connection_count(), 2u);
  EXPECT_EQ(second.connection_count(), 1u) << "nothing reached the refused address";

  const RecordingCheck refusing_the_first(address_of(first));
  auto stopped = send(refusing_the_first);
  ASSERT_FALSE(stopped.has_value());
  EXPECT_EQ(stopped.error().message(), "Request error, refused " + address_of(first));
  // Both counts stay at 2 from the two earlier requests: a refused first hop neither connects nor
  // sends.
  EXPECT_EQ(first.connection_count(), 2u);
  EXPECT_EQ(first.request_count(), 2u);
}

TEST(StreamHttpClient, ARequestsTimeoutsReplaceTheClientsTotalAndAddAnIdleLimit) {
  TestServer server;
  Gate never;
  // 600 chunks at 50ms take about 30s, far past the 2s total of its case, although data never
  // stops for long.
  server.route("GET", "/drip", Reply::stream(200, "text/plain").chunks(std::vector<std::string>(600, "."), 50ms));
  // 30 chunks at 50ms take about 1.5s: longer than the client's own 300ms, so the full body
  // arrives only if the request's total replaces that.
  server.route("GET", "/trickle", Reply::stream(200, "text/plain").chunks(std::vector<std::string>(30, "."), 50ms));
  // Sends one chunk and then keeps the connection open in silence, so the 1s idle limit has to end
  // it well before the 30s total.
  server.route("GET", "/falls-silent", Reply::stream(200, "text/plain").chunk("first").hold_open());
  // This test does not open the gate, so the idle limit must also cover the wait for the head.
  server.route("GET", "/silent-head", Reply::text(200, "late").hold_head_until(never));
  Harness harness(300ms);

  struct Case {
    std::string label;
    std::string path;
    Timeouts timeouts;
    // For a cut body `timed_out` is only the start of the message; for a missing head it is the
    // whole message.
    std::optional<std::string> body;  // none: cut with a timeout of this text
    std::string timed_out = "";
    bool head_arrives = true;
  };
  const Case cases[] = {
      {"a total longer than the client's", "/trickle", {.total = 30s}, std::string(30, '.')},
      {"a page that drips past the total", "/drip", {.total = 2s}, std::nullopt, "Operation timed out after"},
      {"a body that trickles for longer than the idle limit, within it", "/trickle", {.idle = 2s, .total = 30s},
       std::string(30, '.')},
      {"a body that falls silent", "/falls-silent", {.idle = 1s, .total = 30s}, std::nullopt,
       "Operation timed out after 1000 milliseconds without data"},
      {"a head that never comes", "/silent-head", {.idle = 300ms, .total = 30s}, std::nullopt,
       "Request error, Operation timed out after 300 milliseconds without data", false},
  };
  for (const auto& c : cases) {
    auto whole = harness.run(
        fetch(harness.client.send(Request::builder().uri(server.url(c.path)).extension(c.timeouts).body({}).value())));
    // Without a head, `fetch` itself fails. Once a head has arrived `fetch` succeeds, and a
    // timeout is found in the `body` result instead.
    if (!c.head_arrives) {
      ASSERT_FALSE(whole.has_value()) << c.label;
      EXPECT_EQ(whole.error().message(), c.timed_out) << c.label;
      continue;
    }
    ASSERT_TRUE(whole.has_value()) << c.label << ": " << whole.error().message();
    if (c.body) {
      EXPECT_EQ(whole->body, *c.body) << c.label;
    } else {
      ASSERT_FALSE(whole->body.has_value()) << c.label;
      EXPECT_THAT(whole->body.error().message(), StartsWith(c.timed_out)) << c.label;
    }
  }
}

// The program's five-minute limit, on the harness's clock: it runs out once
// the clock has moved five minutes past the last bytes, not while it moves
// less, and the bytes move for real all along.
TEST(StreamHttpClient, AnIdleLimitOfMinutesRunsOutOnTheRuntimesClock) {
  TestServer server;
  Gate more;
  server.route("GET", "/pauses",
               Reply::stream(200, "text/plain").chunk("first").hold_until(more).chunk("second").hold_open());
  Harness harness;
  auto response = harness.run(harness.client.send(
      Request::builder().uri(server.url("/pauses")).extension(Timeouts{.idle = 5min, .total = 24h}).body({}).value()));
  ASSERT_TRUE(response.has_value()) << response.error().message();
  // Read before the clock moves, so the first bytes are known to have arrived at the starting
  // time.
  EXPECT_EQ(harness.run(read_some(&response->body, 64)), "first");

  // Four minutes stay within the limit of five, and the second chunk then starts the silence anew.
  harness.clock->advance(4min);
  more.open();
  EXPECT_EQ(harness.run(read_some(&response->body, 64)), "second");

  // Nine minutes after the start but five after the second chunk, which is what counts. The 24h
  // total is far off, so only the idle limit can cut the read.
  harness.clock->advance(5min);
  const auto cut = harness.run(read_some(&response->body, 64));
  ASSERT_FALSE(cut.has_value());
  EXPECT_THAT(cut.error().message(), StartsWith("Operation timed out after 300000 milliseconds without data"));
}

TEST(StreamHttpClient, TimeTheReaderLeavesTheTransferPausedIsNoSilence) {
  TestServer server;
  // Must be larger than what the client buffers; otherwise the transfer would finish without ever
  // being paused.
  const std::string big(1024 * 1024, 'x');
  server.route("GET", "/warm", Reply::text(200, "warm"));
  server.route("GET", "/big", Reply::text(200, big));
  // The 4s pause is twice the idle limit of the paused request. This exchange sets no idle limit
  // of its own.
  server.route("GET", "/later", Reply::stream(200, "text/plain").pause(4s).chunk("done"));
  Harness harness;
  // A pooled connection, so the limited exchange waits for no connection
  // set-up on a loaded machine.
  ASSERT_TRUE(harness.run(fetch(harness.client.get(server.url("/warm"), {}, true))).has_value());

  // The head arrives, and the body fills the client's buffer, which pauses
  // the transfer while nobody reads.
  auto paused = harness.run(
      harness.client.send(Request::builder().uri(server.url("/big")).extension(Timeouts{.idle = 2s}).body({}).value()));
  ASSERT_TRUE(paused.has_value()) << paused.error().message();
  // Another exchange that takes longer than the idle limit.
  auto later = harness.run(fetch(harness.client.get(server.url("/later"), {}, true)));
  ASSERT_TRUE(later.has_value()) << later.error().message();
  EXPECT_EQ(later->body, "done");

  // Reading lets the paused transfer go on. The full size shows that the 4s nobody read were not
  // counted as silence.
  auto body = harness.run(http_client::read_to_end(std::move(paused->body), kWholeBody));
  ASSERT_TRUE(body.has_value()) << body.error().message();
  EXPECT_EQ(body->size(), big.size());
}

}  // namespace
}  // namespace stream_http_client::tests
