// Replies in the shapes the providers document, played by the local server
// through request_stream_language, whole, cut at random places and one byte
// at a time: for each, the text the user reads and how the reply ended. The
// events are written for these tests from the published formats.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "provider/replies.h"

namespace ai::provider::tests {
namespace {

struct ReplyCase {
  std::string label;
  std::string body;
  Outcome outcome;
  int status = 200;
};

void expect_replies(const Wire& wire, const std::vector<ReplyCase>& cases) {
  ReplyPlayer player;
  for (const ReplyCase& c : cases) {
    for (Cuts& cuts : cuts_of(c.body)) {
      EXPECT_EQ(player.play(wire, std::move(cuts.pieces), c.status), c.outcome) << c.label << ", " << cuts.name;
    }
  }
}

// ---- OpenAI Responses -----------------------------------------------------------

// The response object the lifecycle events carry, as the service fills it
// in: "metadata" null, members the records do not list.
struct ResponseMembers {
  std::string status = "in_progress";
  std::string error = "null";
  std::string incomplete_details = "null";
  std::string usage = "null";
};

std::string response_object(const ResponseMembers& members) {
  return R"({"id":"resp_68a1","object":"response","created_at":1760000000,"status":")" + members.status +
         R"(","background":false,"error":)" + members.error + R"(,"incomplete_details":)" + members.incomplete_details +
         R"(,"instructions":null,"max_output_tokens":null,"max_tool_calls":null,"model":"gpt-4o-2024-11-20","output":[],)"
         R"("parallel_tool_calls":true,"previous_response_id":null,"prompt_cache_key":null,)"
         R"("reasoning":{"effort":null,"summary":null},"safety_identifier":null,"service_tier":"auto","store":true,)"
         R"("temperature":1.0,"text":{"format":{"type":"text"},"verbosity":"medium"},"tool_choice":"auto",)"
         R"("tools":[],"top_logprobs":0,"top_p":1.0,"truncation":"disabled","usage":)" +
         members.usage + R"(,"user":null,"metadata":null})";
}

// One event with its "event:" line; the type is the record's own.
std::string responses_event(const std::string& type, const std::string& members) {
  return typed_event(type, R"({"type":")" + type + R"(",)" + members + "}");
}

std::string lifecycle(const std::string& type, int sequence, const ResponseMembers& members = {}) {
  return responses_event(type, R"("sequence_number":)" + std::to_string(sequence) + R"(,"response":)" +
                                   response_object(members));
}

std::string text_delta(const std::string& text, int sequence) {
  return responses_event("response.output_text.delta",
                         R"("item_id":"msg_1","output_index":1,"content_index":0,"delta":")" + text +
                             R"(","logprobs":[],"obfuscation":"Qx7","sequence_number":)" + std::to_string(sequence));
}

const std::string kMessageAdded = responses_event(
    "response.output_item.added",
    R"("output_index":1,"sequence_number":2,"item":{"id":"msg_1","type":"message","status":"in_progress","content":[],"role":"assistant"})");
const std::string kTextPartAdded = responses_event(
    "response.content_part.added",
    R"("item_id":"msg_1","output_index":1,"content_index":0,"part":{"type":"output_text","annotations":[],"logprobs":[],"text":""},"sequence_number":3)");

// The opening every reply below shares.
const std::string kResponsesOpening = lifecycle("response.created", 0) + lifecycle("response.in_progress", 1);

std::string responses_closing(const std::string& text) {
  return responses_event("response.output_text.done",
                         R"("item_id":"msg_1","output_index":1,"content_index":0,"text":")" + text +
                             R"(","logprobs":[],"sequence_number":20)") +
         responses_event("response.content_part.done",
                         R"("item_id":"msg_1","output_index":1,"content_index":0,"part":{"type":"output_text","annotations":[],"logprobs":[],"text":")" +
                             text + R"("},"sequence_number":21)") +
         responses_event("response.output_item.done",
                         R"("output_index":1,"sequence_number":22,"item":{"id":"msg_1","type":"message","status":"completed","content":[{"type":"output_text","annotations":[],"logprobs":[],"text":")" +
                             text + R"("}],"role":"assistant"})") +
         lifecycle("response.completed", 23,
                   {.status = "completed",
                    .usage = R"({"input_tokens":12,"input_tokens_details":{"cached_tokens":0},"output_tokens":5,)"
                             R"("output_tokens_details":{"reasoning_tokens":0},"total_tokens":17})"});
}

