// Services add event types and fields all the time: whatever unknown events
// and fields are inserted into a valid reply, at random, the user reads the
// same text and the reply ends the same way. Each seed builds one reply and
// plays it through the local server and request_stream_language, cut at
// random places; a failing seed replays the same way on every machine.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "http_client/testing/byte_cuts.h"
#include "provider/replies.h"
#include "xstd/json/value.h"

namespace ai::provider::tests {
namespace {

using xstd::json::Value;

class Fuzz {
 public:
  explicit Fuzz(std::uint64_t seed) : random_(seed) {}

  bool chance(int one_in) { return below(one_in) == 0; }
  std::uint64_t below(std::uint64_t bound) { return std::uniform_int_distribution<std::uint64_t>(0, bound - 1)(random_); }

  // A key no record lists.
  std::string unknown_key() { return "x_" + word(); }
  std::string word() {
    std::string text;
    const std::uint64_t length = 1 + below(8);
    for (std::uint64_t i = 0; i < length; ++i) text += static_cast<char>('a' + below(26));
    return text;
  }

  // Any JSON value, nested at most `depth` deep; objects may carry a "type"
  // of their own, as unknown blocks do.
  Value value(int depth = 3) {
    switch (below(depth > 0 ? 8 : 5)) {
      case 0: return nullptr;
      case 1: return chance(2);
      case 2: return static_cast<std::int64_t>(below(2'000'000)) - 1'000'000;
      case 3: return static_cast<double>(below(1000)) / 8.0;
      case 4: return word() + (chance(3) ? " \"quoted\"\n\xC3\xA9" : "");
      case 5: {
        Value list = Value::array();
        for (std::uint64_t i = below(4); i > 0; --i) list.push_back(value(depth - 1));
        return list;
      }
      default: {
        Value object = Value::object();
        if (chance(2)) object["type"] = "x_" + word();
        for (std::uint64_t i = below(4); i > 0; --i) object[unknown_key()] = value(depth - 1);
        return object;
      }
    }
  }

  // `json` with unknown members added to its objects, at any depth and in
  // any place among their keys.
  std::string with_unknown_fields(const std::string& json) {
    Value record = Value::parse(json);
    add_fields(record);
    return record.dump();
  }

 private:
  void add_fields(Value& node) {
    if (node.is_array()) {
      for (Value& element : node) add_fields(element);
      return;
    }
    if (!node.is_object()) return;
    for (auto& [key, member] : node.items()) add_fields(member);
    if (!chance(2)) return;
    Value changed = Value::object();
    const std::uint64_t place = below(node.size() + 1);
    std::uint64_t index = 0;
    for (auto& [key, member] : node.items()) {
      if (index++ == place) changed[unknown_key()] = value();
      changed[key] = std::move(member);
    }
    if (place == node.size()) changed[unknown_key()] = value();
    node = std::move(changed);
  }

