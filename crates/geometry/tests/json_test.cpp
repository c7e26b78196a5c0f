/*
 * Pins the JSON form of points, sizes, bounds and their refinements: the exact text written, the
 * values read back and the start of the message when reading fails. Most tests go through
 * to_string and from_str directly, while failing input goes through a helper that turns the
 * outcome into text. A small variant type declared midway checks that a record reusing the schema
 * of its base can also carry a tag.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <variant>

#include "geometry/bounds_json.h"
#include "geometry/pixels_json.h"
#include "geometry/point_json.h"
#include "geometry/size_json.h"
#include "print.h"

namespace geometry {
namespace {

using xstd::json::from_str;
using xstd::json::to_string;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Reduces a read to comparable text: the error message on failure, the word "read" on success.
// Input that is wrongly accepted then shows up as an ordinary mismatch, and no error is asked of a
// result that holds a value.
template <typename T>
std::string read_error(std::string_view text) {
  auto value = from_str<T>(text);
  return value ? "read" : value.error().message();
}

TEST(Json, BoundsExactText) {
  const Bounds<Pixels> bounds{{px(10), px(20)}, {px(300), px(400)}};
  EXPECT_EQ(to_string(bounds), R"({"origin":{"x":10.0,"y":20.0},"size":{"width":300.0,"height":400.0}})");
}

TEST(Json, PixelsAreTheirShortestDecimalAndNonFiniteIsNull) {
  struct Case {
    float value;
    const char* text;
  };
  // Whole numbers keep a trailing ".0" and negative zero keeps its sign, so both survive in the
  // text.
  const Case cases[] = {
      {0.7f, "0.7"},       {-1.5f, "-1.5"},  {0.1f, "0.1"}, {16777216.0f, "16777216.0"}, {-0.0f, "-0.0"},
      {nan, "null"},       {inf, "null"},    {-inf, "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_string(px(c.value)), c.text) << c.value;
  }
  // A non-finite side keeps its key and only its value turns into null. Reading null into a plain
  // Pixels is an error, so such a size does not round-trip.
  EXPECT_EQ(to_string(Size<Pixels>{px(nan), px(2)}), R"({"width":null,"height":2.0})");
}

TEST(Json, ShapesReadBack) {
  // Exact equality can be demanded after the round trip because the shortest decimal of a float
  // reads back as the same float, also for 3e38, close to the top of the range.
  const Bounds<Pixels> bounds{{px(-1.25f), px(0.7f)}, {px(1e-3f), px(3e38f)}};
  EXPECT_EQ(from_str<Bounds<Pixels>>(to_string(bounds)), bounds);
  // Any JSON number; other keys ignored; order irrelevant.
  EXPECT_EQ(from_str<Point<Pixels>>(R"({"y": 2, "extra": "x", "x": 1})"), (Point{px(1), px(2)}));
  EXPECT_EQ(from_str<Size<Pixels>>(R"({"height": 0.1, "width": 1e2})"), (Size{px(100), px(0.1f)}));
  // A double is narrowed to the nearest float.
  EXPECT_EQ(from_str<Point<Pixels>>(R"({"x": 0.1, "y": 16777217})"), (Point{px(0.1f), px(16777216.0f)}));
}

TEST(Json, ReadingFailsWithTheReadersError) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"origin":{"x":1},"size":{"width":1,"height":2}})", "missing field `y`"},
      {R"({"origin":{"x":1,"y":2}})", "missing field `size`"},
      {R"({"origin":{"x":"1","y":2},"size":{"width":1,"height":2}})", "invalid type: string \"1\", expected f32"},
      {R"({"origin":{"x":true,"y":2},"size":{"width":1,"height":2}})", "invalid type: boolean `true`, expected f32"},
      {R"({"origin":{"x":null,"y":2},"size":{"width":1,"height":2}})", "invalid type: null, expected f32"},
      {R"({"origin":{"x":1,"x":1,"y":2},"size":{"width":1,"height":2}})", "duplicate field `x`"},
      {R"({"origin":{"x":1,"y":2},"size":{"width":1,"height":2}} {})", "trailing characters"},
      {R"("bounds")", "invalid type: string \"bounds\", expected struct Bounds"},
  };
  for (const auto& c : cases) {
    // rfind with position 0 can match only at the start, so this is a prefix test: whatever the
    // message says after the expected text is not compared.
    EXPECT_EQ(read_error<Bounds<Pixels>>(c.text).rfind(c.error, 0), 0u) << read_error<Bounds<Pixels>>(c.text);
  }
}

struct Windowed : Bounds<Pixels> {};

// Forwards to the schema of the base, so a Windowed has the same origin and size keys as plain
// bounds.
constexpr auto json_schema(std::type_identity<Windowed>) {
  return json_schema(std::type_identity<Bounds<Pixels>>());
}

// The inherited constructors let a Windowed convert directly to a Placement, which the test below
// relies on.
struct Placement : std::variant<Windowed> {
  using variant::variant;
};

constexpr auto json_schema(std::type_identity<Placement>) {
  return xstd::json::tagged("kind", xstd::json::tag<Windowed>("Windowed"));
}

TEST(Json, TaggedRecordsPutTheirTagBeforeTheBounds) {
  // The outer braces make the Windowed, the next pair its Bounds base, and the inner two the
  // origin and the size.
  const Placement placement = Windowed{{{px(1), px(2)}, {px(3), px(4)}}};
  const std::string text = to_string(placement);
  EXPECT_EQ(text, R"({"kind":"Windowed","origin":{"x":1.0,"y":2.0},"size":{"width":3.0,"height":4.0}})");
  auto read = from_str<Placement>(text);
  ASSERT_TRUE(read);
  EXPECT_EQ(static_cast<const Bounds<Pixels>&>(std::get<Windowed>(*read)),
            (Bounds<Pixels>{{px(1), px(2)}, {px(3), px(4)}}));
}

TEST(Json, RefinementsReadOptionalKeys) {
  // In a refinement an absent key and an explicit null both leave the field unset, but a value of
  // the wrong type still fails.
  EXPECT_EQ(from_str<PointRefinement<Pixels>>(R"({"x": 3})"), (PointRefinement<Pixels>{.x = px(3)}));
  EXPECT_EQ(from_str<SizeRefinement<Pixels>>(R"({"width": null, "height": 4})"),
            (SizeRefinement<Pixels>{.height = px(4)}));
  EXPECT_EQ(from_str<SizeRefinement<Pixels>>(R"({})"), SizeRefinement<Pixels>{});
  EXPECT_EQ(read_error<PointRefinement<Pixels>>(R"({"x": "3"})").rfind("invalid type: string \"3\", expected f32", 0),
            0u);
  EXPECT_EQ(read_error<PointRefinement<Pixels>>(R"(3)").rfind("invalid type: integer `3`, expected struct PointRefinement", 0),
            0u);
}

}  // namespace
}  // namespace geometry
