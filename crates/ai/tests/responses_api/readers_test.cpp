/*
 * Checks how JSON texts are read into the Responses API's typed values and how those values are
 * written back, with tables of literal texts run through a few shared templates. read_result and
 * round_trip turn one text into a short result, and expect_reads and expect_round_trips compare
 * that result with each row of a table. Whole response objects are put together from one base list
 * of members, which a test changes, cuts down or wraps in an event before reading it. The tests
 * share no changing state, so each can run alone and in any order.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ai/responses_api/response_stream.h"
#include "xstd/json/codec.h"

namespace ai::responses_api {
namespace {

using ::testing::StartsWith;

// "ok", or the reading error (which ends with its place in the text).
template <typename T>
std::string read_result(std::string_view text) {
  // T appears only in the return path, so the caller has to name it. The message is kept whole,
  // with its place in the text, which is why the tables that use this compare only how it starts.
  auto value = xstd::json::from_str<T>(text);
  return value ? std::string("ok") : value.error().message();
}

// The text written back from what was read, or "error: " and the cause
// (without its place in the text).
template <typename T>
std::string round_trip(std::string_view text) {
  // Reading and writing go through the same T, so a member that T does not hold is lost here even
  // when the text was accepted.
  auto value = xstd::json::from_str<T>(text);
  if (value) return xstd::json::to_string(*value);
  const std::string message = value.error().message();
  return "error: " + message.substr(0, message.rfind(" at line "));
}

// One row for expect_reads. `expected` is matched as a prefix, so it can stop before the part of a
// message that does not matter, but it must not be left empty: every result starts with the empty
// string, and the row would check nothing.
struct ReadCase {
  const char* label;
  std::string text;
  // "ok", or the start of the error.
  std::string expected;
};

// T cannot be deduced from the table, which is only text, so each call names it. The same row type
// can therefore serve responses, events, items and tools.
template <typename T>
void expect_reads(const std::vector<ReadCase>& cases) {
  // EXPECT rather than ASSERT, so one failing row does not hide the rows after it; the label tells
  // which row it was.
  for (const auto& c : cases) EXPECT_THAT(read_result<T>(c.text), StartsWith(c.expected)) << c.label;
}

// One row for expect_round_trips. `written` is compared whole: either the exact JSON text, with
// its member order and number forms, or "error: " and the full message without its place.
struct RoundTrip {
  const char* label;
  std::string text;
  std::string written;
};

template <typename T>
void expect_round_trips(const std::vector<RoundTrip>& cases) {
  // Equality, unlike the prefix match in expect_reads, so a change in member order, in a written
  // null or in the end of an error message fails the row.
  for (const auto& c : cases) EXPECT_EQ(round_trip<T>(c.text), c.written) << c.label;
}

// ---- a response object with all 22 members ---------------------------------------

using Members = std::vector<std::pair<std::string, std::string>>;

// Each value is JSON text as it will stand in the object, so a string carries its own quotes and
// "null" is a JSON null, not a missing member. The order here is the order in the built text.
// There is no `error` member, so tests that need one insert it by hand.
Members response_members() {
  return {
      {"created_at", "1741476542"},
      {"id", R"("resp_1")"},
      {"incomplete_details", "null"},
      {"instructions", R"("Be brief.")"},
      {"max_output_tokens", "4096"},
      {"metadata", R"({"k":"v"})"},
      {"model", R"("gpt-4o-2024-08-06")"},
      {"output",
       R"([{"type":"message","id":"msg_1","status":"completed","role":"assistant","content":[{"type":"output_text","text":"Hi","annotations":[]}]}])"},
      {"parallel_tool_calls", "true"},
      {"previous_response_id", "null"},
      {"reasoning", R"({"effort":null,"summary":null})"},
      {"service_tier", R"("default")"},
      {"status", R"("completed")"},
      {"temperature", "1"},
      {"text", R"({"format":{"type":"text"}})"},
      {"tool_choice", R"("auto")"},
      {"tools", R"([{"type":"image_generation"},{"type":"web_search_preview"}])"},
      {"top_p", "1.0"},
      {"truncation", R"("disabled")"},
      {"usage",
       R"({"input_tokens":36,"input_tokens_details":{"cached_tokens":0},"output_tokens":87,"output_tokens_details":{"reasoning_tokens":0},"total_tokens":123})"},
      {"store", "true"},
      {"user", "null"},
  };
}

// The response object with the members of `changes` set to their values
// (left out where the value is empty).
std::string response_changed(const Members& changes) {
  // The object is built as text rather than through a JSON writer, so a test can place values in
  // it that no writer for Response would give, such as a text for temperature.
  std::string text = "{";
  // The pair is copied, not referenced, because `value` may be overwritten below with the changed
  // one.
  for (auto [name, value] : response_members()) {
    // Only names already in the base list can be changed; any other key is passed over without a
    // word. If `changes` names a member twice, the later value wins.
    for (const auto& [key, changed] : changes) {
      if (key == name) value = changed;
    }
    // An empty value leaves the member out altogether, which is a different case for the reader
    // than "null". Skipping before the comma is written keeps the text valid.
    if (value.empty()) continue;
    // A size above 1 means that a member already follows the opening brace. Testing the text
    // rather than the position in the list keeps this right when the first member, created_at, is
    // left out.
    if (text.size() > 1) text += ",";
    // The value goes in without quotes or escapes. After response_with("id") the text starts with
    // {"created_at":1741476542,"incomplete_details":null, since the empty value has removed id
    // between them.
    text += "\"" + name + "\":" + value;
  }
  return text + "}";
}

// The defaults give three uses: with no argument the key "" matches no member and the object stays
// whole; with a key alone the member is left out; with both it is replaced. So
// response_with("usage") has no usage, while response_with("usage", "null") has a null one.
std::string response_with(const std::string& key = "", const std::string& value = "") {
  return response_changed({{key, value}});
}

// `response` must be a complete JSON value, since it is pasted in as it is. An error inside it is
// expected to come out of the event reader unchanged, as the row without `model` in the event
// table shows.
std::string event_with_response(std::string_view response) {
  return R"({"type":"response.created","sequence_number":0,"response":)" + std::string(response) + "}";
}

// First reads the full object and looks at some of its values, then goes through variations that
// each bend one rule, or a few rules that are meant to hold together.
TEST(ResponseReader, AllMembersAndTheirRules) {
  auto full = xstd::json::from_str<Response>(response_with());
  // Stops the test here on failure, because the lines below dereference the value; the reader's
  // message is printed to say what was refused.
  ASSERT_TRUE(full.has_value()) << full.error().message();
  EXPECT_EQ(full->id, "resp_1");
  EXPECT_EQ(full->status, ResponseStatus::Completed);
  // The text holds the integer 1, so this also shows that a whole number is accepted for a
  // floating-point member. 1 has an exact float form, so plain equality is enough.
  EXPECT_EQ(full->temperature, 1.0f);
  EXPECT_EQ(full->tools.size(), 2u);
  // usage is optional in Response, and must be known to be there before its count is read.
  ASSERT_TRUE(full->usage.has_value());
  EXPECT_EQ(full->usage->total_tokens, 123u);

  // Left out and null are both fine for usage, but an object that is present must be complete:
  // details without `reasoning_tokens` fail, and so does an empty incomplete_details. Only id,
  // created_at, model and output are required. Unknown kinds of item and tool are accepted, while
  // an unknown status or truncation is refused. The rows with insert(1, ...) put a member right
  // after the opening brace, with its own comma, giving {"model":"x","created_at":...;
  // response_changed can neither add a new name nor repeat one.
  expect_reads<Response>({
      {"empty output and tools", response_changed({{"output", "[]"}, {"tools", "[]"}}), "ok"},
      {"no usage", response_with("usage"), "ok"},
      {"usage null", response_with("usage", "null"), "ok"},
      {"usage without either details",
       response_with("usage", R"({"input_tokens":1,"output_tokens":1,"total_tokens":2})"), "ok"},
      {"usage without a count", response_with("usage", R"({"input_tokens":1,"output_tokens":1})"),
       "missing field `total_tokens`"},
      {"details without reasoning_tokens",
       response_with("usage", R"({"input_tokens":1,"input_tokens_details":{"cached_tokens":0},"output_tokens":1,"output_tokens_details":{},"total_tokens":2})"),
       "missing field `reasoning_tokens`"},
      {"incomplete details with a reason", response_with("incomplete_details", R"({"reason":"max_output_tokens"})"),
       "ok"},
      {"incomplete details empty", response_with("incomplete_details", "{}"), "missing field `reason`"},
      {"temperature, top_p, reasoning and truncation null",
       response_changed({{"temperature", "null"}, {"top_p", "null"}, {"reasoning", "null"}, {"truncation", "null"}}),
       "ok"},
      {"temperature a text", response_with("temperature", R"("1")"), "invalid type: string \"1\", expected f32"},
      {"only the documented required members",
       R"({"created_at":1,"id":"r","model":"m","output":[],"error":null,"incomplete_details":null,"instructions":null,)"
       R"("metadata":null,"tools":[],"tool_choice":"auto","temperature":null,"top_p":null,"parallel_tool_calls":true})",
       "ok"},
      {"left out but id, created_at, model, output", R"({"created_at":1,"id":"r","model":"m","output":[]})", "ok"},
      {"without model", R"({"created_at":1,"id":"r","output":[]})", "missing field `model`"},
      {"created_at with a fraction", response_with("created_at", "1.5"), "invalid type: floating point `1.5`"},
      {"metadata empty", response_with("metadata", "{}"), "ok"},
      {"metadata null", response_with("metadata", "null"), "ok"},
      {"a metadata value that is a number", response_with("metadata", R"({"k":1})"), "invalid type: integer `1`"},
      {"the documented statuses queued and cancelled", response_with("status", R"("queued")"), "ok"},
      {"an unknown status", response_with("status", R"("paused")"), "unknown variant `paused`"},
      {"the documented service tier priority", response_with("service_tier", R"("priority")"), "ok"},
      {"an unknown truncation", response_with("truncation", R"("on")"), "unknown variant `on`"},
      {"the documented summary auto and effort minimal",
       response_with("reasoning", R"({"effort":"minimal","summary":"auto"})"), "ok"},
      {"instructions a list of input items", response_with("instructions", R"([{"role":"developer"}])"), "ok"},
      {"a negative max_output_tokens", response_with("max_output_tokens", "-1"), "invalid value: integer `-1`"},
      {"an output item of an unknown kind", response_with("output", R"([{"type":"custom_tool_call","input":7}])"),
       "ok"},
      {"a tool of an unknown kind", response_with("tools", R"([{"type":"code_interpreter","container":{}}])"), "ok"},
      {"two model members", response_with().insert(1, R"("model":"x",)"), "duplicate field `model`"},
      {"an error", response_with().insert(1, R"("error":{"code":"server_error","message":"m"},)"), "ok"},
      {"an error without message", response_with().insert(1, R"("error":{"code":"x"},)"), "missing field `message`"},
      {"without id", response_with("id"), "missing field `id`"},
  });
}

// ResponseStream is here the value read from the JSON of a single event, so each row is one event
// without the "data: " framing.
TEST(ResponseStreamReader, EventTable) {
  // The members a delta needs, without braces or outer commas, so a row can put `type` and
  // sequence_number before or after them. The row with the type last shows that the reader must
  // not depend on seeing the type first.
  const std::string delta_members = R"("item_id":"msg_1","output_index":0,"content_index":0,"delta":"Hi")";
  // The type decides how strict the reader is. An unknown type is accepted whatever stands beside
  // it, and so is a known event that has only a type; a known event with members needs its
  // required ones, but may have extra keys. sequence_number may be missing, yet when present it
  // must be an integer within i64: -1 passes, 4.0 and "4" do not, and 9223372036854775808 is one
  // more than the largest value. Types are compared with their case, so "Response.Queued" counts
  // as unknown. A second value after the event is an error.
  expect_reads<ResponseStream>({
      {"a delta", R"({"type":"response.output_text.delta",)" + delta_members + R"(,"sequence_number":5})", "ok"},
      {"a delta without sequence_number", R"({"type":"response.output_text.delta",)" + delta_members + "}", "ok"},
      {"a delta without delta", R"({"type":"response.output_text.delta","item_id":"m","output_index":0,"content_index":0})",
       "missing field `delta`"},
      {"sequence_number 4.0", R"({"type":"response.output_text.delta",)" + delta_members + R"(,"sequence_number":4.0})",
       "invalid type: floating point `4.0`, expected i64"},
      {"sequence_number \"4\"", R"({"type":"response.output_text.delta",)" + delta_members + R"(,"sequence_number":"4"})",
       "invalid type: string \"4\", expected i64"},
      {"sequence_number beyond i64",
       R"({"type":"response.output_text.delta",)" + delta_members + R"(,"sequence_number":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"sequence_number -1", R"({"type":"response.output_text.delta",)" + delta_members + R"(,"sequence_number":-1})",
       "ok"},
      {"type last", "{" + delta_members + R"(,"sequence_number":1,"type":"response.output_text.delta"})", "ok"},
      {"an unknown key beside a delta",
       R"({"type":"response.output_text.delta",)" + delta_members + R"(,"sequence_number":1,"obfuscation":"x"})", "ok"},
      {"a tag that differs in case is another, unknown type", R"({"type":"Response.Queued"})", "ok"},
      {"a tag that is a number", R"({"type":1})", "invalid type: integer `1`"},
      {"no tag", R"({"sequence_number":1})", "missing field `type`"},
      {"an unknown tag, whatever it carries", R"({"type":"response.audio.delta","delta":{"a":[1]}})", "ok"},
      {"the array form of a tag-only event", R"(["response.queued"])", "ok"},
      {"the array form with a member too many", R"(["response.queued", 1])", "invalid length"},
      {"a tag-only event with anything beside it",
       R"({"type":"response.refusal.done","item_id":1,"delta":{"a":[null]},"x":null})", "ok"},
      {"a refusal delta", R"({"type":"response.refusal.delta",)" + delta_members + "}", "ok"},
      {"a refusal delta without delta",
       R"({"type":"response.refusal.delta","item_id":"m","output_index":0,"content_index":0})",
       "missing field `delta`"},
      {"an error with param null", R"({"type":"error","code":"c","message":"m","param":null,"sequence_number":3})",
       "ok"},
      {"an error without param", R"({"type":"error","code":"c","message":"m","sequence_number":3})", "ok"},
      {"an error with code null, without sequence_number", R"({"type":"error","code":null,"message":"m"})", "ok"},
      {"an error without message", R"({"type":"error","code":"c","sequence_number":3})", "missing field `message`"},
      {"an item event without item", R"({"type":"response.output_item.added","output_index":0,"sequence_number":1})",
       "missing field `item`"},
      {"a second value after the event", R"({"type":"response.queued"} {})", "trailing characters"},
      {"a whole response", event_with_response(response_with()), "ok"},
      {"a response with temperature and metadata null",
       event_with_response(response_changed({{"temperature", "null"}, {"metadata", "null"}})), "ok"},
      {"a response without model", event_with_response(response_with("model")), "missing field `model`"},
      {"a partial image",
       R"({"type":"response.image_generation_call.partial_image","item_id":"ig","output_index":0,"partial_image_index":0,"partial_image_b64":"QUJD","sequence_number":2})",
       "ok"},
      {"image progress without item_id",
       R"({"type":"response.image_generation_call.generating","output_index":0,"sequence_number":2})",
       "missing field `item_id`"},
      {"a content part with a refusal",
       R"({"type":"response.content_part.added","item_id":"m","output_index":0,"content_index":0,"part":{"type":"refusal","refusal":"no"},"sequence_number":1})",
       "ok"},
  });
}

// Each row is one entry of a response's output, read alone. Errors here can be checked without a
// whole response around them.
TEST(OutputItemReader, ItemTable) {
  // Unknown kinds and unknown values are treated differently: a content part or an annotation of
  // an unknown type is accepted, but an unknown role, button or status in a known item is refused.
  // Which statuses count depends on the item, so "failed" is no status for a computer call or a
  // function call. Coordinates and citation indexes are unsigned, so -5 and -1 fail. Null is not
  // the same as missing everywhere either: an image call's result may be null, a reasoning item's
  // id may not.
  expect_reads<OutputItem>({
      {"type after the members", R"({"id":"ws","status":"searching","type":"web_search_call"})", "ok"},
      {"no type", R"({"id":"ws","status":"searching"})", "missing field `type`"},
      {"not an object", R"("message")", "invalid type: string \"message\", expected internally tagged enum OutputItem"},
      {"a message with no content", R"({"type":"message","content":[],"id":"m","role":"assistant","status":"completed"})",
       "ok"},
      {"a message with the role system", R"({"type":"message","content":[],"id":"m","role":"system","status":"completed"})",
       "unknown variant `system`"},
      {"an output text without annotations",
       R"({"type":"message","content":[{"type":"output_text","text":"t"}],"id":"m","role":"assistant","status":"completed"})",
       "missing field `annotations`"},
      {"a refusal without its text",
       R"({"type":"message","content":[{"type":"refusal"}],"id":"m","role":"assistant","status":"completed"})",
       "missing field `refusal`"},
      {"a second annotation of an unknown kind",
       R"({"type":"message","content":[{"type":"output_text","text":"t","annotations":[{"type":"file_path","file_id":"f","index":0},{"type":"page"}]}],"id":"m","role":"assistant","status":"completed"})",
       "ok"},
      {"a part of an unknown kind and a message without status",
       R"({"type":"message","content":[{"type":"reasoning_text","text":"t"}],"id":"m","role":"assistant"})", "ok"},
      {"a URL citation with a negative index",
       R"({"type":"message","content":[{"type":"output_text","text":"t","annotations":[{"type":"url_citation","start_index":-1,"end_index":2,"title":"T","url":"u"}]}],"id":"m","role":"assistant","status":"completed"})",
       "invalid value: integer `-1`, expected u64"},
      {"a computer call without safety checks",
       R"({"type":"computer_call","id":"cu","call_id":"c","action":{"type":"wait"},"status":"completed"})",
       "missing field `pending_safety_checks`"},
      {"a computer call whose status is failed",
       R"({"type":"computer_call","call_id":"c","action":{"type":"wait"},"pending_safety_checks":[],"status":"failed"})",
       "unknown variant `failed`, expected one of `in_progress`, `completed`, `incomplete`"},
      {"a negative scroll",
       R"({"type":"computer_call","call_id":"c","action":{"type":"scroll","x":10,"y":20,"scroll_x":0,"scroll_y":-5},"pending_safety_checks":[],"status":"completed"})",
       "invalid value: integer `-5`, expected u64"},
      {"a click without button",
       R"({"type":"computer_call","call_id":"c","action":{"type":"click","x":1,"y":2},"pending_safety_checks":[],"status":"completed"})",
       "missing field `button`"},
      {"a click with the middle button",
       R"({"type":"computer_call","call_id":"c","action":{"type":"click","button":"middle","x":1,"y":2},"pending_safety_checks":[],"status":"completed"})",
       "unknown variant `middle`, expected one of `left`, `right`, `wheel`, `back`, `forward`"},
      {"keys as one string",
       R"({"type":"computer_call","call_id":"c","action":{"type":"keypress","keys":"a"},"pending_safety_checks":[],"status":"completed"})",
       "invalid type: string \"a\", expected a sequence"},
      {"an image generation call with an unknown status", R"({"type":"image_generation_call","id":"ig","status":"done"})",
       "unknown variant `done`"},
      {"an image generation call with result null",
       R"({"type":"image_generation_call","id":"ig","status":"generating","result":null})", "ok"},
      {"a function call whose status is failed",
       R"({"type":"function_call","arguments":"{}","call_id":"c","name":"f","status":"failed"})",
       "unknown variant `failed`"},
      {"a reasoning item without summary", R"({"type":"reasoning","id":"rs"})", "missing field `summary`"},
      {"a reasoning item with id null", R"({"type":"reasoning","id":null,"summary":[]})", "invalid type: null"},
      {"a summary part without text", R"({"type":"reasoning","id":"rs","summary":[{"type":"summary_text"}]})",
       "missing field `text`"},
      {"a file search result whose attribute is a number",
       R"({"type":"file_search_call","id":"fs","queries":[],"status":"completed","results":[{"attributes":{"a":1},"file_id":"f","filename":"n","score":1,"text":"t"}]})",
       "invalid type: integer `1`, expected a string"},
      {"a file search result without filename",
       R"({"type":"file_search_call","id":"fs","queries":[],"status":"completed","results":[{"attributes":{},"file_id":"f","score":1,"text":"t"}]})",
       "missing field `filename`"},
  });
}

// Items go back into a request's input in the form they were read.
TEST(OutputItemReader, WrittenBackAsRead) {
  // The writer sets the member order, with `type` first, whatever the order read. Members the
  // types do not hold are dropped, such as a computer call's id, the `x` beside a screenshot or
  // encrypted_content. Absent optional members take one of two forms: quality, a function call's
  // id and status, and a reasoning item's status are written as null, while a file search call's
  // results are left out. A score of 1 comes back as 1.0. 18446744073709551615, the largest u64,
  // must survive exactly, which a double could not do.
  expect_round_trips<OutputItem>({
      {"a computer call loses its id",
       R"({"id":"cu_1","type":"computer_call","call_id":"c","action":{"type":"screenshot","x":1},"pending_safety_checks":[],"status":"completed"})",
       R"({"type":"computer_call","action":{"type":"screenshot"},"call_id":"c","pending_safety_checks":[],"status":"completed"})"},
      {"a drag path in order",
       R"({"type":"computer_call","call_id":"c","action":{"path":[{"y":2,"x":1},{"x":3,"y":4}],"type":"drag"},"pending_safety_checks":[{"message":"m","id":"i","code":"k"}],"status":"in_progress"})",
       R"({"type":"computer_call","action":{"type":"drag","path":[{"x":1,"y":2},{"x":3,"y":4}]},"call_id":"c","pending_safety_checks":[{"code":"k","id":"i","message":"m"}],"status":"in_progress"})"},
      {"a wait with a number beside it, keys as a list",
       R"({"type":"computer_call","call_id":"c","action":{"type":"keypress","keys":["ctrl","c"]},"pending_safety_checks":[],"status":"completed"})",
       R"({"type":"computer_call","action":{"type":"keypress","keys":["ctrl","c"]},"call_id":"c","pending_safety_checks":[],"status":"completed"})"},
      {"the largest coordinates",
       R"({"type":"computer_call","call_id":"c","action":{"type":"move","x":18446744073709551615,"y":0},"pending_safety_checks":[],"status":"completed"})",
       R"({"type":"computer_call","action":{"type":"move","x":18446744073709551615,"y":0},"call_id":"c","pending_safety_checks":[],"status":"completed"})"},
      {"an image generation call with only id and status",
       R"({"status":"generating","id":"ig","extra":[1]})",
       "error: missing field `type`"},
      {"an image generation call keeps quality null",
       R"({"type":"image_generation_call","status":"generating","id":"ig"})",
       R"({"type":"image_generation_call","id":"ig","status":"generating","quality":null})"},
      {"an image generation call in member order",
       R"({"type":"image_generation_call","quality":"low","output_format":"webp","size":"1536x1024","revised_prompt":"p","result":"QUJD","status":"completed","id":"ig"})",
       R"({"type":"image_generation_call","id":"ig","status":"completed","result":"QUJD","revised_prompt":"p","size":"1536x1024","output_format":"webp","quality":"low"})"},
      {"a file search call without results",
       R"({"type":"file_search_call","id":"fs","queries":["q"],"status":"searching","results":null})",
       R"({"type":"file_search_call","id":"fs","queries":["q"],"status":"searching"})"},
      {"a file search call with a result",
       R"({"type":"file_search_call","id":"fs","queries":[],"status":"completed","results":[{"attributes":{"a":"b"},"file_id":"f","filename":"n","score":1,"text":"t"}]})",
       R"({"type":"file_search_call","id":"fs","queries":[],"status":"completed","results":[{"attributes":{"a":"b"},"file_id":"f","filename":"n","score":1.0,"text":"t"}]})"},
      {"a function call without id and status",
       R"({"type":"function_call","arguments":"{\"a\":1}","call_id":"c","name":"f"})",
       R"({"type":"function_call","arguments":"{\"a\":1}","call_id":"c","id":null,"name":"f","status":null})"},
      {"a web search call keeps any status",
       R"({"type":"web_search_call","id":"ws","status":"searching","action":{}})",
       R"({"type":"web_search_call","id":"ws","status":"searching"})"},
      {"a reasoning item without status",
       R"({"type":"reasoning","id":"rs","summary":[],"encrypted_content":"x"})",
       R"({"type":"reasoning","id":"rs","summary":[],"status":null})"},
      {"a message with its parts and annotations",
       R"({"type":"message","status":"completed","role":"assistant","id":"m","content":[{"annotations":[{"type":"file_citation","file_id":"f","index":3},{"type":"url_citation","start_index":5,"end_index":2,"title":"T","url":"u","extra":1}],"text":"t","type":"output_text"}]})",
       R"({"type":"message","content":[{"type":"output_text","text":"t","annotations":[{"type":"file_citation","file_id":"f","index":3},{"type":"url_citation","end_index":2,"start_index":5,"title":"T","url":"u"}]}],"id":"m","role":"assistant","status":"completed"})"},
  });
}

// Tools are checked mostly by writing them back, since a round trip shows both that a text was
// accepted and which of its members were kept. The second table holds texts for which the start of
// the result is enough.
TEST(ToolReader, ReadAndWrittenBack) {
  // A function tool must have strict, and a missing description is written as null; null or
  // missing options of the web search and image tools are left out instead. `parameters` is kept
  // as the JSON it was, so "z" stays before "a". Sizes are u64, while max_num_results and
  // output_compression are u8: 0 and 255 results pass, a compression of 256 fails. In filters a
  // number becomes floating point, 2020 to 2020.0, but "2020" stays text and false stays a
  // boolean. An object that fits a comparison is read as one, and its extra `filters` is dropped.
  expect_round_trips<Tool>({
      {"a function tool, type not first", R"({"name":"f","type":"function","parameters":{},"strict":false})",
       R"({"type":"function","name":"f","parameters":{},"strict":false,"description":null})"},
      {"parameters null and kept in order",
       R"({"type":"function","name":"f","parameters":null,"strict":true,"description":"d"})",
       R"({"type":"function","name":"f","parameters":null,"strict":true,"description":"d"})"},
      {"a schema keeps its member order",
       R"({"type":"function","name":"f","parameters":{"z":1,"a":[true,0.5]},"strict":true})",
       R"({"type":"function","name":"f","parameters":{"z":1,"a":[true,0.5]},"strict":true,"description":null})"},
      {"a function tool without strict", R"({"type":"function","name":"f","parameters":{}})",
       "error: missing field `strict`"},
      {"a web search tool with nothing", R"({"type":"web_search_preview","search_context_size":null})",
       R"({"type":"web_search_preview"})"},
      {"a user location with only its type",
       R"({"type":"web_search_preview","search_context_size":"medium","user_location":{"type":"approximate","city":null}})",
       R"({"type":"web_search_preview","search_context_size":"medium","user_location":{"type":"approximate"}})"},
      {"an exact user location",
       R"({"type":"web_search_preview","user_location":{"type":"exact"}})",
       "error: unknown variant `exact`, expected `approximate`"},
      {"Medium in capitals", R"({"type":"web_search_preview","search_context_size":"Medium"})",
       "error: unknown variant `Medium`, expected one of `low`, `high`, `medium`"},
      {"a computer use tool",
       R"({"type":"computer_use_preview","environment":"browser","display_width":1024,"display_height":18446744073709551615})",
       R"({"type":"computer_use_preview","display_height":18446744073709551615,"display_width":1024,"environment":"browser"})"},
      {"linux is no environment",
       R"({"type":"computer_use_preview","environment":"linux","display_width":1,"display_height":1})",
       "error: unknown variant `linux`, expected one of `mac`, `ubuntu`, `browser`, `windows`"},
      {"the image generation tool", R"({"type":"image_generation"})", R"({"type":"image_generation"})"},
      {"a null size and a quality", R"({"type":"image_generation","size":null,"quality":"high"})",
       R"({"type":"image_generation","quality":"high"})"},
      {"settings in member order",
       R"({"type":"image_generation","size":"auto","model":"gpt-image-1","background":"auto","output_compression":100,"input_image_mask":{}})",
       R"({"type":"image_generation","background":"auto","input_image_mask":{},"model":"gpt-image-1","output_compression":100,"size":"auto"})"},
      {"a compression of 256", R"({"type":"image_generation","output_compression":256})",
       "error: invalid value: integer `256`, expected u8"},
      {"an automatic output format", R"({"type":"image_generation","output_format":"auto"})",
       "error: unknown variant `auto`, expected one of `png`, `webp`, `jpeg`"},
      {"moderation high", R"({"type":"image_generation","moderation":"high"})",
       "error: unknown variant `high`, expected `auto` or `low`"},
      {"a file search tool with nested filters",
       R"({"type":"file_search","vector_store_ids":[],"max_num_results":255,"ranking_options":{"ranker":"any","score_threshold":0.25},"filters":{"type":"or","filters":[{"key":"year","type":"gte","value":2020},{"type":"and","filters":[]},{"key":"a","type":"eq","value":"2020"},{"key":"b","type":"ne","value":false}]}})",
       R"({"type":"file_search","vector_store_ids":[],"filters":{"filters":[{"key":"year","type":"gte","value":2020.0},{"filters":[],"type":"and"},{"key":"a","type":"eq","value":"2020"},{"key":"b","type":"ne","value":false}],"type":"or"},"max_num_results":255,"ranking_options":{"ranker":"any","score_threshold":0.25}})"},
      {"a comparison beside filters is a comparison",
       R"({"type":"file_search","vector_store_ids":["vs"],"max_num_results":0,"ranking_options":{"ranker":"r","score_threshold":1},"filters":{"key":"a","type":"eq","value":1,"filters":[]}})",
       R"({"type":"file_search","vector_store_ids":["vs"],"filters":{"key":"a","type":"eq","value":1.0},"max_num_results":0,"ranking_options":{"ranker":"r","score_threshold":1.0}})"},
  });
  // Filters have no tag that picks their form, so when neither form fits, the error names only the
  // enum and not the member at fault. "and" is no comparison operator, and with no `filters` list
  // beside it the object is no group either. The rows after those two carry a valid filter, so
  // that the error they expect comes from the one member they bend: no ranking_options, 256 where
  // 255 is the largest u8, and 5.0, which is refused although it is whole.
  expect_reads<Tool>({
      {"and is no comparison",
       R"({"type":"file_search","vector_store_ids":[],"max_num_results":1,"ranking_options":{"ranker":"r","score_threshold":1},"filters":{"key":"a","type":"and","value":1}})",
       "data did not match any variant of untagged enum FileSearchFilters"},
      {"a null comparison value",
       R"({"type":"file_search","vector_store_ids":[],"max_num_results":1,"ranking_options":{"ranker":"r","score_threshold":1},"filters":{"key":"a","type":"eq","value":null}})",
       "data did not match any variant of untagged enum FileSearchFilters"},
      {"without ranking options", R"({"type":"file_search","vector_store_ids":[],"max_num_results":1,"filters":{"type":"or","filters":[]}})",
       "missing field `ranking_options`"},
      {"256 results", R"({"type":"file_search","vector_store_ids":[],"max_num_results":256,"ranking_options":{"ranker":"r","score_threshold":1},"filters":{"type":"or","filters":[]}})",
       "invalid value: integer `256`, expected u8"},
      {"5.0 results", R"({"type":"file_search","vector_store_ids":[],"max_num_results":5.0,"ranking_options":{"ranker":"r","score_threshold":1},"filters":{"type":"or","filters":[]}})",
       "invalid type: floating point `5.0`, expected u8"},
      {"an unknown kind, whatever it carries", R"({"type":"code_interpreter","container":{"type":"auto"}})", "ok"},
  });
}

// Covers three small settings whose readers differ in how they take extra, missing and repeated
// members, so a rule seen in one table must not be carried over to the next.
TEST(SettingsReader, ToolChoiceTextFormatAndReasoning) {
  // A plain text is a mode and an object names a tool; an array is neither. In the object every
  // member must have a text value, even one the tool does not use: "size":"auto" is accepted and
  // then dropped, while "strict":true fails. A repeated `type` is no error and the later one wins,
  // unlike the repeated `model` in a response. A function is written with name before type, the
  // reverse of how function tools are written.
  expect_round_trips<ToolChoice>({
      {"a mode", R"("auto")", R"("auto")"},
      {"a mode in capitals", R"("AUTO")",
       "error: unknown variant `AUTO`, expected one of `none`, `auto`, `required`"},
      {"a tool with a text beside its type", R"({"type":"image_generation","size":"auto"})",
       R"({"type":"image_generation"})"},
      {"a function", R"({"type":"function","name":"f"})", R"({"name":"f","type":"function"})"},
      {"a function without name", R"({"type":"function"})", "error: missing field `name`"},
      {"a member that is no text, whatever its key", R"({"type":"function","name":"f","strict":true})",
       "error: invalid type: boolean `true`, expected a string"},
      {"a number beside a web search", R"({"type":"web_search_preview","x":1})",
       "error: invalid type: integer `1`, expected a string"},
      {"no type", R"({"name":"f"})", "error: missing field `type`"},
      {"the later type wins", R"({"type":"file_search","type":"web_search_preview"})",
       R"({"type":"web_search_preview"})"},
      {"an unknown tool", R"({"type":"mcp"})",
       "error: unknown variant `mcp`, expected one of `file_search`, `web_search_preview`, `computer_use_preview`, "
       "`image_generation`, `function`"},
      {"an array", R"(["auto"])", "error: invalid type: sequence, expected string or struct"},
  });
  // The text format ignores whatever stands beside its type, but a JSON schema format must have a
  // description. strict may be missing and is then written as null; given as "yes" it is refused,
  // since a text is not turned into a boolean. A schema that is null counts as present and is
  // written back as null. The written order is type, schema, description, name, strict, whatever
  // the order read.
  expect_round_trips<TextFormat>({
      {"a schema without strict", R"({"type":"json_schema","name":"n","description":"d","schema":{"type":"object"}})",
       R"({"type":"json_schema","schema":{"type":"object"},"description":"d","name":"n","strict":null})"},
      {"text with anything beside it", R"({"type":"text","anything":1})", R"({"type":"text"})"},
      {"a schema without description", R"({"type":"json_schema","name":"n","schema":{}})",
       "error: missing field `description`"},
      {"strict as text", R"({"type":"json_schema","name":"n","description":"d","schema":{},"strict":"yes"})",
       "error: invalid type: string \"yes\", expected a boolean"},
      {"a schema that is null", R"({"type":"json_schema","name":"n","description":"d","schema":null})",
       R"({"type":"json_schema","schema":null,"description":"d","name":"n","strict":null})"},
  });
  // Both members are optional and both are written in any case, so an object with neither comes
  // back with two nulls rather than empty. The unknown `x` is dropped, and effort is written
  // before summary even when it was read after it.
  expect_round_trips<Reasoning>({
      {"nothing", R"({"x":1})", R"({"effort":null,"summary":null})"},
      {"both", R"({"summary":"detailed","effort":"none"})", R"({"effort":"none","summary":"detailed"})"},
  });
}

}  // namespace
}  // namespace ai::responses_api
