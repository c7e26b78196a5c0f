#pragma once

// The reply record of the OpenAI Responses interface, as the five lifecycle
// events of a reply stream carry it under "response", and the Error record of
// the stream's "error" event. Both are only read.
//
// Of a Response the program uses only "id" (the provider's message id); every
// other member is read all the same, so a reply that breaks a rule (a null
// temperature, an unknown status, an output item of an unknown kind) makes its
// whole event unreadable. Its 22 members are required unless optional; "error"
// and any other key is skipped.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ai/responses_api/items.h"
#include "ai/responses_api/request.h"
#include "ai/responses_api/tool.h"
#include "xstd/json/codec.h"
#include "xstd/json/schema.h"
#include "xstd/shared_string.h"
#include "xstd/shared_string_json.h"

namespace ai::responses_api {

enum class ResponseStatus : std::uint8_t { Failed, Completed, Incomplete, InProgress };

constexpr auto json_schema(std::type_identity<ResponseStatus>) {
  using S = ResponseStatus;
  return xstd::json::enumeration<S>(
      {{S::Failed, "failed"}, {S::Completed, "completed"}, {S::Incomplete, "incomplete"}, {S::InProgress, "in_progress"}});
}

struct IncompleteDetails {
  // Any text; the program gives it no meaning.
  xstd::SharedString reason = {};
};

constexpr auto json_schema(std::type_identity<IncompleteDetails>) {
  using namespace xstd::json;
  return record(member("reason", &IncompleteDetails::reason));
}

struct InputTokensDetails {
  std::uint64_t cached_tokens = 0;
};

constexpr auto json_schema(std::type_identity<InputTokensDetails>) {
  using namespace xstd::json;
  return record(member("cached_tokens", &InputTokensDetails::cached_tokens));
}

struct OutputTokensDetails {
  std::uint64_t reasoning_tokens = 0;
};

constexpr auto json_schema(std::type_identity<OutputTokensDetails>) {
  using namespace xstd::json;
  return record(member("reasoning_tokens", &OutputTokensDetails::reasoning_tokens));
}

struct Usage {
  std::uint64_t input_tokens = 0;
  InputTokensDetails input_tokens_details = {};
  std::uint64_t output_tokens = 0;
  OutputTokensDetails output_tokens_details = {};
  std::uint64_t total_tokens = 0;
};

constexpr auto json_schema(std::type_identity<Usage>) {
  using namespace xstd::json;
  return record(member("input_tokens", &Usage::input_tokens),
                member("input_tokens_details", &Usage::input_tokens_details),
                member("output_tokens", &Usage::output_tokens),
                member("output_tokens_details", &Usage::output_tokens_details),
                member("total_tokens", &Usage::total_tokens));
}

struct Response {
  std::int64_t created_at = 0;
  xstd::SharedString id = {};
  std::optional<IncompleteDetails> incomplete_details = {};
  std::optional<xstd::SharedString> instructions = {};
  std::optional<std::uint64_t> max_output_tokens = {};
  std::map<std::string, xstd::SharedString> metadata = {};
  xstd::SharedString model = {};
  std::vector<OutputItem> output = {};
  bool parallel_tool_calls = false;
  std::optional<xstd::SharedString> previous_response_id = {};
  Reasoning reasoning = {};
  std::optional<ServiceTier> service_tier = {};
  ResponseStatus status = ResponseStatus::InProgress;
  float temperature = 0;
  TextConfig text = {};
  ToolChoice tool_choice = {};
  std::vector<Tool> tools = {};
  float top_p = 0;
  Truncation truncation = Truncation::Disabled;
  std::optional<Usage> usage = {};
  bool store = false;
  std::optional<xstd::SharedString> user = {};
};

constexpr auto json_schema(std::type_identity<Response>) {
  using namespace xstd::json;
  return record(member("created_at", &Response::created_at), member("id", &Response::id),
                member("incomplete_details", &Response::incomplete_details),
                member("instructions", &Response::instructions),
                member("max_output_tokens", &Response::max_output_tokens), member("metadata", &Response::metadata),
                member("model", &Response::model), member("output", &Response::output),
                member("parallel_tool_calls", &Response::parallel_tool_calls),
                member("previous_response_id", &Response::previous_response_id),
                member("reasoning", &Response::reasoning), member("service_tier", &Response::service_tier),
                member("status", &Response::status), member("temperature", &Response::temperature),
                member("text", &Response::text), member("tool_choice", &Response::tool_choice),
                member("tools", &Response::tools), member("top_p", &Response::top_p),
                member("truncation", &Response::truncation), member("usage", &Response::usage),
                member("store", &Response::store), member("user", &Response::user));
}

// A failure the service reports inside a reply stream.
struct Error {
  std::string code = {};
  std::string message = {};
  std::optional<std::string> param = {};
  std::int64_t sequence_number = 0;
};

constexpr auto json_schema(std::type_identity<Error>) {
  using namespace xstd::json;
  return record(member("code", &Error::code), member("message", &Error::message), member("param", &Error::param),
                member("sequence_number", &Error::sequence_number));
}

}  // namespace ai::responses_api