  std::mt19937_64 random_;
};

// A valid reply of one provider, and how to frame and salt it.
struct FuzzedProvider {
  std::string name;
  Wire wire;
  std::vector<std::string> events;
  Outcome outcome;
  // The body of the events as the provider frames them.
  std::function<std::string(const std::string& event)> frame;
  // One event or more of kinds the records do not know, framed.
  std::function<std::string(Fuzz&)> unknown_events;
};

std::string type_of(const std::string& event) { return Value::parse(event).value("type", std::string()); }

std::string named_frame(const std::string& event) { return typed_event(type_of(event), event); }

std::string google_frame(const std::string& event) { return "data: " + event + "\r\n\r\n"; }

std::string salted_object(Fuzz& fuzz, Value object) {
  for (std::uint64_t i = 1 + fuzz.below(3); i > 0; --i) object[fuzz.unknown_key()] = fuzz.value();
  return object.dump();
}

std::vector<FuzzedProvider> providers() {
  const std::string text_part = R"({"type":"output_text","annotations":[],"text":""})";
  return {
      {"OpenAI Responses",
       kOpenAIWire,
       {R"({"type":"response.created","sequence_number":0,"response":{"id":"resp_1","object":"response","created_at":1760000000,"status":"in_progress","error":null,"incomplete_details":null,"model":"gpt-4o","output":[],"parallel_tool_calls":true,"reasoning":{"effort":null,"summary":null},"temperature":1.0,"text":{"format":{"type":"text"}},"tool_choice":"auto","tools":[],"top_p":1.0,"truncation":"disabled","usage":null,"metadata":null}})",
        R"({"type":"response.output_item.added","output_index":0,"sequence_number":1,"item":{"id":"msg_1","type":"message","status":"in_progress","content":[],"role":"assistant"}})",
        R"({"type":"response.content_part.added","item_id":"msg_1","output_index":0,"content_index":0,"part":)" +
            text_part + R"(,"sequence_number":2})",
        R"({"type":"response.output_text.delta","item_id":"msg_1","output_index":0,"content_index":0,"delta":"Green tea, ","sequence_number":3})",
        R"({"type":"response.output_text.delta","item_id":"msg_1","output_index":0,"content_index":0,"delta":"please.","sequence_number":4})",
        R"({"type":"response.output_item.done","output_index":0,"sequence_number":5,"item":{"id":"msg_1","type":"message","status":"completed","content":[{"type":"output_text","annotations":[],"text":"Green tea, please."}],"role":"assistant"}})",
        R"({"type":"response.incomplete","sequence_number":6,"response":{"id":"resp_1","created_at":1760000000,"status":"incomplete","incomplete_details":{"reason":"max_output_tokens"},"model":"gpt-4o","output":[]}})"},
       ended_with("Green tea, please.", "The reply was cut short: max_output_tokens"),
       named_frame,
       [](Fuzz& fuzz) {
         Value event = Value::object();
         event["type"] = "response.x_" + fuzz.word() + ".delta";
         event["sequence_number"] = fuzz.below(100);
         return named_frame(salted_object(fuzz, std::move(event)));
       }},
      {"Anthropic",
       kAnthropicWire,
       {R"({"type":"message_start","message":{"id":"msg_1","type":"message","role":"assistant","model":"claude-sonnet-4-5","content":[],"stop_reason":null,"usage":{"input_tokens":5,"output_tokens":1}}})",
        R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})",
        R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Green tea, "}})",
        R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"please."}})",
        R"({"type":"content_block_stop","index":0})",
        R"({"type":"message_delta","delta":{"stop_reason":"end_turn","stop_sequence":null},"usage":{"output_tokens":4}})",
        R"({"type":"message_stop"})"},
       {"Green tea, please."},
       named_frame,
       [](Fuzz& fuzz) {
         if (fuzz.chance(2)) {
           Value event = Value::object();
           event["type"] = "x_" + fuzz.word();
           return named_frame(salted_object(fuzz, std::move(event)));
         }
         // A whole block of an unknown kind, with deltas of its own.
         const std::string index = std::to_string(10 + fuzz.below(10));
         Value block = Value::object();
         block["type"] = "x_block_" + fuzz.word();
         std::string events = named_frame(R"({"type":"content_block_start","index":)" + index +
                                          R"(,"content_block":)" + salted_object(fuzz, block) + "}");
         for (std::uint64_t i = fuzz.below(3); i > 0; --i) {
           Value delta = Value::object();
           delta["type"] = "x_delta_" + fuzz.word();
           events += named_frame(R"({"type":"content_block_delta","index":)" + index + R"(,"delta":)" +
                                 salted_object(fuzz, delta) + "}");
         }
         return events + named_frame(R"({"type":"content_block_stop","index":)" + index + "}");
       }},
      {"Google AI",
       kGoogleWire,
       {R"({"candidates":[{"content":{"parts":[{"text":"Green tea, "}],"role":"model"},"index":0}],"modelVersion":"gemini-2.5-flash"})",
        R"({"candidates":[{"content":{"parts":[{"text":"please."}],"role":"model"},"finishReason":"STOP","index":0}],"usageMetadata":{"promptTokenCount":4,"candidatesTokenCount":3,"totalTokenCount":7}})"},
       {"Green tea, please."},
       google_frame,
       [](Fuzz& fuzz) {
         if (fuzz.chance(2)) return google_frame(salted_object(fuzz, Value::object()));
         // A part of an unknown shape.
         Value part = Value::object();
         part["x_part_" + fuzz.word()] = fuzz.value();
         return google_frame(R"({"candidates":[{"content":{"parts":[)" + part.dump() + R"(],"role":"model"},"index":0}]})");
       }},
      {"OpenRouter",
       kOpenRouterWire,
       {R"({"id":"gen-1","provider":"OpenAI","model":"openai/gpt-4o","object":"chat.completion.chunk","created":1760000000,"choices":[{"index":0,"delta":{"role":"assistant","content":"Green tea, "},"finish_reason":null}]})",
        R"({"id":"gen-1","provider":"OpenAI","model":"openai/gpt-4o","object":"chat.completion.chunk","created":1760000000,"choices":[{"index":0,"delta":{"role":"assistant","content":"please."},"finish_reason":"stop"}]})",
        R"({"id":"gen-1","provider":"OpenAI","model":"openai/gpt-4o","object":"chat.completion.chunk","created":1760000000,"choices":[],"usage":{"prompt_tokens":4,"completion_tokens":3,"total_tokens":7}})"},
       {"Green tea, please."},
       data_event,
       [](Fuzz& fuzz) {
         if (fuzz.chance(3)) return std::string(": OPENROUTER PROCESSING\n\n");
         Value chunk = Value::object();
         chunk["choices"] = Value::array();
         if (fuzz.chance(2)) chunk["choices"].push_back(Value::parse(R"({"index":0,"delta":{}})"));
         return data_event(salted_object(fuzz, std::move(chunk)));
       }},
      {"chat completions",
       kLmStudioWire,
       {R"({"id":"c1","object":"chat.completion.chunk","created":1760000000,"model":"qwen3-8b","choices":[{"index":0,"delta":{"role":"assistant","content":"Green tea, "},"finish_reason":null}]})",
        R"({"id":"c1","object":"chat.completion.chunk","created":1760000000,"model":"qwen3-8b","choices":[{"index":0,"delta":{"content":"please."},"finish_reason":"stop"}]})"},
       {"Green tea, please."},
       data_event,
       [](Fuzz& fuzz) {
         Value chunk = Value::parse(R"({"created":1,"model":"m","choices":[]})");
         if (fuzz.chance(2)) chunk["choices"].push_back(Value::parse(R"({"index":0,"delta":{}})"));
         return data_event(salted_object(fuzz, std::move(chunk)));
       }},
      {"Ollama",
       kOllamaWire,
       {R"({"model":"llama3","created_at":"2025-10-09T10:00:00Z","message":{"role":"assistant","content":"Green tea, "},"done":false})",
        R"({"model":"llama3","created_at":"2025-10-09T10:00:01Z","message":{"role":"assistant","content":"please."},"done":false})",
        R"({"model":"llama3","created_at":"2025-10-09T10:00:02Z","message":{"role":"assistant","content":""},"done":true,"done_reason":"stop","eval_count":3})"},
       {"Green tea, please."},
       [](const std::string& event) { return event + "\n"; },
       [](Fuzz& fuzz) {
         Value record = Value::parse(R"({"model":"llama3","done":false})");
         return salted_object(fuzz, std::move(record)) + "\n";
       }},
  };
}

TEST(ProviderRepliesFuzzed, UnknownEventsAndFieldsNeverChangeWhatTheUserReads) {
  ReplyPlayer player;
  for (const FuzzedProvider& provider : providers()) {
    std::string plain;
    for (const auto& event : provider.events) plain += provider.frame(event);
    ASSERT_EQ(player.play(provider.wire, {plain}), provider.outcome) << provider.name << ", as written";

    for (std::uint64_t seed = 1; seed <= 25; ++seed) {
      Fuzz fuzz(seed);
      std::string body;
      for (const auto& event : provider.events) {
        for (std::uint64_t i = fuzz.below(3); i > 0; --i) body += provider.unknown_events(fuzz);
        body += provider.frame(fuzz.with_unknown_fields(event));
      }
      for (std::uint64_t i = fuzz.below(3); i > 0; --i) body += provider.unknown_events(fuzz);
      EXPECT_EQ(player.play(provider.wire, http_client::testing::split_randomly(body, seed, 48)), provider.outcome)
          << provider.name << ", seed " << seed << ":\n"
          << body;
    }
  }
}

}  // namespace
}  // namespace ai::provider::tests
