#pragma once

// The reply record of the OpenAI Responses interface, as the five lifecycle
// events of a reply stream carry it under "response", and the Error record of
// the stream's "error" event. Both are only read.
//
// Of a Response the program uses "id" (the provider's message id), and the
// "error" of a failed reply and the "incomplete_details" of one cut short.
// Every other member is read all the same, as the service documents it:
// "id", "created_at", "model" and "output" are required; the members it
// documents as nullable take null as absent or as their default, and the
// rest may be left out. An output item or tool of a kind the records do not
// know reads as provider::UnknownType. Any other key is skipped.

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
#include "xstd/json/value.h"
#include "xstd/shared_string.h"
#include "xstd/shared_string_json.h"

namespace ai::responses_api {

enum class ResponseStatus : std::uint8_t { Failed, Completed, Incomplete, InProgress, Cancelled, Queued };

constexpr auto json_schema(std::type_identity<ResponseStatus>) {
  using S = ResponseStatus;
  return xstd::json::enumeration<S>({{S::Failed, "failed"},
                                     {S::Completed, "completed"},
                                     {S::Incomplete, "incomplete"},
                                     {S::InProgress, "in_progress"},
                                     {S::Cancelled, "cancelled"},
                                     {S::Queued, "queued"}});
}

struct IncompleteDetails {
  // Why the reply stopped short ("max_output_tokens", "content_filter", …),
  // shown to the user as it is.
  xstd::SharedString reason = {};
};

// Why a reply failed.
struct ErrorDetails {
  std::optional<xstd::SharedString> code = {};
  // Shown to the user as it is.
  xstd::SharedString message = {};
};

constexpr auto json_schema(std::type_identity<ErrorDetails>) {
  using namespace xstd::json;
  return record(member("code", &ErrorDetails::code), member("message", &ErrorDetails::message));
}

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

// The two details may be left out.
constexpr auto json_schema(std::type_identity<Usage>) {
  using namespace xstd::json;
  return record(member("input_tokens", &Usage::input_tokens),
                member("input_tokens_details", &Usage::input_tokens_details).or_default(),
                member("output_tokens", &Usage::output_tokens),
                member("output_tokens_details", &Usage::output_tokens_details).or_default(),
                member("total_tokens", &Usage::total_tokens));
}

struct Response {
  std::int64_t created_at = 0;
  xstd::SharedString id = {};
  std::optional<IncompleteDetails> incomplete_details = {};
  // A text, or a list of input items when the reply comes from a stored
  // prompt: kept as sent.
  std::optional<xstd::json::Value> instructions = {};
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
  // Present when the reply failed.
  std::optional<ErrorDetails> error = {};
};

constexpr auto json_schema(std::type_identity<Response>) {
  using namespace xstd::json;
  return record(member("created_at", &Response::created_at), member("id", &Response::id),
                member("incomplete_details", &Response::incomplete_details),
                member("instructions", &Response::instructions),
                member("max_output_tokens", &Response::max_output_tokens),
                member("metadata", &Response::metadata).or_default().nullable(), member("model", &Response::model),
                member("output", &Response::output),
                member("parallel_tool_calls", &Response::parallel_tool_calls).or_default(),
                member("previous_response_id", &Response::previous_response_id),
                member("reasoning", &Response::reasoning).or_default().nullable(),
                member("service_tier", &Response::service_tier), member("status", &Response::status).or_default(),
                member("temperature", &Response::temperature).or_default().nullable(),
                member("text", &Response::text).or_default(),
                member("tool_choice", &Response::tool_choice).or_default(),
                member("tools", &Response::tools).or_default(),
                member("top_p", &Response::top_p).or_default().nullable(),
                member("truncation", &Response::truncation).or_default().nullable(),
                member("usage", &Response::usage), member("store", &Response::store).or_default(),
                member("user", &Response::user), member("error", &Response::error));
}

// A failure the service reports inside a reply stream. "code" and "param"
// may be null, "sequence_number" left out.
struct Error {
  std::optional<std::string> code = {};
  std::string message = {};
  std::optional<std::string> param = {};
  std::int64_t sequence_number = 0;
};

constexpr auto json_schema(std::type_identity<Error>) {
  using namespace xstd::json;
  return record(member("code", &Error::code), member("message", &Error::message), member("param", &Error::param),
                member("sequence_number", &Error::sequence_number).or_default());
}

}  // namespace ai::responses_api