TEST(ProviderReplies, OpenAIResponses) {
  expect_replies(
      kOpenAIWire,
      {
          {"a reply whose response.created holds \"metadata\": null",
           kResponsesOpening + kMessageAdded + kTextPartAdded + text_delta("Tea is ", 4) + text_delta("a drink.", 5) +
               responses_closing("Tea is a drink."),
           {"Tea is a drink."}},
          {"reasoning text parts and audio events are skipped",
           kResponsesOpening +
               responses_event("response.output_item.added",
                               R"("output_index":0,"sequence_number":2,"item":{"id":"rs_1","type":"reasoning","summary":[]})") +
               responses_event("response.content_part.added",
                               R"("item_id":"rs_1","output_index":0,"content_index":0,"part":{"type":"reasoning_text","text":""},"sequence_number":3)") +
               responses_event("response.reasoning_text.delta",
                               R"("item_id":"rs_1","output_index":0,"content_index":0,"delta":"Hmm.","sequence_number":4)") +
               kMessageAdded + kTextPartAdded + text_delta("Sure", 5) +
               responses_event("response.audio.transcript.delta", R"("delta":"Sure","sequence_number":6)") +
               responses_event("response.audio.delta", R"("delta":"UklGRg==","sequence_number":7)") +
               text_delta(", here.", 8) + responses_event("response.audio.done", R"("sequence_number":9)") +
               responses_closing("Sure, here."),
           {"Sure, here."}},
          {"a failed reply shows its error after the text so far",
           kResponsesOpening + kMessageAdded + kTextPartAdded + text_delta("Half a", 4) +
               lifecycle("response.failed", 5,
                         {.status = "failed",
                          .error = R"({"code":"server_error","message":"The server had an error while processing your request."})"}),
           ended_with("Half a", "The server had an error while processing your request.")},
          {"an incomplete reply says why it stopped",
           kResponsesOpening + kMessageAdded + kTextPartAdded + text_delta("It began", 4) +
               lifecycle("response.incomplete", 5,
                         {.status = "incomplete", .incomplete_details = R"({"reason":"max_output_tokens"})"}),
           ended_with("It began", "The reply was cut short: max_output_tokens")},
          {"a refusal shows its text",
           kResponsesOpening + kMessageAdded +
               responses_event("response.content_part.added",
                               R"("item_id":"msg_1","output_index":1,"content_index":0,"part":{"type":"refusal","refusal":""},"sequence_number":3)") +
               responses_event("response.refusal.delta",
                               R"("item_id":"msg_1","output_index":1,"content_index":0,"delta":"I can't help ","sequence_number":4)") +
               responses_event("response.refusal.delta",
                               R"("item_id":"msg_1","output_index":1,"content_index":0,"delta":"with that.","sequence_number":5)") +
               responses_event("response.refusal.done",
                               R"("item_id":"msg_1","output_index":1,"content_index":0,"refusal":"I can't help with that.","sequence_number":6)") +
               lifecycle("response.completed", 7, {.status = "completed"}),
           {"I can't help with that."}},
          {"an error event",
           kResponsesOpening + kMessageAdded + kTextPartAdded + text_delta("Hi", 4) +
               data_event(R"({"type":"error","code":"server_error","message":"Something went wrong.","param":null,"sequence_number":5})"),
           ended_with("Hi", "Something went wrong.")},
          {"a compatible server's events: no sequence numbers, a message without status, a bare response",
           data_event(R"({"type":"response.created","response":{"id":"r1","created_at":1,"model":"local","output":[]}})") +
               data_event(R"({"type":"response.output_item.added","output_index":0,"item":{"id":"m1","type":"message","role":"assistant","content":[]}})") +
               data_event(R"({"type":"response.output_text.delta","item_id":"m1","output_index":0,"content_index":0,"delta":"Fine."})") +
               data_event(R"({"type":"response.completed","response":{"id":"r1","created_at":1,"model":"local","status":"completed","output":[]}})"),
           {"Fine."}},
      });
}

// ---- Anthropic ------------------------------------------------------------------

std::string anthropic_event(const std::string& type, const std::string& members) {
  return typed_event(type, R"({"type":")" + type + R"(")" + (members.empty() ? "" : "," + members) + "}");
}

const std::string kMessageStart = anthropic_event(
    "message_start",
    R"("message":{"id":"msg_01Q","type":"message","role":"assistant","model":"claude-sonnet-4-5","content":[],)"
    R"("stop_reason":null,"stop_sequence":null,"usage":{"input_tokens":21,"cache_creation_input_tokens":0,)"
    R"("cache_read_input_tokens":0,"output_tokens":2,"service_tier":"standard"}})");

std::string block_start(int index, const std::string& block) {
  return anthropic_event("content_block_start", R"("index":)" + std::to_string(index) + R"(,"content_block":)" + block);
}

std::string block_delta(int index, const std::string& delta) {
  return anthropic_event("content_block_delta", R"("index":)" + std::to_string(index) + R"(,"delta":)" + delta);
}

std::string block_stop(int index) { return anthropic_event("content_block_stop", R"("index":)" + std::to_string(index)); }

std::string text_block(int index, const std::vector<std::string>& texts) {
  std::string events = block_start(index, R"({"type":"text","text":""})");
  for (const auto& text : texts) events += block_delta(index, R"({"type":"text_delta","text":")" + text + R"("})");
  return events + block_stop(index);
}

std::string message_end(const std::string& stop_reason, const std::string& delta_extra = "") {
  return anthropic_event("message_delta", R"("delta":{"stop_reason":")" + stop_reason + R"(","stop_sequence":null)" +
                                              delta_extra + R"(},"usage":{"output_tokens":15})") +
         anthropic_event("message_stop", "");
}

const std::string kRefusalDetails =
    R"(,"stop_details":{"type":"refusal","category":"cyber","explanation":"This request asks for malware."})";

TEST(ProviderReplies, Anthropic) {
  expect_replies(
      kAnthropicWire,
      {
          {"a reply after a thinking block",
           kMessageStart + block_start(0, R"({"type":"thinking","thinking":"","signature":""})") +
               block_delta(0, R"({"type":"thinking_delta","thinking":"The user greets me."})") +
               block_delta(0, R"({"type":"signature_delta","signature":"EqQBCgIYAh"})") + block_stop(0) +
               anthropic_event("ping", "") + text_block(1, {"Hello", " there!"}) + message_end("end_turn"),
           {"Hello there!"}},
          {"a compaction block and its deltas are skipped, the text after them shown",
           kMessageStart + block_start(0, R"({"type":"compaction","content":""})") +
               block_delta(0, R"({"type":"compaction_delta","content":"Earlier: greetings."})") + block_stop(0) +
               text_block(1, {"Go on."}) + message_end("end_turn"),
           {"Go on."}},
          {"web search blocks of kinds the records do not know",
           kMessageStart +
               block_start(0, R"({"type":"server_tool_use","id":"srvtoolu_1","name":"web_search","input":{}})") +
               block_delta(0, R"({"type":"input_json_delta","partial_json":"{\"query\":\"tea\"}"})") + block_stop(0) +
               block_start(1, R"({"type":"web_search_tool_result","tool_use_id":"srvtoolu_1","content":[{"type":"web_search_result","url":"https://example.org/tea","title":"Tea"}]})") +
               block_stop(1) + block_start(2, R"({"type":"text","text":"","citations":null})") +
               block_delta(2, R"({"type":"citations_delta","citation":{"type":"web_search_result_location","url":"https://example.org/tea"}})") +
               block_delta(2, R"({"type":"text_delta","text":"Tea is a drink."})") + block_stop(2) +
               message_end("end_turn"),
           {"Tea is a drink."}},
          {"a refusal shows why the reply stopped",
           kMessageStart + text_block(0, {"I won't"}) + message_end("refusal"),
           ended_with("I won't", "The reply was stopped: refusal")},
          {"a refusal after some text keeps that text and says the explanation",
           kMessageStart + text_block(0, {"I won't"}) + message_end("refusal", kRefusalDetails),
           ended_with("I won't", "The reply was stopped: refusal (This request asks for malware.)")},
          {"a refusal without text has its explanation as the reply",
           kMessageStart + message_end("refusal", kRefusalDetails),
           ended_with("This request asks for malware.", "The reply was stopped: refusal (This request asks for malware.)")},
          {"the output limit cuts the reply short",
           kMessageStart + text_block(0, {"The first half"}) + message_end("max_tokens"),
           ended_with("The first half", "The reply was cut short: max_tokens")},
          {"a paused turn cuts the reply short",
           kMessageStart + text_block(0, {"Searching"}) + message_end("pause_turn"),
           ended_with("Searching", "The reply was cut short: pause_turn")},
          {"an error event after some text",
           kMessageStart + text_block(0, {"Start"}) +
               anthropic_event("error", R"("error":{"type":"overloaded_error","message":"Overloaded"})"),
           ended_with("Start", "Overloaded")},
          {"an event of a kind the records do not know",
           kMessageStart + anthropic_event("message_checkpoint", R"("at":3)") + text_block(0, {"Ok"}) +
               message_end("end_turn"),
           {"Ok"}},
      });
}

// ---- Google AI ------------------------------------------------------------------

std::string gemini(const std::string& parts, const std::string& candidate_extra = "",
                   const std::string& extra = "") {
  return std::string("data: ") + R"({"candidates":[{"content":{"parts":[)" + parts + R"(],"role":"model"},"index":0)" +
         candidate_extra + R"(}],"usageMetadata":{"promptTokenCount":8,"totalTokenCount":8},)"
                           R"("modelVersion":"gemini-2.5-flash","responseId":"Qm9v")" +
         extra + "}\r\n\r\n";
}

TEST(ProviderReplies, GoogleAI) {
  expect_replies(
      kGoogleWire,
      {
          {"a plain reply", gemini(R"({"text":"Tea is "})") + gemini(R"({"text":"a drink."})", R"(,"finishReason":"STOP")"),
           {"Tea is a drink."}},
          {"thoughts are reasoning, never the answer",
           gemini(R"({"text":"**Weighing it** The user asks...","thought":true})") +
               gemini(R"({"text":"Yes.","thoughtSignature":"c2lnbmF0dXJl"})", R"(,"finishReason":"STOP")"),
           {"Yes."}},
          {"code and its result do not end the reply",
           gemini(R"({"text":"Let me compute."})") +
               gemini(R"j({"executableCode":{"language":"PYTHON","code":"print(6 * 7)"}})j") +
               gemini(R"({"codeExecutionResult":{"outcome":"OUTCOME_OK","output":"42\n"}})") +
               gemini(R"({"text":" It is 42."})", R"(,"finishReason":"STOP")"),
           {"Let me compute. It is 42."}},
          {"a blocked prompt shows its reason",
           "data: " R"({"promptFeedback":{"blockReason":"PROHIBITED_CONTENT"},"usageMetadata":{"promptTokenCount":8},"modelVersion":"gemini-2.5-flash"})"
           "\r\n\r\n",
           ended_with("", "The prompt was blocked: PROHIBITED_CONTENT")},
          {"the output limit cuts the reply short",
           gemini(R"({"text":"The first half"})") + gemini(R"({"text":""})", R"(,"finishReason":"MAX_TOKENS")"),
           ended_with("The first half", "The reply was cut short: MAX_TOKENS")},
          {"a refusal finish reason shows its reason after the text",
           gemini(R"({"text":"Here is"})") + gemini(R"({"text":""})", R"(,"finishReason":"RECITATION")"),
           ended_with("Here is", "The reply was stopped: RECITATION")},
          {"an error object between events",
           gemini(R"({"text":"Part one"})") +
               "data: " R"({"error":{"code":503,"message":"The model is overloaded. Please try again later.","status":"UNAVAILABLE"}})"
               "\r\n\r\n",
           ended_with("Part one", "The model is overloaded. Please try again later.")},
          {"a pretty-printed error object between events ends the reply with its message",
           gemini(R"({"text":"Part one"})") +
               "{\n  \"error\": {\n    \"code\": 500,\n    \"message\": \"An internal error has occurred.\",\n"
               "    \"status\": \"INTERNAL\"\n  }\n}\n",
           ended_with("Part one", "An internal error has occurred.")},
          {"an error array as the whole body of a 200 reply",
           "[{\n  \"error\": {\n    \"code\": 429,\n    \"message\": \"Resource has been exhausted.\",\n"
           "    \"status\": \"RESOURCE_EXHAUSTED\"\n  }\n}\n]",
           ended_with("", "Resource has been exhausted.")},
          {"an error object on one line as the whole body",
           R"({"error":{"code":400,"message":"Invalid JSON payload received.","status":"INVALID_ARGUMENT"}})",
           ended_with("", "Invalid JSON payload received.")},
          {"plain JSON without an error is skipped", gemini(R"({"text":"Fine."})") + "{\"note\": 1}\n", {"Fine."}},
          {"a chunk without a role",
           "data: " R"({"candidates":[{"content":{"parts":[{"text":"Fine."}]},"finishReason":"STOP"}]})" "\r\n\r\n",
           {"Fine."}},
      });
}

// ---- OpenRouter -----------------------------------------------------------------

std::string router_chunk(const std::string& delta, const std::string& finish = "null", const std::string& extra = "") {
  return data_event(R"({"id":"gen-1760-a1","provider":"OpenAI","model":"openai/gpt-4o","object":"chat.completion.chunk",)"
             R"("created":1760000000,"choices":[{"index":0,"delta":)" +
             delta + R"(,"finish_reason":)" + finish + R"(,"native_finish_reason":)" + finish +
             R"(,"logprobs":null}])" + extra + "}");
}

TEST(ProviderReplies, OpenRouter) {
  const std::string processing = ": OPENROUTER PROCESSING\n\n";
  expect_replies(
      kOpenRouterWire,
      {
          {"processing comments, then the reply",
           processing + processing + router_chunk(R"({"role":"assistant","content":"Tea is "})") +
               router_chunk(R"({"role":"assistant","content":"a drink."})") +
               router_chunk(R"({"role":"assistant","content":""})", R"("stop")") +
               router_chunk(R"({"role":"assistant","content":""})", R"("stop")",
                            R"(,"usage":{"prompt_tokens":9,"completion_tokens":5,"total_tokens":14,"cost":0.0001})") +
               data_event("[DONE]"),
           {"Tea is a drink."}},
          {"an error in mid-reply ends it with the error's message",
           router_chunk(R"({"role":"assistant","content":"Half"})") +
               router_chunk(R"({"content":""})", R"("error")",
                            R"(,"error":{"code":502,"message":"Provider returned error","metadata":{"provider_name":"OpenAI"}})"),
           ended_with("Half", "Provider returned error")},
          {"reasoning deltas never reach the text",
           router_chunk(R"({"role":"assistant","content":"","reasoning":"Thinking about tea.","reasoning_details":[{"type":"reasoning.text","text":"Thinking about tea."}]})") +
               router_chunk(R"({"role":"assistant","content":"Tea."})", R"("stop")") + data_event("[DONE]"),
           {"Tea."}},
          {"a refusal shows its text",
           router_chunk(R"({"role":"assistant","content":null,"refusal":"I'm sorry, I can't do that."})", R"("stop")") +
               data_event("[DONE]"),
           {"I'm sorry, I can't do that."}},
          {"the output limit cuts the reply short",
           router_chunk(R"({"role":"assistant","content":"The first"})") +
               router_chunk(R"({"role":"assistant","content":" half"})", R"("length")") + data_event("[DONE]"),
           ended_with("The first half", "The reply was cut short: length")},
      });
}

// ---- The chat-completions providers -----------------------------------------

TEST(ProviderReplies, ChatCompletions) {
  expect_replies(kLmStudioWire,
                 {
                     {"abbreviated chunks: no created, model or index",
                      data_event(R"({"choices":[{"delta":{"role":"assistant","content":"Hel"}}]})") +
                          data_event(R"({"choices":[{"delta":{"content":"lo"}}]})") +
                          data_event(R"({"choices":[{"delta":{},"finish_reason":"stop"}]})") + data_event("[DONE]"),
                      {"Hello"}},
                     {"the output limit cuts the reply short",
                      data_event(R"({"choices":[{"delta":{"role":"assistant","content":"The first half"}}]})") +
                          data_event(R"({"choices":[{"delta":{},"finish_reason":"length"}]})") + data_event("[DONE]"),
                      ended_with("The first half", "The reply was cut short: length")},
                     {"a refusal without content",
                      data_event(R"({"id":"c1","object":"chat.completion.chunk","created":1,"model":"m","choices":[{"index":0,"delta":{"role":"assistant","content":null,"refusal":"I can't help with that."},"finish_reason":"stop"}]})") +
                          data_event("[DONE]"),
                      {"I can't help with that."}},
                 });
  expect_replies(kXaiWire,
                 {
                     {"reasoning content is skipped; filtered content ends the reply",
                      data_event(R"({"id":"x1","object":"chat.completion.chunk","created":1,"model":"grok-4","choices":[{"index":0,"delta":{"role":"assistant","reasoning_content":"Hm."}}],"system_fingerprint":"fp_1"})") +
                          data_event(R"({"id":"x1","object":"chat.completion.chunk","created":1,"model":"grok-4","choices":[{"index":0,"delta":{"content":"Well"}}]})") +
                          data_event(R"({"id":"x1","object":"chat.completion.chunk","created":1,"model":"grok-4","choices":[{"index":0,"delta":{},"finish_reason":"content_filter"}]})") +
                          data_event("[DONE]"),
                      ended_with("Well", "The reply was stopped: content_filter")},
                 });
  expect_replies(kHuggingFaceWire,
                 {
                     {"an error chunk whose error is its text",
                      data_event(R"({"object":"chat.completion.chunk","created":1,"model":"m","choices":[{"index":0,"delta":{"role":"assistant","content":"Part"},"logprobs":null,"finish_reason":null}]})") +
                          data_event(R"({"error":"Input validation error: inputs tokens + max_new_tokens must be <= 4096","error_type":"validation"})"),
                      ended_with("Part", "Input validation error: inputs tokens + max_new_tokens must be <= 4096")},
                 });
}

// ---- Error bodies ---------------------------------------------------------------

TEST(ProviderReplies, ErrorBodiesShowTheirMessage) {
  const std::string openai_shaped =
      R"({"error":{"message":"No models loaded. Please load a model first.","type":"invalid_request_error","param":"model","code":"model_not_found"}})";
  expect_replies(kOllamaWire, {{"Ollama's own form",
                                R"({"error":"model \"llama9\" not found, try pulling it first"})",
                                ended_with("", "model \"llama9\" not found, try pulling it first"), 404}});
  expect_replies(kLmStudioWire, {{"LM Studio in the OpenAI form", openai_shaped,
                                  ended_with("", "No models loaded. Please load a model first."), 400}});
  expect_replies(kXaiWire, {{"xAI in the OpenAI form", openai_shaped,
                             ended_with("", "No models loaded. Please load a model first."), 400}});
  expect_replies(kXaiWire, {{"xAI in its own form", R"({"code":"Client specified an invalid argument","error":"Incorrect API key provided."})",
                             ended_with("", "Incorrect API key provided."), 400}});
  expect_replies(kGoogleWire, {{"Google AI in the object form",
                                R"({"error":{"code":401,"message":"API key not valid. Please pass a valid API key.","status":"UNAUTHENTICATED"}})",
                                ended_with("", "API key not valid. Please pass a valid API key."), 401},
                               {"Google AI in the array form",
                                "[{\n  \"error\": {\n    \"code\": 401,\n    \"message\": \"API key not valid. Please pass a valid API key.\",\n"
                                "    \"status\": \"UNAUTHENTICATED\"\n  }\n}\n]\n",
                                ended_with("", "API key not valid. Please pass a valid API key."), 401}});
  expect_replies(kHuggingFaceWire, {{"Hugging Face in the OpenAI form",
                                     R"j({"error":{"message":"Model too busy, unable to get response in less than 60 second(s)","type":"overloaded"}})j",
                                     ended_with("", "Model too busy, unable to get response in less than 60 second(s)"),
                                     503}});
}

// ---- Ollama ---------------------------------------------------------------------

TEST(ProviderReplies, Ollama) {
  const auto record = [](const std::string& content, bool done = false) {
    return R"({"model":"llama3","created_at":"2025-10-09T10:00:00Z","message":{"role":"assistant","content":")" +
           content + R"("},"done":)" + (done ? "true" : "false") + "}\n";
  };
  expect_replies(kOllamaWire,
                 {
                     {"a reply", record("Tea is ") + record("a drink.") + record("", true), {"Tea is a drink."}},
                     {"an error record ends the reply after the text",
                      record("Hal") + R"({"error":"an error was encountered while running the model: unexpected EOF"})" "\n",
                      ended_with("Hal", "an error was encountered while running the model: unexpected EOF")},
                 });
}

}  // namespace
}  // namespace ai::provider::tests
