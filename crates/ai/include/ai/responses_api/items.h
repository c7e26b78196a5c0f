#pragma once

// The output items of an OpenAI Responses reply, and the answers to calls
// that go back in a later request's input list. An item is one JSON object
// whose "type" names its kind:
//
//   "message"                OutputMessage (content parts OutputText, Refusal)
//   "file_search_call"       FileSearchCall
//   "function_call"          FunctionCall
//   "web_search_call"        WebSearchCall
//   "computer_call"          ComputerCall (one ComputerAction)
//   "image_generation_call"  ImageGenerationCall: the one item whose content
//                            the reply stream uses, a picture as Base64 text
//   "reasoning"              ReasoningItem
//
// and, only ever written, "function_call_output" (FunctionCallOutput) and
// "computer_call_output" (ComputerCallOutput).
//
// Reading follows the JSON layer's rules: "type" may stand anywhere, listed
// keys are required unless optional, unknown keys are skipped, a failure
// anywhere fails the whole item. The unions a reply fills (items, content
// parts, annotations, summary parts) are open: a kind they do not list reads
// as provider::UnknownType. Writing puts "type" first and the members in
// declaration order; which absent optional members go out as null and which
// are left out is part of each declaration.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ai/api/role_json.h"
#include "ai/provider/unknown_type.h"
#include "ai/responses_api/tool.h"
#include "xstd/json/codec.h"
#include "xstd/json/schema.h"
#include "xstd/shared_string.h"
#include "xstd/shared_string_json.h"

