#pragma once

// The events of an OpenAI Responses reply stream, and what the chat takes of
// them.
//
//   provider::ResponseStream items = responses_api::reply_stream(std::move(reply.body));
//
// Every "data: " line is one event: a JSON object whose "type" is one of the
// tags below, with the event's members beside it. Sixteen kinds carry
// members, all required but an error's "code" and "param" and every
// "sequence_number"; the other 33 are recognised by their tag alone, whatever
// they carry. An event of a type the records do not know ("response.audio.delta",
// …) reads as provider::UnknownType and is skipped.
//
// The mapper turns these kinds into the reply and drops the rest:
//   "response.created"             an item holding the reply's id
//   "response.content_part.added"  the text of an output-text part (even "")
//   "response.output_text.delta"   the delta's text
//   "response.refusal.delta"       the text of the model's refusal
//   "response.output_item.done"    a finished image generation call's picture,
//                                  one Base64File part
//   "response.failed"              the reply's end: the service's message
//   "response.incomplete"          the reply's end: why it was cut short
//   "error"                        the reply's end: the service's message
// The "done" events repeat text already sent and give nothing; the stream
// ends with the body, not with an event.

#include <concepts>
#include <cstdint>
#include <variant>

#include <fmt/core.h>

#include "ai/api/debug_form.h"
#include "ai/provider/line_stream.h"
#include "ai/provider/response_stream.h"
#include "ai/provider/unknown_type.h"
#include "ai/responses_api/items.h"
#include "ai/responses_api/response.h"
#include "http_client/async_body.h"
#include "xstd/json/codec.h"
#include "xstd/json/schema.h"
#include "xstd/shared_string.h"
#include "xstd/shared_string_json.h"

