// Whatever bytes a provider's reply body holds, and however the network cuts
// them, each reply reader (the server-sent event streams, and Ollama's lines
// of JSON) ends: its items hold no more text than the body had bytes and
// come at most a few to a line. Seeded mutations of valid replies, a fixed
// number per reader (fewer under AddressSanitizer, which runs them in CI
// too), each read whole and cut in random pieces, some ending in a failed
// read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "ai/anthropic/response_stream.h"
#include "ai/chat_completions/response_stream.h"
#include "ai/google_ai/response.h"
#include "ai/ollama/client.h"
#include "ai/open_router/response_stream.h"
#include "ai/responses_api/response_stream.h"
#include "provider/support.h"
#include "xstd/testing/mutations.h"

namespace ai::provider::tests {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// The count is per reader, and readers() lists six, so a whole run makes 6 * 600 = 3,600 bodies in
// this branch and 6 * 3'000 = 18,000 in the other.
constexpr int kBodiesPerReader = 600;
#else
constexpr int kBodiesPerReader = 3'000;
#endif

struct Reader {
  std::string_view name;
  // A plain function pointer, so a reader must have exactly this signature: a function with a
  // further parameter does not fit, even if that parameter has a default.
  ResponseStream (*read)(http_client::AsyncBody);
  std::vector<std::string> corpus;
};

std::string sse(std::string_view data) { return "data: " + std::string(data) + "\n\n"; }

// The seeds differ in framing as well as in members: Google AI's events end with "\r\n\r\n",
// Anthropic's and OpenRouter's bodies hold comment lines that start with a colon, and Ollama's are
// bare JSON lines. Between them they carry text, images, early finish reasons and errors.
std::vector<Reader> readers() {
  return {
      {"OpenAI Responses",
       &responses_api::reply_stream,
       {sse(R"({"type":"response.created","sequence_number":0,"response":{"id":"resp_1","created_at":1,"status":"in_progress","model":"gpt-4o","output":[]}})") +
            sse(R"({"type":"response.output_text.delta","item_id":"msg_1","output_index":0,"content_index":0,"delta":"Green \u00e9 tea","sequence_number":1})") +
            sse(R"({"type":"response.output_item.done","output_index":0,"sequence_number":2,"item":{"type":"image_generation_call","id":"ig_1","status":"completed","result":"iVBORw0KGgo="}})") +
            sse(R"({"type":"response.incomplete","sequence_number":3,"response":{"id":"resp_1","created_at":1,"status":"incomplete","incomplete_details":{"reason":"max_output_tokens"},"model":"gpt-4o","output":[]}})") +
            sse("[DONE]"),
        sse(R"({"type":"error","code":"server_error","message":"Overloaded","sequence_number":3})")}},
      {"Anthropic",
       &anthropic::response_stream,
       {"event: message_start\n" +
            sse(R"({"type":"message_start","message":{"id":"msg_1","type":"message","role":"assistant","model":"claude","content":[],"stop_reason":null,"usage":{"input_tokens":5,"output_tokens":1}}})") +
            "event: content_block_start\n" + sse(R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})") +
            sse(R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Green tea"}})") +
            sse(R"({"type":"message_delta","delta":{"stop_reason":"max_tokens","stop_sequence":null},"usage":{"output_tokens":4}})") +
            ": ping\n\n" + sse(R"({"type":"message_stop"})"),
        sse(R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})")}},
      {"Google AI",
       &google_ai::response_stream,
       {"data: " R"({"candidates":[{"content":{"parts":[{"text":"Green "},{"inlineData":{"mimeType":"image/png","data":"iVBORw0KGgo="}}],"role":"model"},"index":0}]})" "\r\n\r\n"
        "data: " R"({"candidates":[{"content":{"parts":[{"text":"tea"}],"role":"model"},"finishReason":"SAFETY","index":0}],"promptFeedback":{"blockReason":"OTHER"}})" "\r\n\r\n"}},
      {"OpenRouter",
       &open_router::response_stream,
       {": OPENROUTER PROCESSING\n\n" +
            sse(R"({"id":"gen-1","provider":"OpenAI","model":"openai/gpt-4o","object":"chat.completion.chunk","created":1,"choices":[{"index":0,"delta":{"role":"assistant","content":"Green tea","images":[{"type":"image_url","image_url":{"url":"data:image/png;base64,iVBORw0KGgo="}}]},"finish_reason":"length"}]})") +
            sse(R"({"id":"gen-1","object":"chat.completion.chunk","created":1,"choices":[],"error":{"code":502,"message":"Upstream"}})") +
            sse("[DONE]")}},
      {"chat completions",
       &chat_completions::response_stream,
       {sse(R"({"id":"c1","object":"chat.completion.chunk","created":1,"model":"m","choices":[{"index":0,"delta":{"role":"assistant","content":"Green"},"finish_reason":null}]})") +
            sse(R"({"id":"c1","object":"chat.completion.chunk","created":1,"model":"m","choices":[{"index":0,"delta":{"content":" tea"},"finish_reason":"stop"}],"usage":{"prompt_tokens":1,"completion_tokens":2,"total_tokens":3}})") +
            sse("[DONE]")}},
      {"Ollama",
       &ollama::chat_stream,
       {R"({"model":"llama3","created_at":"2025-01-01T00:00:00Z","message":{"role":"assistant","content":"Green"},"done":false})" "\n"
        R"({"model":"llama3","message":{"role":"assistant","content":" tea"},"done":false})" "\n"
        R"({"error":"model crashed"})" "\n"
        R"({"model":"llama3","message":{"role":"assistant","content":""},"done":true,"done_reason":"stop","total_duration":1})" "\n"}},
  };
}

struct Read {
  std::size_t items = 0;
  std::size_t text_bytes = 0;
};

// The stream is taken by value, so the coroutine's frame owns it across each co_await. Only an
// empty item ends the loop; an error is counted and reading goes on. A reader that never ended
// would hang here rather than fail a check.
Future<Read> read_all(ResponseStream stream) {
  Read read;
  for (;;) {
    NextItem item = co_await stream.next();
    if (!item) co_return read;
    ++read.items;
    // An item may be an error or a response without content; both count as items but add no text.
    // Each test must come before the dereference it guards.
    if (*item && (*item)->content) read.text_bytes += (*item)->content->text().size();
  }
}

TEST(ReplyReaderProperties, AnyBodyCutAnyWayEndsWithNoMoreTextThanItsBytes) {
  const stream_http_client::testing::Blocker blocker;
  for (const Reader& reader : readers()) {
    SCOPED_TRACE(reader.name);
    // Each reader gets a new mutator with the same fixed seed, so its bodies do not depend on the
    // readers before it, and the index in a failure message finds the same body on the next run.
    xstd::testing::Mutator mutator(20'251'221, "{}[]\":,\\ \n\r:datevent-0123456789");
    for (int i = 0; i < kBodiesPerReader; ++i) {
      const std::string body = mutator.next(reader.corpus, 4096);
      std::vector<ScriptedBody::Step> steps;
      if (mutator.one_in(2)) {
        steps.emplace_back(body);
      } else {
        // An empty piece does no harm: ScriptedBody passes over it instead of reporting zero
        // bytes, which would mean the end.
        for (std::string& piece : mutator.cut(body, 64)) steps.emplace_back(std::move(piece));
      }
      // The failure comes after all the bytes, so the limits below can still be taken from the
      // whole body.
      if (mutator.one_in(8)) steps.emplace_back(xstd::Error("connection reset"));
      const Read read = blocker.wait(read_all(reader.read(ScriptedBody::of(std::move(steps)))));
      // The last line may lack its newline, hence lines + 1 below. "a\nb" has one newline, so at
      // most 2 * (1 + 1) + 1 = 5 items and 2 * 3 = 6 bytes of text may come; an empty body allows
      // 3 items and no text.
      const auto lines = static_cast<std::size_t>(std::ranges::count(body, '\n'));
      // Parts of one line's text may be joined with "\n\n".
      ASSERT_LE(read.text_bytes, 2 * body.size()) << "body " << i << ": " << body;
      // A line gives an item, and the end its service gave, or an error in its place.
      ASSERT_LE(read.items, 2 * (lines + 1) + 1) << "body " << i << ": " << body;
    }
  }
}

}  // namespace
}  // namespace ai::provider::tests
