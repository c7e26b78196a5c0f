/*
 * Parses JSON texts into documents and checks the nodes, their order and kinds, and the wording
 * and place of errors. Most tests go through parse_error, which turns success and failure alike
 * into a string to compare. Places are lines and columns counted from 1, columns in bytes; a value
 * is placed at its last character, an array or object at its opening bracket. One test reads the
 * same text by two routes and compares a full dump of the nodes, so a change to either route has
 * to keep kinds, values and places equal.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/core.h>

#include "xstd/json/document.h"
#include "xstd/json/schema.h"
#include "xstd/json/value.h"

namespace xstd::json {
namespace {

using ::testing::StartsWith;
using namespace std::string_view_literals;

// Success gives the word "parsed", so one string comparison covers both outcomes and a mismatch
// prints the real message.
std::string parse_error(std::string_view text) {
  auto document = Document::parse(text);
  if (document) return "parsed";
  return document.error().message();
}

TEST(JsonDocument, KeepsMembersInOrderWithTheirDuplicates) {
  auto document = Document::parse(R"({"b":1,"a":[true,null,"x"],"b":-2,"c":{}})");
  ASSERT_TRUE(document) << document.error().message();
  const Node root = document->root();
  ASSERT_TRUE(root.is_object());
  EXPECT_EQ(root.size(), 4u);

  std::vector<std::string> keys;
  for (const Member member : root.members()) keys.emplace_back(member.name());
  EXPECT_EQ(keys, (std::vector<std::string>{"b", "a", "b", "c"}));

  // Steps through the members by position, because "b" occurs twice and a lookup by name could not
  // tell 1 from -2.
  auto member = root.members().begin();
  EXPECT_EQ((*member).value().kind(), Kind::Unsigned);
  ++member;
  const Node array = (*member).value();
  ASSERT_TRUE(array.is_array());
  std::vector<Kind> kinds;
  for (const Node element : array.elements()) kinds.push_back(element.kind());
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Boolean, Kind::Null, Kind::String}));
  ++member;
  EXPECT_EQ((*member).value().kind(), Kind::Integer);
  EXPECT_EQ((*member).value().integer(), -2);
  ++member;
  EXPECT_EQ((*member).value().size(), 0u);
}

// The kind follows from the spelling and the range. Integers from 0 to 2^64 - 1 are Unsigned, "-0"
// included, and negative ones down to -2^63 are Integer. A fraction or an exponent makes a Float
// even when the value is whole, and so does 2^64, which fits neither integer kind.
TEST(JsonDocument, NumbersKeepTheirKind) {
  struct Case {
    std::string_view text;
    Kind kind;
  };
  const Case cases[] = {
      {"0", Kind::Unsigned},
      {"18446744073709551615", Kind::Unsigned},
      {"-0", Kind::Unsigned},
      {"-1", Kind::Integer},
      {"-9223372036854775808", Kind::Integer},
      {"4.0", Kind::Float},
      {"1e2", Kind::Float},
      {"18446744073709551616", Kind::Float},
  };
  for (const auto& c : cases) {
    auto document = Document::parse(c.text);
    ASSERT_TRUE(document) << c.text;
    EXPECT_EQ(document->root().kind(), c.kind) << c.text;
  }
}

TEST(JsonDocument, StringsHaveTheirEscapesResolved) {
  auto document = Document::parse(R"(["a\"b\\c\n\u00e9\ud83d\ude00"])");
  ASSERT_TRUE(document);
  EXPECT_EQ((*document->root().elements().begin()).string(), "a\"b\\c\n\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(JsonDocument, OnlyWhiteSpaceMayFollowTheValue) {
  EXPECT_EQ(parse_error("{\"a\":1} \t\r\n"), "parsed");
  EXPECT_EQ(parse_error(R"({"a":1}x)"), "trailing characters at line 1 column 8");
  // The place is that of the first byte that is not white space: seven bytes of value and two
  // spaces put it in column 10.
  EXPECT_EQ(parse_error(R"({"a":1}  {"a":2})"), "trailing characters at line 1 column 10");
  EXPECT_EQ(parse_error("1 2"), "trailing characters at line 1 column 3");
}

struct Typed {
  std::string type;
};

constexpr auto json_schema(std::type_identity<Typed>) { return record(member("type", &Typed::type)); }

TEST(JsonText, OnlySpaceTabCrAndLfMaySurroundTheValue) {
  struct Case {
    std::string_view label;
    // A view that carries its length. The texts with a NUL use the sv suffix, as a view made from
    // a plain literal would end at the NUL.
    std::string_view text;
    std::string error;
  };
  // The parser underneath takes a NUL byte for the end of the text and skips
  // a leading byte order mark; neither may let anything through.
  const Case rejected[] = {
      {"NUL", "{\"type\":\"a\"}\0"sv, "trailing characters at line 1 column 13"},
      {"NUL then a value", "{\"type\":\"a\"}\0{\"type\":\"b\"}"sv, "trailing characters at line 1 column 13"},
      {"NUL after a number", "1\0" "2"sv, "trailing characters at line 1 column 2"},
      {"NUL after white space", "{\"type\":\"a\"} \r\n\0"sv, "trailing characters at line 2 column 1"},
      {"byte order mark after", "{\"type\":\"a\"}\xEF\xBB\xBF", "trailing characters at line 1 column 13"},
      {"form feed", "{\"type\":\"a\"}\f", "trailing characters at line 1 column 13"},
      {"vertical tab", "{\"type\":\"a\"}\v", "trailing characters at line 1 column 13"},
      {"non-breaking space", "{\"type\":\"a\"}\xC2\xA0", "trailing characters at line 1 column 13"},
      {"byte order mark before", "\xEF\xBB\xBF{\"type\":\"a\"}",
       "syntax error while parsing value - unexpected byte order mark at line 1 column 1"},
  };
  for (const auto& c : rejected) {
    EXPECT_EQ(parse_error(c.text), c.error) << c.label;
    // The typed and the free-form reader have to fail with the parser's own message, so neither
    // may accept a text that Document::parse refuses.
    auto typed = from_str<Typed>(c.text);
    ASSERT_FALSE(typed) << c.label;
    EXPECT_EQ(typed.error().message(), c.error) << c.label;
    auto free_form = from_str<Value>(c.text);
    ASSERT_FALSE(free_form) << c.label;
    EXPECT_EQ(free_form.error().message(), c.error) << c.label;
  }

  const std::string_view surrounded = " \t\r\n{\"type\":\"a\"} \t\r\n";
  EXPECT_EQ(parse_error(surrounded), "parsed");
  auto typed = from_str<Typed>(surrounded);
  ASSERT_TRUE(typed) << typed.error().message();
  EXPECT_EQ(typed->type, "a");
  auto free_form = from_str<Value>(surrounded);
  ASSERT_TRUE(free_form) << free_form.error().message();
  EXPECT_EQ(json::to_string(*free_form), R"({"type":"a"})");
}

TEST(JsonDocument, MalformedTextIsPlaced) {
  // When the text ends too early, the column is the number of bytes read on that line, hence 0 for
  // an empty text.
  EXPECT_EQ(parse_error(""), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(parse_error("   "), "EOF while parsing a value at line 1 column 3");
  EXPECT_EQ(parse_error("[1,"), "EOF while parsing a list at line 1 column 3");
  EXPECT_EQ(parse_error(R"({"a":1)"), "EOF while parsing an object at line 1 column 6");
  EXPECT_EQ(parse_error(R"("abc)"), "EOF while parsing a string at line 1 column 4");
  // The number is well formed but larger than a double can hold, so it is refused rather than read
  // as infinity.
  EXPECT_EQ(parse_error("1e400"), "number out of range at line 1 column 5");
  EXPECT_THAT(parse_error("{\n  \"a\" 1}"), StartsWith("syntax error while parsing object separator"));
  // On the second line two spaces, "a" in quotes and another space fill columns 1 to 6, so the 1
  // found in place of the colon stands in column 7.
  EXPECT_THAT(parse_error("{\n  \"a\" 1}"), ::testing::EndsWith("at line 2 column 7"));
  EXPECT_THAT(parse_error("[1,]"), StartsWith("syntax error while parsing value"));
  EXPECT_THAT(parse_error("[\"\xFF\"]"), StartsWith("syntax error while parsing value - invalid string"));
  EXPECT_THAT(parse_error("[\"\\ud800\"]"), StartsWith("syntax error while parsing value - invalid string"));
}

TEST(JsonDocument, NestingIsLimited) {
  const std::string nested_128 = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(parse_error(nested_128), "parsed");
  // The 129th opening bracket is refused as it is met, which is why the column is 129 and not the
  // end of the text.
  const std::string nested_129 = std::string(129, '[') + std::string(129, ']');
  EXPECT_EQ(parse_error(nested_129), "recursion limit exceeded at line 1 column 129");
}

// Every node of `node`'s tree: its kind, its value and its place.
void describe(Node node, std::string& out) {
  // An error with an empty cause leaves just the node's place in the message, so the dump also
  // compares lines and columns.
  out += fmt::format("{} {} {} | ", static_cast<int>(node.kind()), node.describe(), node.error("").message());
  if (node.is_object()) {
    for (const Member member : node.members()) {
      // Keys are nodes with a place of their own, so they are dumped as well as the values.
      describe(member.key(), out);
      describe(member.value(), out);
    }
  } else if (node.is_array()) {
    for (const Node element : node.elements()) describe(element, out);
  }
  // The place of the node's end is separate from the one above and differs for arrays and objects
  // that span several characters.
  out += node.error_at_end("end").message() + "; ";
}

// Texts of the common form are read in a quicker pass than those with a
// fraction in them; both must give the same document, places included.
TEST(JsonDocument, TheQuickReadingGivesWhatTheFullParserGives) {
  const std::string_view texts[] = {
      R"({"b":1,"a":[true,null,"x"],"b":-2,"c":{},"d":[]})",
      " {\n  \"id\" : \"chatcmpl-1\",\r\n\t\"choices\":[ {\"delta\":{\"content\":\"Hi\"} , \"index\":0 } ] } ",
      R"(["a\"b\\c\/d\b\f\n\r\t", "\u00e9\u20AC\ud83d\ude00\u0000", "", "Grüße 日本 😀", "x\u0041"])",
      R"({"esc\naped key":"v","":0,"k\u00e9":"\"quoted\""})",
      "[0,-0,7,-1,9223372036854775807,-9223372036854775808,18446744073709551615]",
      "[[[[[[[[[[{\"deep\":[[[[[]]]]]}]]]]]]]]]]",
      "\"a string alone\"",
      "[true,false,null]",
  };
  for (const std::string_view text : texts) {
    // The text stands at the same offset in both wrappers, behind one bracket, so its places can
    // be compared directly. Just the last element differs, and the comparison leaves it out by
    // taking the first element alone.
    const std::string quick = "[" + std::string(text) + ",5]";
    const std::string full = "[" + std::string(text) + ",0.5]";
    auto quick_document = Document::parse(quick);
    auto full_document = Document::parse(full);
    ASSERT_TRUE(quick_document && full_document) << text;
    std::string quick_nodes;
    describe(*quick_document->root().elements().begin(), quick_nodes);
    std::string full_nodes;
    describe(*full_document->root().elements().begin(), full_nodes);
    EXPECT_EQ(quick_nodes, full_nodes) << text;
  }
}

TEST(JsonDocument, FaultsInStringsAreFound) {
  // Covers bytes that are not UTF-8, including a cut sequence and an encoded surrogate, then
  // surrogate escapes without their partner, an unknown escape, a bad hex digit and a raw tab.
  const std::string_view texts[] = {
      "[\"\xFF\"]", "[\"\xC3\\n\"]", "[\"\\ud800\"]", "[\"\\ud800\\u0041\"]", "[\"\\udc00\"]",
      "[\"\\x\"]",  "[\"\\u12G4\"]", "[\"a\tb\"]",    "[\"\xED\xA0\x80\"]",
  };
  for (const std::string_view text : texts) {
    EXPECT_THAT(parse_error(text), StartsWith("syntax error while parsing value - invalid string")) << text;
  }
}

TEST(JsonDocument, ErrorsDescribeTheValueAndItsPlace) {
  auto document = Document::parse("{\"a\": 4.0,\n \"b\": \"x\\\"y\", \"c\": [1]}");
  ASSERT_TRUE(document);
  std::vector<std::string> messages;
  // The value 4.0 fills columns 7 to 9 and is placed at 9, the string ends in column 12 of the
  // second line, and the array is placed at its opening bracket in column 20.
  for (const Member member : document->root().members()) {
    messages.push_back(member.value().invalid_type("i64").message());
  }
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "invalid type: floating point `4.0`, expected i64 at line 1 column 9",
                          "invalid type: string \"x\\\"y\", expected i64 at line 2 column 12",
                          "invalid type: sequence, expected i64 at line 2 column 20",
                      }));
  // A missing member has no place of its own, so the error points at the object's closing brace,
  // here column 23.
  EXPECT_EQ(document->root().error_at_end("missing field `d`").message(), "missing field `d` at line 2 column 23");
}

}  // namespace
}  // namespace xstd::json
