/*
 * Checks that a dynamic JSON value survives parsing and printing unchanged, and that it can serve
 * as a required member of a typed record. The tests compare printed text exactly, so member order
 * and number spelling count as much as content. The json_schema overload below ties the record's
 * fields to their JSON names.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "xstd/json/schema.h"
#include "xstd/json/value.h"

namespace xstd::json {
namespace {

struct JsonSchemaFormat {
  Value schema;
  std::string name;
  std::optional<bool> strict;
};

constexpr auto json_schema(std::type_identity<JsonSchemaFormat>) {
  return record(member("schema", &JsonSchemaFormat::schema), member("name", &JsonSchemaFormat::name),
                member("strict", &JsonSchemaFormat::strict));
}

TEST(JsonValue, GoesOutExactlyAsItCameIn) {
  // The text holds what a sorted map or a plain double would alter: zeta comes before alpha, 1.0
  // has to keep its fraction, and 18446744073709551615 is 2^64 - 1, beyond a double's precision.
  const std::string text =
      R"({"zeta":1,"alpha":{"b":[true,null,-3,2.5,1.0,1e21,"x"],"a":{}},"mid":18446744073709551615})";
  auto value = from_str<Value>(text);
  ASSERT_TRUE(value) << value.error().message();
  EXPECT_EQ(json::to_string(*value), text);
}

TEST(JsonValue, ARepeatedKeyKeepsItsFirstPlaceAndLastValue) {
  auto value = from_str<Value>(R"({"z":1,"a":2,"z":3})");
  ASSERT_TRUE(value);
  EXPECT_EQ(json::to_string(*value), R"({"z":3,"a":2})");
}

TEST(JsonValue, IsARequiredMemberThatMayHoldNull) {
  // An explicit null is a value for schema; only leaving the key out is an error, as checked
  // below.
  auto null_schema = from_str<JsonSchemaFormat>(R"({"name":"n","schema":null})");
  ASSERT_TRUE(null_schema);
  EXPECT_TRUE(null_schema->schema.is_null());

  auto object_schema = from_str<JsonSchemaFormat>(R"({"schema":{"type":"object","properties":{}},"name":"n"})");
  ASSERT_TRUE(object_schema);
  // The empty strict is left out, not written as null.
  EXPECT_EQ(json::to_string(*object_schema), R"({"schema":{"type":"object","properties":{}},"name":"n"})");

  EXPECT_THAT(from_str<JsonSchemaFormat>(R"({"name":"n"})").error().message(),
              ::testing::StartsWith("missing field `schema`"));
  // A Value takes the number 1 without complaint, so the error comes from strict.
  EXPECT_THAT(from_str<JsonSchemaFormat>(R"({"name":"n","schema":1,"strict":"yes"})").error().message(),
              ::testing::StartsWith("invalid type: string \"yes\", expected a boolean"));
}

TEST(JsonValue, BuiltValuesKeepTheirInsertionOrder) {
  Value value = Value::object();
  value["type"] = "function";
  value["arguments"] = Value::parse(R"({"b":1,"a":0.1})");
  value["flag"] = false;
  EXPECT_EQ(json::to_string(value), R"({"type":"function","arguments":{"b":1,"a":0.1},"flag":false})");
}

}  // namespace
}  // namespace xstd::json
