#include <gtest/gtest.h>

#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "geometry/bounds_json.h"
#include "geometry/pixels_json.h"
#include "geometry/point_json.h"
#include "geometry/size_json.h"
#include "print.h"

namespace geometry {
namespace {

using nlohmann::ordered_json;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(Json, BoundsExactText) {
  const Bounds<Pixels> bounds{{px(10), px(20)}, {px(300), px(400)}};
  EXPECT_EQ(ordered_json(bounds).dump(), R"({"origin":{"x":10.0,"y":20.0},"size":{"width":300.0,"height":400.0}})");
}

TEST(Json, PixelsAreTheirShortestDecimalAndNonFiniteIsNull) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {0.7f, "0.7"},       {-1.5f, "-1.5"},  {0.1f, "0.1"}, {16777216.0f, "16777216.0"}, {-0.0f, "-0.0"},
      {nan, "null"},       {inf, "null"},    {-inf, "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ordered_json(px(c.value)).dump(), c.text) << c.value;
  }
  EXPECT_EQ(ordered_json(Size<Pixels>{px(nan), px(2)}).dump(), R"({"width":null,"height":2.0})");
}

TEST(Json, ShapesReadBack) {
  const Bounds<Pixels> bounds{{px(-1.25f), px(0.7f)}, {px(1e-3f), px(3e38f)}};
  EXPECT_EQ(nlohmann::json::parse(ordered_json(bounds).dump()).get<Bounds<Pixels>>(), bounds);
  // Any JSON number; other keys ignored; order irrelevant.
  EXPECT_EQ(nlohmann::json::parse(R"({"y": 2, "extra": "x", "x": 1})").get<Point<Pixels>>(), (Point{px(1), px(2)}));
  EXPECT_EQ(nlohmann::json::parse(R"({"height": 0.1, "width": 1e2})").get<Size<Pixels>>(), (Size{px(100), px(0.1f)}));
  // A double is narrowed to the nearest float.
  EXPECT_EQ(nlohmann::json::parse(R"({"x": 0.1, "y": 16777217})").get<Point<Pixels>>(),
            (Point{px(0.1f), px(16777216.0f)}));
}

TEST(Json, ReadingFailsWithTheReadersError) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"origin":{"x":1},"size":{"width":1,"height":2}})", "key 'y' not found"},
      {R"({"origin":{"x":1,"y":2}})", "key 'size' not found"},
      {R"({"origin":{"x":"1","y":2},"size":{"width":1,"height":2}})", "type must be number, but is string"},
      {R"({"origin":{"x":true,"y":2},"size":{"width":1,"height":2}})", "type must be number, but is boolean"},
      {R"({"origin":{"x":null,"y":2},"size":{"width":1,"height":2}})", "type must be number, but is null"},
      {R"([1, 2])", "cannot use at() with array"},
  };
  for (const auto& c : cases) {
    try {
      (void)nlohmann::json::parse(c.text).get<Bounds<Pixels>>();
      ADD_FAILURE() << "read " << c.text;
    } catch (const nlohmann::json::exception& error) {
      EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
    }
  }
}

TEST(Json, TaggedRecordsPutTheirTagBeforeTheBounds) {
  ordered_json placement = {{"kind", "Windowed"}};
  write_bounds(placement, Bounds<Pixels>{{px(1), px(2)}, {px(3), px(4)}});
  EXPECT_EQ(placement.dump(),
            R"({"kind":"Windowed","origin":{"x":1.0,"y":2.0},"size":{"width":3.0,"height":4.0}})");
  EXPECT_EQ(placement.get<Bounds<Pixels>>(), (Bounds<Pixels>{{px(1), px(2)}, {px(3), px(4)}}));
}

TEST(Json, RefinementsReadOptionalKeys) {
  EXPECT_EQ(nlohmann::json::parse(R"({"x": 3})").get<PointRefinement<Pixels>>(),
            (PointRefinement<Pixels>{.x = px(3)}));
  EXPECT_EQ(nlohmann::json::parse(R"({"width": null, "height": 4})").get<SizeRefinement<Pixels>>(),
            (SizeRefinement<Pixels>{.height = px(4)}));
  EXPECT_EQ(nlohmann::json::parse(R"({})").get<SizeRefinement<Pixels>>(), SizeRefinement<Pixels>{});
  EXPECT_THROW((void)nlohmann::json::parse(R"({"x": "3"})").get<PointRefinement<Pixels>>(), nlohmann::json::type_error);
  EXPECT_THROW((void)nlohmann::json::parse(R"(3)").get<PointRefinement<Pixels>>(), nlohmann::json::type_error);
}

}  // namespace
}  // namespace geometry