namespace ai::responses_api {

// The status of a message, a function call, a computer call and a reasoning
// item: the four share their strings.
enum class ItemStatus : std::uint8_t { InProgress, Completed, Incomplete };

constexpr auto json_schema(std::type_identity<ItemStatus>) {
  return xstd::json::enumeration<ItemStatus>(
      {{ItemStatus::InProgress, "in_progress"}, {ItemStatus::Completed, "completed"}, {ItemStatus::Incomplete, "incomplete"}});
}

using MessageStatus = ItemStatus;
using FunctionCallStatus = ItemStatus;
using ComputerCallStatus = ItemStatus;
using ReasoningStatus = ItemStatus;

// ---- message --------------------------------------------------------------------

struct FileCitation {
  xstd::SharedString file_id = {};
  std::uint64_t index = 0;
};

constexpr auto json_schema(std::type_identity<FileCitation>) {
  using namespace xstd::json;
  return record(member("file_id", &FileCitation::file_id), member("index", &FileCitation::index));
}

// The indexes are kept as the service sends them, unchecked.
struct URLCitation {
  std::uint64_t end_index = 0;
  std::uint64_t start_index = 0;
  xstd::SharedString title = {};
  xstd::SharedString url = {};
};

constexpr auto json_schema(std::type_identity<URLCitation>) {
  using namespace xstd::json;
  return record(member("end_index", &URLCitation::end_index), member("start_index", &URLCitation::start_index),
                member("title", &URLCitation::title), member("url", &URLCitation::url));
}

struct FilePath {
  xstd::SharedString file_id = {};
  std::uint64_t index = 0;
};

constexpr auto json_schema(std::type_identity<FilePath>) {
  using namespace xstd::json;
  return record(member("file_id", &FilePath::file_id), member("index", &FilePath::index));
}

class Annotation : public std::variant<FileCitation, URLCitation, FilePath, provider::UnknownType> {
 public:
  using variant::variant;
};

constexpr auto json_schema(std::type_identity<Annotation>) {
  using namespace xstd::json;
  return tagged("type", tag<FileCitation>("file_citation"), tag<URLCitation>("url_citation"),
                tag<FilePath>("file_path"))
      .otherwise<provider::UnknownType>();
}

struct OutputText {
  xstd::SharedString text = {};
  // Required, even when empty.
  std::vector<Annotation> annotations = {};
};

constexpr auto json_schema(std::type_identity<OutputText>) {
  using namespace xstd::json;
  return record(member("text", &OutputText::text), member("annotations", &OutputText::annotations));
}

struct Refusal {
  xstd::SharedString refusal = {};
};

constexpr auto json_schema(std::type_identity<Refusal>) {
  using namespace xstd::json;
  return record(member("refusal", &Refusal::refusal));
}

// A content part of a reply message (the request's parts are InputContent);
// other kinds ("reasoning_text", …) read as UnknownType.
class OutputContent : public std::variant<OutputText, Refusal, provider::UnknownType> {
 public:
  using variant::variant;
};

constexpr auto json_schema(std::type_identity<OutputContent>) {
  using namespace xstd::json;
  return tagged("type", tag<OutputText>("output_text"), tag<Refusal>("refusal")).otherwise<provider::UnknownType>();
}

// "status" may be left out (of a finished message): completed.
struct OutputMessage {
  std::vector<OutputContent> content = {};
  xstd::SharedString id = {};
  api::Role role = api::Role::Assistant;
  MessageStatus status = MessageStatus::Completed;
};

constexpr auto json_schema(std::type_identity<OutputMessage>) {
  using namespace xstd::json;
  return record(member("content", &OutputMessage::content), member("id", &OutputMessage::id),
                member("role", &OutputMessage::role), member("status", &OutputMessage::status).or_default());
}

// ---- file search call -----------------------------------------------------------

enum class FileSearchStatus : std::uint8_t { Completed, InProgress, Searching, Incomplete, Failed };

constexpr auto json_schema(std::type_identity<FileSearchStatus>) {
  using S = FileSearchStatus;
  return xstd::json::enumeration<S>({{S::Completed, "completed"},
                                     {S::InProgress, "in_progress"},
                                     {S::Searching, "searching"},
                                     {S::Incomplete, "incomplete"},
                                     {S::Failed, "failed"}});
}

struct FileSearchResult {
  // Every value a text; a key met twice keeps its later value.
  std::map<std::string, xstd::SharedString> attributes = {};
  xstd::SharedString file_id = {};
  xstd::SharedString filename = {};
  float score = 0;
  xstd::SharedString text = {};
};

constexpr auto json_schema(std::type_identity<FileSearchResult>) {
  using namespace xstd::json;
  return record(member("attributes", &FileSearchResult::attributes), member("file_id", &FileSearchResult::file_id),
                member("filename", &FileSearchResult::filename), member("score", &FileSearchResult::score),
                member("text", &FileSearchResult::text));
}

struct FileSearchCall {
  xstd::SharedString id = {};
  std::vector<xstd::SharedString> queries = {};
  FileSearchStatus status = FileSearchStatus::Completed;
  // Left out when absent.
  std::optional<std::vector<FileSearchResult>> results = {};
};

constexpr auto json_schema(std::type_identity<FileSearchCall>) {
  using namespace xstd::json;
  return record(member("id", &FileSearchCall::id), member("queries", &FileSearchCall::queries),
                member("status", &FileSearchCall::status), member("results", &FileSearchCall::results));
}

// ---- function call --------------------------------------------------------------

struct FunctionCall {
  // The arguments as the JSON text the service sent, kept as text.
  xstd::SharedString arguments = {};
  xstd::SharedString call_id = {};
  std::optional<xstd::SharedString> id = {};
  xstd::SharedString name = {};
  std::optional<FunctionCallStatus> status = {};
};

constexpr auto json_schema(std::type_identity<FunctionCall>) {
  using namespace xstd::json;
  return record(member("arguments", &FunctionCall::arguments), member("call_id", &FunctionCall::call_id),
                member("id", &FunctionCall::id).null_when_absent(), member("name", &FunctionCall::name),
                member("status", &FunctionCall::status).null_when_absent());
}

// The result of a function call, sent back to the model.
struct FunctionCallOutput {
  std::optional<xstd::SharedString> id = {};
  std::optional<FunctionCallStatus> status = {};
  xstd::SharedString call_id = {};
  xstd::SharedString output = {};
};

constexpr auto json_schema(std::type_identity<FunctionCallOutput>) {
  using namespace xstd::json;
  return record(member("id", &FunctionCallOutput::id).null_when_absent(),
                member("status", &FunctionCallOutput::status).null_when_absent(),
                member("call_id", &FunctionCallOutput::call_id), member("output", &FunctionCallOutput::output));
}

// ---- web search call ------------------------------------------------------------

struct WebSearchCall {
  xstd::SharedString id = {};
  // Free text, not compared against a list.
  xstd::SharedString status = {};
};

constexpr auto json_schema(std::type_identity<WebSearchCall>) {
  using namespace xstd::json;
  return record(member("id", &WebSearchCall::id), member("status", &WebSearchCall::status));
}

// ---- computer call --------------------------------------------------------------

enum class ClickButton : std::uint8_t { Left, Right, Wheel, Back, Forward };

constexpr auto json_schema(std::type_identity<ClickButton>) {
  using B = ClickButton;
  return xstd::json::enumeration<B>(
      {{B::Left, "left"}, {B::Right, "right"}, {B::Wheel, "wheel"}, {B::Back, "back"}, {B::Forward, "forward"}});
}

struct DragCoordinate {
  std::uint64_t x = 0;
  std::uint64_t y = 0;
};

constexpr auto json_schema(std::type_identity<DragCoordinate>) {
  using namespace xstd::json;
  return record(member("x", &DragCoordinate::x), member("y", &DragCoordinate::y));
}

struct Click {
  ClickButton button = ClickButton::Left;
  std::uint64_t x = 0;
  std::uint64_t y = 0;
};

constexpr auto json_schema(std::type_identity<Click>) {
  using namespace xstd::json;
  return record(member("button", &Click::button), member("x", &Click::x), member("y", &Click::y));
}

struct DoubleClick {
  std::uint64_t x = 0;
  std::uint64_t y = 0;
};

constexpr auto json_schema(std::type_identity<DoubleClick>) {
  using namespace xstd::json;
  return record(member("x", &DoubleClick::x), member("y", &DoubleClick::y));
}

struct Drag {
  std::vector<DragCoordinate> path = {};
};

constexpr auto json_schema(std::type_identity<Drag>) {
  using namespace xstd::json;
  return record(member("path", &Drag::path));
}

// Keys pressed together.
struct KeyPress {
  std::vector<xstd::SharedString> keys = {};
};

constexpr auto json_schema(std::type_identity<KeyPress>) {
  using namespace xstd::json;
  return record(member("keys", &KeyPress::keys));
}

struct Move {
  std::uint64_t x = 0;
  std::uint64_t y = 0;
};

constexpr auto json_schema(std::type_identity<Move>) {
  using namespace xstd::json;
  return record(member("x", &Move::x), member("y", &Move::y));
}

struct Screenshot {};

// The scroll amounts, then the pointer's position; none may be negative.
struct Scroll {
  std::uint64_t scroll_x = 0;
  std::uint64_t scroll_y = 0;
  std::uint64_t x = 0;
  std::uint64_t y = 0;
};

constexpr auto json_schema(std::type_identity<Scroll>) {
  using namespace xstd::json;
  return record(member("scroll_x", &Scroll::scroll_x), member("scroll_y", &Scroll::scroll_y),
                member("x", &Scroll::x), member("y", &Scroll::y));
}

// Text to type; its tag is "type" too: {"type":"type","text":…}.
struct Type {
  xstd::SharedString text = {};
};

constexpr auto json_schema(std::type_identity<Type>) {
  using namespace xstd::json;
  return record(member("text", &Type::text));
}

struct Wait {};

class ComputerAction : public std::variant<Click, DoubleClick, Drag, KeyPress, Move, Screenshot, Scroll, Type, Wait> {
 public:
  using variant::variant;
};

constexpr auto json_schema(std::type_identity<ComputerAction>) {
  using namespace xstd::json;
  return tagged("type", tag<Click>("click"), tag<DoubleClick>("double_click"), tag<Drag>("drag"),
                tag<KeyPress>("keypress"), tag<Move>("move"), tag<Screenshot>("screenshot"), tag<Scroll>("scroll"),
                tag<Type>("type"), tag<Wait>("wait"));
}

struct SafetyCheck {
  xstd::SharedString code = {};
  xstd::SharedString id = {};
  xstd::SharedString message = {};
};

constexpr auto json_schema(std::type_identity<SafetyCheck>) {
  using namespace xstd::json;
  return record(member("code", &SafetyCheck::code), member("id", &SafetyCheck::id),
                member("message", &SafetyCheck::message));
}

// No "id" of its own: one in the item is skipped, and none is written.
struct ComputerCall {
  ComputerAction action = {};
  xstd::SharedString call_id = {};
  std::vector<SafetyCheck> pending_safety_checks = {};
  ComputerCallStatus status = ComputerCallStatus::Completed;
};

constexpr auto json_schema(std::type_identity<ComputerCall>) {
  using namespace xstd::json;
  return record(member("action", &ComputerCall::action), member("call_id", &ComputerCall::call_id),
                member("pending_safety_checks", &ComputerCall::pending_safety_checks),
                member("status", &ComputerCall::status));
}

struct ComputerScreenshot {
  std::optional<xstd::SharedString> file_id = {};
  std::optional<xstd::SharedString> image_url = {};
};

constexpr auto json_schema(std::type_identity<ComputerScreenshot>) {
  using namespace xstd::json;
  return record(member("file_id", &ComputerScreenshot::file_id).null_when_absent(),
                member("image_url", &ComputerScreenshot::image_url).null_when_absent());
}

class ComputerOutput : public std::variant<ComputerScreenshot> {
 public:
  using variant::variant;
};

constexpr auto json_schema(std::type_identity<ComputerOutput>) {
  using namespace xstd::json;
  return tagged("type", tag<ComputerScreenshot>("computer_screenshot"));
}

// The screenshot taken after a computer call, sent back to the model.
struct ComputerCallOutput {
  std::optional<xstd::SharedString> id = {};
  std::optional<ComputerCallStatus> status = {};
  xstd::SharedString call_id = {};
  ComputerOutput output = {};
  std::optional<std::vector<SafetyCheck>> acknowledged_safety_checks = {};
};

constexpr auto json_schema(std::type_identity<ComputerCallOutput>) {
  using namespace xstd::json;
  return record(member("id", &ComputerCallOutput::id).null_when_absent(),
                member("status", &ComputerCallOutput::status).null_when_absent(),
                member("call_id", &ComputerCallOutput::call_id), member("output", &ComputerCallOutput::output),
                member("acknowledged_safety_checks", &ComputerCallOutput::acknowledged_safety_checks)
                    .null_when_absent());
}

// ---- image generation call ------------------------------------------------------

enum class ImageGenerationStatus : std::uint8_t { Generating, Completed, Failed, InProgress, Cancelled, Queued, Incomplete };

constexpr auto json_schema(std::type_identity<ImageGenerationStatus>) {
  using S = ImageGenerationStatus;
  return xstd::json::enumeration<S>({{S::Generating, "generating"},
                                     {S::Completed, "completed"},
                                     {S::Failed, "failed"},
                                     {S::InProgress, "in_progress"},
                                     {S::Cancelled, "cancelled"},
                                     {S::Queued, "queued"},
                                     {S::Incomplete, "incomplete"}});
}

// A picture the model drew with the image generation tool. Its debug form
// cuts the result to 8 characters, so a picture never reaches a log whole.
struct ImageGenerationCall {
  xstd::SharedString id = {};
  ImageGenerationStatus status = ImageGenerationStatus::Completed;
  // The picture as Base64 text, passed on unchecked.
  std::optional<xstd::SharedString> result = {};
  std::optional<xstd::SharedString> revised_prompt = {};
  std::optional<ImageSize> size = {};
  std::optional<OutputFormat> output_format = {};
  // The one optional member written as null when absent.
  std::optional<ImageQuality> quality = {};
};

constexpr auto json_schema(std::type_identity<ImageGenerationCall>) {
  using namespace xstd::json;
  return record(member("id", &ImageGenerationCall::id), member("status", &ImageGenerationCall::status),
                member("result", &ImageGenerationCall::result),
                member("revised_prompt", &ImageGenerationCall::revised_prompt),
                member("size", &ImageGenerationCall::size),
                member("output_format", &ImageGenerationCall::output_format),
                member("quality", &ImageGenerationCall::quality).null_when_absent());
}

// ---- reasoning ------------------------------------------------------------------

struct SummaryText {
  xstd::SharedString text = {};
};

constexpr auto json_schema(std::type_identity<SummaryText>) {
  using namespace xstd::json;
  return record(member("text", &SummaryText::text));
}

class ReasoningSummary : public std::variant<SummaryText, provider::UnknownType> {
 public:
  using variant::variant;
};

constexpr auto json_schema(std::type_identity<ReasoningSummary>) {
  using namespace xstd::json;
  return tagged("type", tag<SummaryText>("summary_text")).otherwise<provider::UnknownType>();
}

// The "reasoning" output item (the reasoning settings are Reasoning).
struct ReasoningItem {
  xstd::SharedString id = {};
  std::vector<ReasoningSummary> summary = {};
  std::optional<ReasoningStatus> status = {};
};

constexpr auto json_schema(std::type_identity<ReasoningItem>) {
  using namespace xstd::json;
  return record(member("id", &ReasoningItem::id), member("summary", &ReasoningItem::summary),
                member("status", &ReasoningItem::status).null_when_absent());
}

// ---- the union ------------------------------------------------------------------

// Other kinds of item ("mcp_call", "code_interpreter_call", …) read as
// UnknownType.
class OutputItem : public std::variant<OutputMessage, FileSearchCall, FunctionCall, WebSearchCall, ComputerCall,
                                       ImageGenerationCall, ReasoningItem, provider::UnknownType> {
 public:
  using variant::variant;
};

constexpr auto json_schema(std::type_identity<OutputItem>) {
  using namespace xstd::json;
  return tagged("type", tag<OutputMessage>("message"), tag<FileSearchCall>("file_search_call"),
                tag<FunctionCall>("function_call"), tag<WebSearchCall>("web_search_call"),
                tag<ComputerCall>("computer_call"), tag<ImageGenerationCall>("image_generation_call"),
                tag<ReasoningItem>("reasoning"))
      .otherwise<provider::UnknownType>();
}

}  // namespace ai::responses_api
