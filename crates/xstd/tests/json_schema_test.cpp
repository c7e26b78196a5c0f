/*
 * Declares sample records, enumerations and unions, then checks how from_str reads them, which
 * errors it reports and what to_string writes. Each schema is a json_schema overload chosen by a
 * std::type_identity argument; it lists members, names or tags, and the reader and writer both
 * follow that one list. Reading parses the text first, so malformed JSON fails before a schema is
 * consulted. The declaration order matters throughout: it sets the order of output, the positions
 * in the array form, the missing member that is named first and the order of names in error
 * messages.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "xstd/json/schema.h"

namespace xstd::json {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// --- records of the kinds the wire formats declare ---------------------------

struct Usage {
  std::uint32_t prompt_tokens = 0;
  std::uint32_t completion_tokens = 0;
  std::uint32_t total_tokens = 0;
};

// The argument carries no data; its type selects the overload, which is found through the
// namespace of Usage. The order of the members here is part of the format: the array form
// [10,5,15] is read by position.
constexpr auto json_schema(std::type_identity<Usage>) {
  return record(member("prompt_tokens", &Usage::prompt_tokens),
                member("completion_tokens", &Usage::completion_tokens),
                member("total_tokens", &Usage::total_tokens));
}

struct OutputTextDelta {
  std::string item_id;
  std::int64_t output_index = 0;
  std::int64_t content_index = 0;
  std::string delta;
  std::int64_t sequence_number = 0;
};

constexpr auto json_schema(std::type_identity<OutputTextDelta>) {
  return record(member("item_id", &OutputTextDelta::item_id),
                member("output_index", &OutputTextDelta::output_index),
                member("content_index", &OutputTextDelta::content_index),
                member("delta", &OutputTextDelta::delta),
                member("sequence_number", &OutputTextDelta::sequence_number));
}

struct StreamError {
  std::string code;
  std::string message;
  // Optional, so a missing member and a null both read as empty, and an empty one is left out when
  // written.
  std::optional<std::string> param;
  std::int64_t sequence_number = 0;
};

constexpr auto json_schema(std::type_identity<StreamError>) {
  return record(member("code", &StreamError::code), member("message", &StreamError::message),
                member("param", &StreamError::param), member("sequence_number", &StreamError::sequence_number));
}

// Types without members need no schema of their own. As alternatives of a tagged union they accept
// whatever stands beside the tag.
struct RefusalDelta {};
struct Queued {};

// A struct of its own rather than an alias for the variant, so that it can have its own
// json_schema overload and its name can appear in error messages. The inherited constructors let
// an alternative convert to it.
struct Stream : std::variant<OutputTextDelta, RefusalDelta, Queued, StreamError> {
  using variant::variant;
};

constexpr auto json_schema(std::type_identity<Stream>) {
  // Tags are tied to alternatives by type. Their order here is the order in which the "unknown
  // variant" message lists them.
  return tagged("type", tag<OutputTextDelta>("response.output_text.delta"),
                tag<RefusalDelta>("response.refusal.delta"), tag<Queued>("response.queued"),
                tag<StreamError>("error"));
}

enum class Role { User, Assistant, System };

constexpr auto json_schema(std::type_identity<Role>) {
  using enum Role;
  return enumeration<Role>({{User, "user"}, {Assistant, "assistant"}, {System, "system"}});
}

// Two names, where Role has three and Only has one: the error message words its list differently
// for one, two and more names.
enum class Summary { Concise, Detailed };

constexpr auto json_schema(std::type_identity<Summary>) {
  return enumeration<Summary>({{Summary::Concise, "concise"}, {Summary::Detailed, "detailed"}});
}

enum class Only { SummaryText };

constexpr auto json_schema(std::type_identity<Only>) { return enumeration<Only>({{Only::SummaryText, "summary_text"}}); }

struct Delta {
  std::optional<Role> role;
  std::optional<std::string> content;
};

constexpr auto json_schema(std::type_identity<Delta>) {
  return record(member("role", &Delta::role), member("content", &Delta::content));
}

// The stored message content: a text, or a list of parts tagged by "type".
struct TextPart {
  std::string text;
};
struct FilePart {
  std::string path;
  std::optional<std::string> name;
  std::string file_type;
};
struct LinkPart {
  std::string url;
  std::string content;
};

constexpr auto json_schema(std::type_identity<TextPart>) { return record(member("text", &TextPart::text)); }
constexpr auto json_schema(std::type_identity<FilePart>) {
  // Changes writing: an absent name goes out as null instead of being left out. Reading still
  // accepts a part without the member.
  return record(member("path", &FilePart::path), member("name", &FilePart::name).null_when_absent(),
                member("file_type", &FilePart::file_type));
}
constexpr auto json_schema(std::type_identity<LinkPart>) {
  return record(member("url", &LinkPart::url), member("content", &LinkPart::content));
}

struct Part : std::variant<TextPart, FilePart, LinkPart> {
  using variant::variant;
};

constexpr auto json_schema(std::type_identity<Part>) {
  return tagged("type", tag<TextPart>("text"), tag<FilePart>("file"), tag<LinkPart>("link"));
}

// The alternatives are tried in this order, and the JSON value alone decides between them, as
// there is no tag.
struct Content : std::variant<std::string, std::vector<Part>> {
  using variant::variant;
};

constexpr auto json_schema(std::type_identity<Content>) { return untagged(); }

struct Architecture {
  std::vector<std::string> input_modalities;
};

constexpr auto json_schema(std::type_identity<Architecture>) {
  // Lets the member be missing, which leaves the list empty. A null is still an error, unlike with
  // an optional member.
  return record(member("input_modalities", &Architecture::input_modalities).or_default());
}

struct UserMessage {
  std::string content;
};
struct AssistantMessage {
  std::optional<std::string> content;
  std::vector<std::string> tool_calls;
};

constexpr auto json_schema(std::type_identity<UserMessage>) { return record(member("content", &UserMessage::content)); }
constexpr auto json_schema(std::type_identity<AssistantMessage>) {
  // The two members are treated differently when they hold nothing: content is written as null,
  // tool_calls is left out.
  return record(member("content", &AssistantMessage::content).null_when_absent(),
                member("tool_calls", &AssistantMessage::tool_calls).omit_when_empty());
}

struct ChatMessage : std::variant<UserMessage, AssistantMessage> {
  using variant::variant;
};

constexpr auto json_schema(std::type_identity<ChatMessage>) {
  // The tag's key belongs to the schema, so here "role" picks the alternative and a "type" member
  // would be an unlisted one.
  return tagged("role", tag<UserMessage>("user"), tag<AssistantMessage>("assistant"));
}

enum class CallStatus { InProgress, Completed };

constexpr auto json_schema(std::type_identity<CallStatus>) {
  return enumeration<CallStatus>({{CallStatus::InProgress, "in_progress"}, {CallStatus::Completed, "completed"}});
}

// Holds absent values under both writing rules: result and scale vanish from the output, while
// quality stays as null.
struct ImageCall {
  std::string id;
  CallStatus status = CallStatus::InProgress;
  std::optional<std::string> result;
  std::optional<double> scale;
  std::optional<std::string> quality;
};

constexpr auto json_schema(std::type_identity<ImageCall>) {
  return record(member("id", &ImageCall::id), member("status", &ImageCall::status),
                member("result", &ImageCall::result), member("scale", &ImageCall::scale),
                member("quality", &ImageCall::quality).null_when_absent());
}

// A settings record whose service documents two members as nullable.
struct Settings {
  // The defaults are not empty, so a test can tell a default that was kept on null from a member
  // that was reset.
  std::string tier = "auto";
  std::vector<std::string> tags = {"none"};
};

constexpr auto json_schema(std::type_identity<Settings>) {
  // The two permissions are independent. The tier may be null but has to be present; the tags may
  // be null or missing.
  return record(member("tier", &Settings::tier).nullable(), member("tags", &Settings::tags).or_default().nullable());
}

// The kind of an open union's value whose tag it does not list; its codec
// (below) keeps the tag and writes it back.
struct UnlistedKind {
  std::string type;
};

}  // namespace

// A specialization has to stand in a namespace that encloses the template, so the unnamed
// namespace is closed before it and reopened after it.
template <>
struct Codec<UnlistedKind> {
  static Result<void> read(Node node, UnlistedKind& out) {
    for (const Member member : node.members()) {
      // Reads the tag as a string without checking its kind. The open union's test expects a tag
      // of another kind, or a repeated one, to be refused with an error.
      if (member.name() == "type") out.type = member.value().string();
    }
    return {};
  }
  static void write(Writer& writer, const UnlistedKind& value) {
    writer.begin_object();
    // The codec writes the tag itself, since the schema has no name for this alternative. Members
    // other than the tag were not kept and do not come back.
    writer.key("type");
    writer.string(value.type);
    writer.end_object();
  }
};

namespace {

// The alternative for unlisted tags stands between the two others, so the tags cannot be matched
// to alternatives by position.
struct OpenStream : std::variant<OutputTextDelta, UnlistedKind, Queued> {
  using variant::variant;
};

constexpr auto json_schema(std::type_identity<OpenStream>) {
  // Only the listed types get a tag; otherwise names the alternative that takes the remaining ones
  // and removes the "unknown variant" error for this union.
  return tagged("type", tag<OutputTextDelta>("response.output_text.delta"), tag<Queued>("response.queued"))
      .otherwise<UnlistedKind>();
}

// Gives "read" on success, so tables can hold good and bad inputs side by side and compare one
// string.
template <typename T>
std::string read_error(std::string_view text) {
  auto value = from_str<T>(text);
  if (value) return "read";
  return value.error().message();
}

// --- records -------------------------------------------------------------------

TEST(JsonRecord, ReadsMembersInAnyOrderAndSkipsUnlistedOnes) {
  auto usage = from_str<Usage>(
      R"({"total_tokens":15,"extra":{"deep":[1,{"x":null}]},"prompt_tokens":10,"completion_tokens":5,"more":"x"})");
  ASSERT_TRUE(usage) << usage.error().message();
  EXPECT_EQ(usage->prompt_tokens, 10u);
  EXPECT_EQ(usage->completion_tokens, 5u);
  EXPECT_EQ(usage->total_tokens, 15u);
}

TEST(JsonRecord, ListedKeysMayNotRepeatUnlistedOnesMay) {
  // The place is the end of the second key, column 18, not that of its value: the repetition is
  // the fault, whatever the value is.
  EXPECT_EQ(read_error<TextPart>(R"({"text":"a","text":"b"})"), "duplicate field `text` at line 1 column 18");
  EXPECT_EQ(read_error<TextPart>(R"({"a":1,"a":2,"text":"t"})"), "read");
  // Null counts as given.
  EXPECT_THAT(read_error<Delta>(R"({"content":null,"content":"x"})"), StartsWith("duplicate field `content`"));
}

TEST(JsonRecord, TheFirstMissingMemberInDeclarationOrderIsNamed) {
  // Two members are missing, and prompt_tokens is named because it is declared first. Column 19 is
  // the closing brace.
  EXPECT_EQ(read_error<Usage>(R"({"total_tokens":15})"), "missing field `prompt_tokens` at line 1 column 19");
  EXPECT_EQ(read_error<Usage>(R"({"prompt_tokens":10,"completion_tokens":5})"),
            "missing field `total_tokens` at line 1 column 42");
}

TEST(JsonRecord, OptionalMembersAreAbsentWhenMissingOrNull) {
  auto missing = from_str<StreamError>(R"({"code":"c","message":"m","sequence_number":1})");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->param);
  auto null = from_str<StreamError>(R"({"code":"c","message":"m","param":null,"sequence_number":1})");
  ASSERT_TRUE(null);
  EXPECT_FALSE(null->param);
  auto given = from_str<StreamError>(R"({"code":"c","message":"m","param":"p","sequence_number":1})");
  ASSERT_TRUE(given);
  EXPECT_EQ(given->param, "p");
  // A plain string takes no null, while the optional param does; the next case shows that param
  // still refuses other kinds.
  EXPECT_EQ(read_error<StreamError>(R"({"code":null,"message":"m","sequence_number":1})"),
            "invalid type: null, expected a string at line 1 column 12");
  EXPECT_EQ(read_error<StreamError>(R"({"code":"c","message":"m","param":5,"sequence_number":1})"),
            "invalid type: integer `5`, expected a string at line 1 column 35");
}

TEST(JsonRecord, OrDefaultAllowsAbsenceButNotNull) {
  auto absent = from_str<Architecture>("{}");
  ASSERT_TRUE(absent);
  EXPECT_TRUE(absent->input_modalities.empty());
  auto given = from_str<Architecture>(R"({"input_modalities":["text","image"]})");
  ASSERT_TRUE(given);
  EXPECT_EQ(given->input_modalities, (std::vector<std::string>{"text", "image"}));
  EXPECT_THAT(read_error<Architecture>(R"({"input_modalities":null})"),
              StartsWith("invalid type: null, expected a sequence"));
}

TEST(JsonRecord, NullableMembersKeepTheirDefaultOnNull) {
  auto null = from_str<Settings>(R"({"tier":null,"tags":null})");
  ASSERT_TRUE(null) << null.error().message();
  // A null leaves the member as the struct initialized it, so "auto" survives and no empty string
  // replaces it.
  EXPECT_EQ(null->tier, "auto");
  EXPECT_EQ(null->tags, std::vector<std::string>{"none"});
  auto given = from_str<Settings>(R"({"tier":"flex","tags":["a"]})");
  ASSERT_TRUE(given);
  EXPECT_EQ(given->tier, "flex");
  EXPECT_EQ(given->tags, std::vector<std::string>{"a"});
  // Only null: absence and other kinds still fail as declared.
  EXPECT_EQ(read_error<Settings>(R"({"tags":null})"), "missing field `tier` at line 1 column 13");
  EXPECT_EQ(read_error<Settings>(R"({"tier":null})"), "read");
  EXPECT_THAT(read_error<Settings>(R"({"tier":5})"), StartsWith("invalid type: integer `5`, expected a string"));
  EXPECT_THAT(read_error<Settings>(R"({"tier":null,"tier":"x"})"), StartsWith("duplicate field `tier`"));
}

TEST(JsonRecord, IntegersMustBeIntegersInRange) {
  struct Case {
    std::string_view value;
    std::string_view outcome;  // "read" or the start of the message
  };
  // The two limits fail in different ways. 2^63 still fits the unsigned kind and is an integer out
  // of range, "invalid value". One below -2^63 fits no integer kind and was parsed as a
  // floating-point number, "invalid type". That is also why 4e0 is shown as `4.0`: the message
  // prints the parsed value, not its spelling.
  const Case i64_cases[] = {
      {"-1", "read"},
      {"-9223372036854775808", "read"},
      {"9223372036854775807", "read"},
      {"4.0", "invalid type: floating point `4.0`, expected i64"},
      {"4e0", "invalid type: floating point `4.0`, expected i64"},
      {"\"4\"", "invalid type: string \"4\", expected i64"},
      {"null", "invalid type: null, expected i64"},
      {"true", "invalid type: boolean `true`, expected i64"},
      {"9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64"},
      {"-9223372036854775809", "invalid type: floating point `-9.223372036854776e18`, expected i64"},
  };
  for (const auto& c : i64_cases) {
    // Doubled braces stand for single ones in the format string; the one plain pair takes the
    // value.
    const std::string text = fmt::format(
        R"({{"item_id":"i","output_index":0,"content_index":0,"delta":"d","sequence_number":{}}})", c.value);
    // Compares the start only, because the column at the end changes with the length of the value.
    EXPECT_THAT(read_error<OutputTextDelta>(text), StartsWith(std::string(c.outcome))) << c.value;
  }

  // The limit is 2^32 - 1. The value -1 is an integer that does not fit, while 15.0 is the wrong
  // type although it is whole.
  const Case u32_cases[] = {
      {"0", "read"},
      {"-0", "read"},
      {"4294967295", "read"},
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"-1", "invalid value: integer `-1`, expected u32"},
      {"15.0", "invalid type: floating point `15.0`, expected u32"},
  };
  for (const auto& c : u32_cases) {
    const std::string text =
        fmt::format(R"({{"prompt_tokens":10,"completion_tokens":5,"total_tokens":{}}})", c.value);
    EXPECT_THAT(read_error<Usage>(text), StartsWith(std::string(c.outcome))) << c.value;
  }

  EXPECT_EQ(from_str<std::uint8_t>("255"), 255);
  // The message names the width asked for, and the column is the last digit of the number.
  EXPECT_EQ(read_error<std::uint8_t>("256"), "invalid value: integer `256`, expected u8 at line 1 column 3");
  EXPECT_EQ(read_error<std::int8_t>("-129"), "invalid value: integer `-129`, expected i8 at line 1 column 4");
  EXPECT_EQ(from_str<std::uint64_t>("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(from_str<std::int32_t>("-2147483648"), INT32_MIN);
}

TEST(JsonRecord, FloatsAcceptAnyNumber) {
  EXPECT_EQ(from_str<double>("2"), 2.0);
  EXPECT_EQ(from_str<double>("-3"), -3.0);
  EXPECT_EQ(from_str<double>("0.5e1"), 5.0);
  // The value has to be the float nearest to 0.7, the same as the literal.
  EXPECT_EQ(from_str<float>("0.7"), 0.7f);
  EXPECT_THAT(read_error<double>("\"1\""), StartsWith("invalid type: string \"1\", expected f64"));
  EXPECT_THAT(read_error<float>("null"), StartsWith("invalid type: null, expected f32"));
}

TEST(JsonRecord, ReadsFromAnArrayOfExactlyItsMembers) {
  auto usage = from_str<Usage>("[10,5,15]");
  ASSERT_TRUE(usage);
  EXPECT_EQ(usage->total_tokens, 15u);
  // A wrong length is placed at the opening bracket, column 1. An array has to give each member a
  // value, so a shorter one is not filled up with defaults.
  EXPECT_EQ(read_error<Usage>("[10,5]"), "invalid length 2, expected struct Usage with 3 elements at line 1 column 1");
  EXPECT_THAT(read_error<Usage>("[10,5,15,1]"), StartsWith("invalid length 4"));
  EXPECT_THAT(read_error<Usage>("[10,-5,15]"), StartsWith("invalid value: integer `-5`, expected u32"));
}

TEST(JsonRecord, OtherValuesAreTheWrongType) {
  EXPECT_EQ(read_error<Usage>("\"usage\""), "invalid type: string \"usage\", expected struct Usage at line 1 column 7");
  EXPECT_EQ(read_error<Usage>("null"), "invalid type: null, expected struct Usage at line 1 column 4");
  EXPECT_THAT(read_error<std::vector<std::string>>("{}"), StartsWith("invalid type: map, expected a sequence"));
}

// --- tagged unions -------------------------------------------------------------

TEST(JsonTagged, TheTagMayStandAnywhere) {
  // The tag stands first, last and in the middle, so the alternative cannot be read in one pass
  // from the front. The third text also has an unlisted member, which is skipped.
  for (const std::string_view text : {
           R"({"type":"response.output_text.delta","item_id":"m","output_index":1,"content_index":2,"delta":"Hi","sequence_number":3})",
           R"({"item_id":"m","output_index":1,"content_index":2,"delta":"Hi","sequence_number":3,"type":"response.output_text.delta"})",
           R"({"item_id":"m","output_index":1,"type":"response.output_text.delta","content_index":2,"delta":"Hi","sequence_number":3,"obfuscation":"x"})",
       }) {
    auto event = from_str<Stream>(text);
    ASSERT_TRUE(event) << event.error().message();
    const auto* delta = std::get_if<OutputTextDelta>(&*event);
    ASSERT_NE(delta, nullptr) << text;
    EXPECT_EQ(delta->item_id, "m");
    EXPECT_EQ(delta->delta, "Hi");
    EXPECT_EQ(delta->sequence_number, 3);
  }
}

TEST(JsonErrors, AValueFromOutsideIsNamedByItsStartOnly) {
  // A message names what it found, and a server may send megabytes of it.
  const std::string huge(1 << 20, 'v');
  // The expected form: an opening quote, the first 96 characters, three dots and the closing
  // quote.
  const std::string named = "\"" + std::string(96, 'v') + "...\"";
  EXPECT_THAT(read_error<OutputTextDelta>(fmt::format(R"({{"sequence_number":"{}"}})", huge)),
              StartsWith("invalid type: string " + named + ", expected i64"));
  EXPECT_THAT(read_error<Stream>(fmt::format(R"({{"type":"{}"}})", huge)),
              StartsWith("unknown variant `" + std::string(96, 'v') + "...`, expected one of"));
  // What the parser read last before it failed, cut the same way.
  const std::string broken = read_error<Stream>("[0" + std::string(1 << 20, '\n') + "l");
  EXPECT_THAT(broken, StartsWith("syntax error"));
  EXPECT_THAT(broken, HasSubstr("...'"));
  // Bounds the whole message, its place included, for a text of more than a million bytes.
  EXPECT_LT(broken.size(), 300u);
}

TEST(JsonTagged, TagFaultsAreNamed) {
  EXPECT_EQ(read_error<Stream>(R"({"item_id":"m"})"), "missing field `type` at line 1 column 15");
  EXPECT_EQ(read_error<Stream>(R"({"type":"response.created"})"),
            "unknown variant `response.created`, expected one of `response.output_text.delta`, "
            "`response.refusal.delta`, `response.queued`, `error` at line 1 column 26");
  // Tags are compared exactly, so "Error" is unknown although "error" is listed.
  EXPECT_THAT(read_error<Stream>(R"({"type":"Error","code":"c","message":"m","sequence_number":1})"),
              StartsWith("unknown variant `Error`"));
  EXPECT_EQ(read_error<Stream>(R"({"type":5})"), "invalid type: integer `5`, expected variant identifier at line 1 column 9");
  // Repeating the tag fails even when both values agree. The place is the end of the second key,
  // column 32.
  EXPECT_EQ(read_error<Stream>(R"({"type":"response.queued","type":"response.queued"})"),
            "duplicate field `type` at line 1 column 32");
  // A bare string does not stand for a variant without members; that short form works for
  // enumerations only.
  EXPECT_EQ(read_error<Stream>("\"response.queued\""),
            "invalid type: string \"response.queued\", expected internally tagged enum Stream at line 1 column 17");
  EXPECT_THAT(read_error<Stream>("null"), StartsWith("invalid type: null, expected internally tagged enum Stream"));
  EXPECT_THAT(read_error<Part>(R"({"type":"image"})"),
              StartsWith("unknown variant `image`, expected one of `text`, `file`, `link`"));
  EXPECT_THAT(read_error<ChatMessage>(R"({"role":"tool"})"),
              StartsWith("unknown variant `tool`, expected `user` or `assistant`"));
}

TEST(JsonTagged, PayloadFaultsFailTheWholeValue) {
  // Once the tag has chosen a record, that record's errors are the union's errors; no other
  // alternative is tried.
  EXPECT_THAT(read_error<Stream>(
                  R"({"type":"response.output_text.delta","item_id":"m","output_index":1,"content_index":2,"delta":"Hi"})"),
              StartsWith("missing field `sequence_number`"));
  EXPECT_THAT(read_error<Stream>(R"({"type":"error","code":null,"message":"m","sequence_number":1})"),
              StartsWith("invalid type: null, expected a string"));
  EXPECT_THAT(read_error<Part>(R"({"type":"link","url":"u"})"), StartsWith("missing field `content`"));
}

TEST(JsonTagged, EmptyVariantsSkipEverythingButTheTag) {
  // Here item_id is a number and delta an object, which OutputTextDelta would refuse. The tag
  // chooses a type without members, so neither is looked at.
  auto event = from_str<Stream>(R"({"item_id":5,"delta":{"a":[null]},"type":"response.refusal.delta"})");
  ASSERT_TRUE(event) << event.error().message();
  EXPECT_TRUE(std::holds_alternative<RefusalDelta>(*event));
}

TEST(JsonTagged, ReadsTheArrayForm) {
  auto queued = from_str<Stream>(R"(["response.queued"])");
  ASSERT_TRUE(queued);
  EXPECT_TRUE(std::holds_alternative<Queued>(*queued));
  // The length counts what follows the tag: one element, where this variant takes none.
  EXPECT_THAT(read_error<Stream>(R"(["response.queued", 1])"), StartsWith("invalid length 1"));
  // After the tag the elements fill code, message, param and sequence_number in turn; the null
  // holds the place of the optional param.
  auto error = from_str<Stream>(R"(["error","c","m",null,7])");
  ASSERT_TRUE(error) << error.error().message();
  EXPECT_EQ(std::get<StreamError>(*error).sequence_number, 7);
  EXPECT_THAT(read_error<Stream>("[]"), StartsWith("missing field `type`"));
}

TEST(JsonTagged, AnotherKeyCanCarryTheTag) {
  auto message = from_str<ChatMessage>(R"({"content":"hi","role":"user"})");
  ASSERT_TRUE(message);
  EXPECT_EQ(std::get<UserMessage>(*message).content, "hi");
  // The "type" member is skipped as unlisted, so what fails is the missing "role".
  EXPECT_THAT(read_error<ChatMessage>(R"({"content":"hi","type":"user"})"), StartsWith("missing field `role`"));
}

TEST(JsonTagged, AnOpenUnionReadsUnlistedTagsAsItsOtherAlternative) {
  // The unlisted tag stands once before and once after the other member, and both give the same
  // value.
  for (const std::string_view text : {R"({"type":"response.audio.delta","delta":"AAAA"})",
                                      R"({"delta":{"x":[1]},"type":"response.audio.delta"})"}) {
    auto event = from_str<OpenStream>(text);
    ASSERT_TRUE(event) << event.error().message();
    ASSERT_TRUE(std::holds_alternative<UnlistedKind>(*event)) << text;
    EXPECT_EQ(std::get<UnlistedKind>(*event).type, "response.audio.delta");
    // What is written back holds the tag alone; the delta that was read is gone.
    EXPECT_EQ(to_string(*event), R"({"type":"response.audio.delta"})");
  }
  auto listed = from_str<OpenStream>(R"({"type":"response.queued","x":1})");
  ASSERT_TRUE(listed);
  EXPECT_TRUE(std::holds_alternative<Queued>(*listed));
  EXPECT_EQ(to_string(OpenStream{Queued{}}), R"({"type":"response.queued"})");

  // Only the tag is open: a listed kind that breaks its record, a tag that is
  // no string, a missing or repeated tag still fail.
  EXPECT_THAT(read_error<OpenStream>(R"({"type":"response.output_text.delta","item_id":"m"})"),
              StartsWith("missing field `output_index`"));
  EXPECT_THAT(read_error<OpenStream>(R"({"type":5})"), StartsWith("invalid type: integer `5`, expected variant identifier"));
  EXPECT_THAT(read_error<OpenStream>(R"({"x":"y"})"), StartsWith("missing field `type`"));
  EXPECT_THAT(read_error<OpenStream>(R"({"type":"a","type":"b"})"), StartsWith("duplicate field `type`"));
  EXPECT_THAT(read_error<OpenStream>("null"), StartsWith("invalid type: null, expected internally tagged enum OpenStream"));
}

// --- enumerations ----------------------------------------------------------------

TEST(JsonEnumeration, ReadsItsStringsExactly) {
  EXPECT_EQ(from_str<Role>("\"assistant\""), Role::Assistant);
  // Besides the plain string, an object with exactly one member is accepted, with the name as its
  // key and null or an empty object as its value.
  EXPECT_EQ(from_str<Role>(R"({"system":null})"), Role::System);
  EXPECT_EQ(from_str<Role>(R"({"user":{}})"), Role::User);
  EXPECT_EQ(read_error<Role>("\"tool\""),
            "unknown variant `tool`, expected one of `user`, `assistant`, `system` at line 1 column 6");
  EXPECT_THAT(read_error<Role>("\"Assistant\""), StartsWith("unknown variant `Assistant`"));
  EXPECT_THAT(read_error<Summary>("\"auto\""), StartsWith("unknown variant `auto`, expected `concise` or `detailed`"));
  EXPECT_THAT(read_error<Only>("\"text\""), StartsWith("unknown variant `text`, expected `summary_text`"));
  EXPECT_THAT(read_error<Role>("5"), StartsWith("invalid type: integer `5`, expected enum Role"));
  EXPECT_THAT(read_error<Role>(R"({"user":1})"), StartsWith("invalid type: integer `1`, expected unit variant"));
  // Two keys are refused as a map, even though both are valid names.
  EXPECT_THAT(read_error<Role>(R"({"user":null,"system":null})"), StartsWith("invalid type: map, expected enum Role"));
}

TEST(JsonEnumeration, OptionalEnumerationsTakeNull) {
  auto delta = from_str<Delta>(R"({"role":null,"content":"x"})");
  ASSERT_TRUE(delta);
  EXPECT_FALSE(delta->role);
  // Optional covers null and absence only; an unknown name is an error and does not read as empty.
  EXPECT_THAT(read_error<Delta>(R"({"role":"tool"})"), StartsWith("unknown variant `tool`"));
}

// The suite's name ends in DeathTest so that googletest runs it before the other suites, as the
// statement runs in a child process.
TEST(JsonEnumerationDeathTest, WritingAValueWithoutANameStops) {
  // The value 7 can be held by the enumeration but has no name in its schema. Writing has no error
  // to return for that, so it ends the process with this message.
  EXPECT_DEATH(to_string(static_cast<Role>(7)), "enum Role has no JSON name for the value 7");
}

// --- untagged unions -------------------------------------------------------------

TEST(JsonUntagged, TriesTheAlternativesInOrder) {
  auto text = from_str<Content>(R"("")");
  ASSERT_TRUE(text);
  EXPECT_EQ(std::get<std::string>(*text), "");

  auto empty = from_str<Content>("[]");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(std::get<std::vector<Part>>(*empty).empty());

  // The parts carry their tags in different positions, and the second has no name, which reads as
  // absent.
  auto parts = from_str<Content>(R"([{"text":"a","type":"text"},{"type":"file","path":"p","file_type":"png"}])");
  ASSERT_TRUE(parts) << parts.error().message();
  const auto& list = std::get<std::vector<Part>>(*parts);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(std::get<TextPart>(list[0]).text, "a");
  EXPECT_FALSE(std::get<FilePart>(list[1]).name);
}

TEST(JsonUntagged, FailsWithItsOwnMessageWhateverWentWrongInside) {
  // Faults deep inside, such as a part without a tag or with an unknown one, are replaced by the
  // union's single message, which has no line or column.
  for (const std::string_view text : {"5", "{}", "null", R"([{"text":"a"}])", R"([{"type":"image"}])"}) {
    EXPECT_EQ(read_error<Content>(text), "data did not match any variant of untagged enum Content") << text;
  }
  // Malformed text is still the parser's fault.
  EXPECT_THAT(read_error<Content>("[1,"), StartsWith("EOF while parsing a list"));
  // The value before the stray character would fit the first alternative, but the whole text has
  // to be valid JSON first.
  EXPECT_THAT(read_error<Content>("\"a\" x"), StartsWith("trailing characters"));
}

// --- writing -----------------------------------------------------------------------

TEST(JsonWrite, MembersGoOutInDeclarationOrder) {
  EXPECT_EQ(to_string(Usage{10, 5, 15}), R"({"prompt_tokens":10,"completion_tokens":5,"total_tokens":15})");
  EXPECT_EQ(to_string(Stream{OutputTextDelta{"m", 1, 2, "Hi", 3}}),
            R"({"type":"response.output_text.delta","item_id":"m","output_index":1,"content_index":2,"delta":"Hi","sequence_number":3})");
  EXPECT_EQ(to_string(Stream{Queued{}}), R"({"type":"response.queued"})");
  EXPECT_EQ(to_string(ChatMessage{UserMessage{"hi"}}), R"({"role":"user","content":"hi"})");
}

TEST(JsonWrite, AbsentMembersAreLeftOutUnlessDeclaredNull) {
  // Three optionals are empty, yet only quality appears, as its schema asks for null.
  EXPECT_EQ(to_string(ImageCall{"ig", CallStatus::InProgress, std::nullopt, std::nullopt, std::nullopt}),
            R"({"id":"ig","status":"in_progress","quality":null})");
  EXPECT_EQ(to_string(ImageCall{"ig", CallStatus::Completed, "AAAA", 2.0, "high"}),
            R"({"id":"ig","status":"completed","result":"AAAA","scale":2.0,"quality":"high"})");
  // The default message has no content and no calls: the first is written as null, the second is
  // left out.
  EXPECT_EQ(to_string(ChatMessage{AssistantMessage{}}), R"({"role":"assistant","content":null})");
  EXPECT_EQ(to_string(ChatMessage{AssistantMessage{"a", {"t"}}}), R"({"role":"assistant","content":"a","tool_calls":["t"]})");
}

TEST(JsonWrite, StoredContentReadsBackTheSame) {
  const Content content{std::vector<Part>{TextPart{"say \"hi\"\n"}, FilePart{"/f/1.png", std::nullopt, "png"},
                                          LinkPart{"https://a.b/", "page"}}};
  const std::string text = to_string(content);
  EXPECT_EQ(text,
            R"([{"type":"text","text":"say \"hi\"\n"},{"type":"file","path":"/f/1.png","name":null,"file_type":"png"},)"
            R"({"type":"link","url":"https://a.b/","content":"page"}])");
  auto back = from_str<Content>(text);
  ASSERT_TRUE(back);
  // The parts define no equality, so the round trip is compared through the text written again.
  EXPECT_EQ(to_string(*back), text);
  EXPECT_EQ(to_string(Content{std::string()}), R"("")");
  EXPECT_EQ(to_string(Content{std::vector<Part>{}}), "[]");
}

TEST(JsonWrite, NumbersAndStrings) {
  // Whole floating-point values keep their ".0", without which they would be read back as
  // integers.
  EXPECT_EQ(to_string(2.0), "2.0");
  EXPECT_EQ(to_string(0.0), "0.0");
  // JSON has no spelling for NaN or infinity, so both go out as null.
  EXPECT_EQ(to_string(std::numeric_limits<double>::quiet_NaN()), "null");
  EXPECT_EQ(to_string(-std::numeric_limits<double>::infinity()), "null");
  // A float is written with the digits a float needs; widened to double first, it would show as
  // 0.699999988.
  EXPECT_EQ(to_string(0.7f), "0.7");
  EXPECT_EQ(to_string(1e21), "1e21");
  // Written as a subtraction because 9223372036854775808 does not fit a signed 64-bit literal,
  // even with a minus sign in front.
  EXPECT_EQ(to_string(std::int64_t{-9223372036854775807 - 1}), "-9223372036854775808");
  EXPECT_EQ(to_string(std::uint64_t{18446744073709551615u}), "18446744073709551615");
  EXPECT_EQ(to_string(std::string("a\"b\\c/\b\f\n\r\t\x01\x1f é")), R"("a\"b\\c/\b\f\n\r\t\u0001\u001f é")");
  // The byte FF and the cut sequence F0 9F 98 each become one replacement character, so three
  // stray bytes of one character do not give three.
  EXPECT_EQ(to_string(std::string("ok\xFF\xF0\x9F\x98")), "\"ok\xEF\xBF\xBD\xEF\xBF\xBD\"");
  EXPECT_EQ(to_string(std::optional<int>()), "null");
  // The keys come out sorted because std::map holds them that way, not in the order they were
  // given.
  EXPECT_EQ(to_string(std::map<std::string, int>{{"b", 2}, {"a", 1}}), R"({"a":1,"b":2})");
}

TEST(JsonRead, MapsTakeAnyKeysAndTheLaterValueWins) {
  using Map = std::map<std::string, std::string>;
  // Unlike a record, a map accepts a repeated key: "b" is first "1" and ends as "3".
  auto map = from_str<Map>(R"({"b":"1","a":"2","b":"3"})");
  ASSERT_TRUE(map);
  EXPECT_EQ(*map, (Map{{"a", "2"}, {"b", "3"}}));
  EXPECT_THAT(read_error<Map>(R"({"a":1})"), StartsWith("invalid type: integer `1`, expected a string"));
  EXPECT_THAT(read_error<Map>("null"), StartsWith("invalid type: null, expected a map"));
}

}  // namespace
}  // namespace xstd::json
