// The connection failing under a reply, in every provider family's stream:
// the user reads one wording per cause with the provider's name, after the
// text that arrived; other failures keep their own text.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/anthropic/response_stream.h"
#include "ai/chat_completions/response_stream.h"
#include "ai/google_ai/response.h"
#include "ai/ollama/client.h"
#include "ai/open_router/response_stream.h"
#include "ai/provider/transfer_failure.h"
#include "ai/responses_api/response_stream.h"
#include "provider/support.h"

namespace ai::provider::tests {
namespace {

using ::testing::ElementsAre;

// `name` is both what with_transfer_wording is given and what the expected message must contain,
// so the two cannot drift apart.
struct Family {
  std::string name;
  ResponseStream (*parser)(http_client::AsyncBody);
  // One record whose text is "Hi".
  std::string hi;
};

// Runs each family against each ending, 6 * 3 = 18 streams. The parsed text must come first and
// the reworded error second, with no item between or after them.
TEST(TransferFailure, EachFamilySaysWhyTheConnectionEndedAfterTheText) {
  const std::vector<Family> families = {
      {"OpenAI", &responses_api::reply_stream,
       "data: {\"type\":\"response.output_text.delta\",\"item_id\":\"m\",\"output_index\":0,\"content_index\":0,"
       "\"delta\":\"Hi\",\"sequence_number\":1}\n\n"},
      {"Anthropic", &anthropic::response_stream,
       "data: {\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\",\"text\":\"Hi\"}}\n\n"},
      {"GoogleAI", &google_ai::response_stream,
       "data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"Hi\"}],\"role\":\"model\"}}]}\r\n\r\n"},
      {"OpenRouter", &open_router::response_stream,
       "data: {\"id\":\"g\",\"choices\":[{\"index\":0,\"delta\":{\"content\":\"Hi\"},\"finish_reason\":null}]}\n\n"},
      {"xAI", &chat_completions::response_stream, "data: {\"choices\":[{\"delta\":{\"content\":\"Hi\"}}]}\n\n"},
      {"Ollama", &ollama::chat_stream, "{\"message\":{\"role\":\"assistant\",\"content\":\"Hi\"},\"done\":false}\n"},
  };
  struct Ending {
    std::string label;
    xstd::Error failure;
    std::string shown;  // with <name> for the provider's
  };
  // 300000 milliseconds are 300 seconds, shown as 5 minutes. A closed transfer and a reset are
  // different failures that share one wording.
  const std::vector<Ending> endings = {
      {"a dropped connection", xstd::Error("transfer closed with outstanding read data remaining"),
       "The connection to <name> closed before the reply ended"},
      {"a reset", xstd::Error("Recv failure: Connection reset by peer"),
       "The connection to <name> closed before the reply ended"},
      {"a stall", xstd::Error("Operation timed out after 300000 milliseconds without data"),
       "No data from <name> for 5 minutes"},
  };
  for (const Family& family : families) {
    for (const Ending& ending : endings) {
      std::string shown = ending.shown;
      // The 6 is the length of "<name>". Each `shown` must hold that marker: without it find gives
      // npos and replace throws std::out_of_range. For xAI the stall becomes "No data from xAI for
      // 5 minutes".
      shown.replace(shown.find("<name>"), 6, family.name);
      // The braced list copies its elements, so the same failure can serve every family.
      // ScriptedBody gives the failure only after the record's last byte.
      auto body = ScriptedBody::of({family.hi, ending.failure});
      // The wrapper sits outside the parser, so it sees the error once the parser has passed it
      // on, and it must leave the text item as it is.
      const auto items = wait(collect(with_transfer_wording(family.parser(std::move(body)), family.name)));
      EXPECT_THAT(items, ElementsAre("text: Hi", "error: " + shown)) << family.name << ", " << ending.label;
    }
  }
}

TEST(TransferFailure, OnlyTheConnectionsFailuresAreWorded) {
  struct Case {
    std::string label;
    xstd::Error failure;
    std::string shown;  // "" for the failure's own text
  };
  // The first two failures carry added context and must still be recognised. 90000 milliseconds
  // stay "90 seconds" while 300000 become "5 minutes", so the unit depends on the length. The last
  // three must give no wording at all.
  const std::vector<Case> cases = {
      {"a head that never came", xstd::Error("Operation timed out after 300000 milliseconds without data").context("Request error"),
       "No data from Anthropic for 5 minutes"},
      {"a body that broke off", xstd::Error("transfer closed with outstanding read data remaining").context("the reply broke off"),
       "The connection to Anthropic closed before the reply ended"},
      {"a shorter limit", xstd::Error("Operation timed out after 90000 milliseconds without data"),
       "No data from Anthropic for 90 seconds"},
      {"a refused connection before any reply", xstd::Error("Couldn't connect to server"), ""},
      {"the service's own message", xstd::Error("Overloaded"), ""},
      {"a line that is no UTF-8", xstd::Error("invalid UTF-8 at byte 3"), ""},
  };
  for (const Case& c : cases) {
    const auto worded = transfer_failure("Anthropic", c.failure);
    // An empty result, meaning that the failure is not reworded, is turned into "" so that both
    // outcomes compare as one string with `shown`.
    EXPECT_EQ(worded ? worded->message() : std::string(), c.shown) << c.label;
  }
}

}  // namespace
}  // namespace ai::provider::tests