namespace ai::responses_api {

// ---- the shapes of the events that carry members ---------------------------------

struct LifecycleEvent {
  std::int64_t sequence_number = 0;
  Response response = {};
};

template <std::derived_from<LifecycleEvent> T>
constexpr auto json_schema(std::type_identity<T>) {
  using namespace xstd::json;
  return record(member("sequence_number", &T::sequence_number).or_default(), member("response", &T::response));
}

struct OutputItemEvent {
  OutputItem item = {};
  std::int64_t output_index = 0;
  std::int64_t sequence_number = 0;
};

template <std::derived_from<OutputItemEvent> T>
constexpr auto json_schema(std::type_identity<T>) {
  using namespace xstd::json;
  return record(member("item", &T::item), member("output_index", &T::output_index),
                member("sequence_number", &T::sequence_number).or_default());
}

struct ContentPartEvent {
  xstd::SharedString item_id = {};
  std::int64_t output_index = 0;
  std::int64_t content_index = 0;
  OutputContent part = {};
  std::int64_t sequence_number = 0;
};

template <std::derived_from<ContentPartEvent> T>
constexpr auto json_schema(std::type_identity<T>) {
  using namespace xstd::json;
  return record(member("item_id", &T::item_id), member("output_index", &T::output_index),
                member("content_index", &T::content_index), member("part", &T::part),
                member("sequence_number", &T::sequence_number).or_default());
}

struct ImageProgressEvent {
  xstd::SharedString item_id = {};
  std::int64_t sequence_number = 0;
  std::int64_t output_index = 0;
};

template <std::derived_from<ImageProgressEvent> T>
constexpr auto json_schema(std::type_identity<T>) {
  using namespace xstd::json;
  return record(member("item_id", &T::item_id), member("sequence_number", &T::sequence_number).or_default(),
                member("output_index", &T::output_index));
}

// ---- the events -----------------------------------------------------------------

struct ResponseCreated : LifecycleEvent {};
struct ResponseInProgress : LifecycleEvent {};
struct ResponseCompleted : LifecycleEvent {};
struct ResponseFailed : LifecycleEvent {};
struct ResponseIncomplete : LifecycleEvent {};
struct ResponseOutputItemAdded : OutputItemEvent {};
struct ResponseOutputItemDone : OutputItemEvent {};
struct ResponseContentPartAdded : ContentPartEvent {};
struct ResponseContentPartDone : ContentPartEvent {};

// A piece of an output text or of a refusal.
struct TextDeltaEvent {
  xstd::SharedString item_id = {};
  std::int64_t output_index = 0;
  std::int64_t content_index = 0;
  xstd::SharedString delta = {};
  std::int64_t sequence_number = 0;
};

template <std::derived_from<TextDeltaEvent> T>
constexpr auto json_schema(std::type_identity<T>) {
  using namespace xstd::json;
  return record(member("item_id", &T::item_id), member("output_index", &T::output_index),
                member("content_index", &T::content_index), member("delta", &T::delta),
                member("sequence_number", &T::sequence_number).or_default());
}

struct ResponseOutputTextDelta : TextDeltaEvent {};

struct ResponseOutputTextDone {
  xstd::SharedString item_id = {};
  std::int64_t output_index = 0;
  std::int64_t content_index = 0;
  xstd::SharedString text = {};
  std::int64_t sequence_number = 0;
};

constexpr auto json_schema(std::type_identity<ResponseOutputTextDone>) {
  using namespace xstd::json;
  using E = ResponseOutputTextDone;
  return record(member("item_id", &E::item_id), member("output_index", &E::output_index),
                member("content_index", &E::content_index), member("text", &E::text),
                member("sequence_number", &E::sequence_number).or_default());
}

struct ResponseRefusalDelta : TextDeltaEvent {};

// Recognised by their tag alone: whatever else they carry is skipped.
struct ResponseRefusalDone {};
struct ResponseFunctionCallArgumentsDelta {};
struct ResponseFunctionCallArgumentsDone {};
struct ResponseFileSearchCallInProgress {};
struct ResponseFileSearchCallSearching {};
struct ResponseFileSearchCallCompleted {};
struct ResponseWebSearchCallInProgress {};
struct ResponseWebSearchCallSearching {};
struct ResponseWebSearchCallCompleted {};
struct ResponseReasoningSummaryPartAdded {};
struct ResponseReasoningSummaryPartDone {};
struct ResponseReasoningSummaryTextDelta {};
struct ResponseReasoningSummaryTextDone {};
struct ResponseReasoningTextDelta {};
struct ResponseReasoningTextDone {};
struct ResponseImageGenerationCallCompleted {};

struct ResponseImageGenerationCallGenerating : ImageProgressEvent {};
struct ResponseImageGenerationCallInProgress : ImageProgressEvent {};

struct ResponseImageGenerationCallPartialImage {
  xstd::SharedString item_id = {};
  std::int64_t output_index = 0;
  std::int64_t partial_image_index = 0;
  // A Base64 image.
  xstd::SharedString partial_image_b64 = {};
  std::int64_t sequence_number = 0;
};

constexpr auto json_schema(std::type_identity<ResponseImageGenerationCallPartialImage>) {
  using namespace xstd::json;
  using E = ResponseImageGenerationCallPartialImage;
  return record(member("item_id", &E::item_id), member("output_index", &E::output_index),
                member("partial_image_index", &E::partial_image_index),
                member("partial_image_b64", &E::partial_image_b64),
                member("sequence_number", &E::sequence_number).or_default());
}

struct ResponseMcpCallArgumentsDelta {};
struct ResponseMcpCallArgumentsDone {};
struct ResponseMcpCallCompleted {};
struct ResponseMcpCallFailed {};
struct ResponseMcpCallInProgress {};
struct ResponseMcpListToolsCompleted {};
struct ResponseMcpListToolsFailed {};
struct ResponseMcpListToolsInProgress {};
struct ResponseCodeInterpreterCallInProgress {};
struct ResponseCodeInterpreterCallInterpreting {};
struct ResponseCodeInterpreterCallCompleted {};
struct ResponseCodeInterpreterCallCodeDelta {};
struct ResponseCodeInterpreterCallCodeDone {};
struct ResponseOutputTextAnnotationAdded {};
struct ResponseQueued {};
struct ResponseCustomToolCallInputDelta {};
struct ResponseCustomToolCallInputDone {};

// One event of the stream.
class ResponseStream
    : public std::variant<
          ResponseCreated, ResponseInProgress, ResponseCompleted, ResponseFailed, ResponseIncomplete,
          ResponseOutputItemAdded, ResponseOutputItemDone, ResponseContentPartAdded, ResponseContentPartDone,
          ResponseOutputTextDelta, ResponseOutputTextDone, ResponseRefusalDelta, ResponseRefusalDone,
          ResponseFunctionCallArgumentsDelta, ResponseFunctionCallArgumentsDone, ResponseFileSearchCallInProgress,
          ResponseFileSearchCallSearching, ResponseFileSearchCallCompleted, ResponseWebSearchCallInProgress,
          ResponseWebSearchCallSearching, ResponseWebSearchCallCompleted, ResponseReasoningSummaryPartAdded,
          ResponseReasoningSummaryPartDone, ResponseReasoningSummaryTextDelta, ResponseReasoningSummaryTextDone,
          ResponseReasoningTextDelta, ResponseReasoningTextDone, ResponseImageGenerationCallCompleted,
          ResponseImageGenerationCallGenerating, ResponseImageGenerationCallInProgress,
          ResponseImageGenerationCallPartialImage, ResponseMcpCallArgumentsDelta, ResponseMcpCallArgumentsDone,
          ResponseMcpCallCompleted, ResponseMcpCallFailed, ResponseMcpCallInProgress, ResponseMcpListToolsCompleted,
          ResponseMcpListToolsFailed, ResponseMcpListToolsInProgress, ResponseCodeInterpreterCallInProgress,
          ResponseCodeInterpreterCallInterpreting, ResponseCodeInterpreterCallCompleted,
          ResponseCodeInterpreterCallCodeDelta, ResponseCodeInterpreterCallCodeDone,
          ResponseOutputTextAnnotationAdded, ResponseQueued, ResponseCustomToolCallInputDelta,
          ResponseCustomToolCallInputDone, Error, provider::UnknownType> {
 public:
  using variant::variant;
};

constexpr auto json_schema(std::type_identity<ResponseStream>) {
  using namespace xstd::json;
  return tagged("type", tag<ResponseCreated>("response.created"), tag<ResponseInProgress>("response.in_progress"),
                tag<ResponseCompleted>("response.completed"), tag<ResponseFailed>("response.failed"),
                tag<ResponseIncomplete>("response.incomplete"),
                tag<ResponseOutputItemAdded>("response.output_item.added"),
                tag<ResponseOutputItemDone>("response.output_item.done"),
                tag<ResponseContentPartAdded>("response.content_part.added"),
                tag<ResponseContentPartDone>("response.content_part.done"),
                tag<ResponseOutputTextDelta>("response.output_text.delta"),
                tag<ResponseOutputTextDone>("response.output_text.done"),
                tag<ResponseRefusalDelta>("response.refusal.delta"), tag<ResponseRefusalDone>("response.refusal.done"),
                tag<ResponseFunctionCallArgumentsDelta>("response.function_call_arguments.delta"),
                tag<ResponseFunctionCallArgumentsDone>("response.function_call_arguments.done"),
                tag<ResponseFileSearchCallInProgress>("response.file_search_call.in_progress"),
                tag<ResponseFileSearchCallSearching>("response.file_search_call.searching"),
                tag<ResponseFileSearchCallCompleted>("response.file_search_call.completed"),
                tag<ResponseWebSearchCallInProgress>("response.web_search_call.in_progress"),
                tag<ResponseWebSearchCallSearching>("response.web_search_call.searching"),
                tag<ResponseWebSearchCallCompleted>("response.web_search_call.completed"),
                tag<ResponseReasoningSummaryPartAdded>("response.reasoning_summary_part.added"),
                tag<ResponseReasoningSummaryPartDone>("response.reasoning_summary_part.done"),
                tag<ResponseReasoningSummaryTextDelta>("response.reasoning_summary_text.delta"),
                tag<ResponseReasoningSummaryTextDone>("response.reasoning_summary_text.done"),
                tag<ResponseReasoningTextDelta>("response.reasoning_text.delta"),
                tag<ResponseReasoningTextDone>("response.reasoning_text.done"),
                tag<ResponseImageGenerationCallCompleted>("response.image_generation_call.completed"),
                tag<ResponseImageGenerationCallGenerating>("response.image_generation_call.generating"),
                tag<ResponseImageGenerationCallInProgress>("response.image_generation_call.in_progress"),
                tag<ResponseImageGenerationCallPartialImage>("response.image_generation_call.partial_image"),
                tag<ResponseMcpCallArgumentsDelta>("response.mcp_call_arguments.delta"),
                tag<ResponseMcpCallArgumentsDone>("response.mcp_call_arguments.done"),
                tag<ResponseMcpCallCompleted>("response.mcp_call.completed"),
                tag<ResponseMcpCallFailed>("response.mcp_call.failed"),
                tag<ResponseMcpCallInProgress>("response.mcp_call.in_progress"),
                tag<ResponseMcpListToolsCompleted>("response.mcp_list_tools.completed"),
                tag<ResponseMcpListToolsFailed>("response.mcp_list_tools.failed"),
                tag<ResponseMcpListToolsInProgress>("response.mcp_list_tools.in_progress"),
                tag<ResponseCodeInterpreterCallInProgress>("response.code_interpreter_call.in_progress"),
                tag<ResponseCodeInterpreterCallInterpreting>("response.code_interpreter_call.interpreting"),
                tag<ResponseCodeInterpreterCallCompleted>("response.code_interpreter_call.completed"),
                tag<ResponseCodeInterpreterCallCodeDelta>("response.code_interpreter_call_code.delta"),
                tag<ResponseCodeInterpreterCallCodeDone>("response.code_interpreter_call_code.done"),
                tag<ResponseOutputTextAnnotationAdded>("response.output_text.annotation.added"),
                tag<ResponseQueued>("response.queued"),
                tag<ResponseCustomToolCallInputDelta>("response.custom_tool_call_input.delta"),
                tag<ResponseCustomToolCallInputDone>("response.custom_tool_call_input.done"), tag<Error>("error"))
      .otherwise<provider::UnknownType>();
}

// ---- what the chat takes of them ------------------------------------------------

// One event to nothing, a piece of the reply, or the reply's end (see the
// top). Every event but "error" is logged at debug level first.
provider::Mapped api_response_from_response_stream(ResponseStream event);

// The items of a reply body: its "data: " lines read as events and mapped.
provider::ResponseStream reply_stream(http_client::AsyncBody body);

}  // namespace ai::responses_api

template <>
struct fmt::formatter<ai::responses_api::ResponseStream> : ai::api::detail::DebugFormParser {
  fmt::format_context::iterator format(const ai::responses_api::ResponseStream& event, fmt::format_context& ctx) const;
};
