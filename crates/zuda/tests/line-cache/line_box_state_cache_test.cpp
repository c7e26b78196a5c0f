#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "line/text_layout_support.h"
#include "zuda/line/line_box_state_cache.h"
#include "zuda/line/line_cache_key.h"

namespace zuda::line {
namespace {

using geometry::px;
using line::SpanElementLayout;
using style::OverflowWrap;
using ::testing::ElementsAreArray;
using testing::font_range;
using testing::TextLayoutTest;

class LineBoxStateCacheTest : public ::testing::Test, protected TextLayoutTest {
 protected:
  std::size_t calls() const { return text_system->compute_line_calls(); }
};

TEST_F(LineBoxStateCacheTest, ALineIsShapedOncePerFrameAndCarriedIntoTheNext) {
  auto first = lay_out("hello", px(100));
  EXPECT_EQ(lay_out("hello", px(100)), first);
  EXPECT_EQ(calls(), 1u);
  EXPECT_EQ(cache.line_layout_index(), 1u);

  // Next frame: from the previous one, without the platform, listed once.
  cache.finish_frame();
  EXPECT_EQ(cache.line_layout_index(), 0u);
  EXPECT_EQ(lay_out("hello", px(100)), first);
  EXPECT_EQ(lay_out("hello", px(100)), first);
  EXPECT_EQ(calls(), 1u);
  EXPECT_EQ(cache.line_layout_index(), 1u);

  // A frame without it drops it, once nothing else holds it.
  const std::weak_ptr<const LineBoxState> held = std::exchange(first, nullptr);
  cache.finish_frame();
  cache.finish_frame();
  EXPECT_TRUE(held.expired());
  lay_out("hello", px(100));
  EXPECT_EQ(calls(), 2u);
}

TEST_F(LineBoxStateCacheTest, EveryKeyFieldCounts) {
  const SpanElementLayout span{{{px(0), px(0)}, {px(5), px(5)}}, 1};
  const SpanElementLayout moved_span{{{px(0), px(0)}, {px(5), px(5)}}, 2};
  const FontRange runs[] = {font_range(5)};
  FontRange bigger_runs[] = {font_range(5)};
  bigger_runs[0].font_size = px(20.5f);
  const LineCacheKey base{"hello", runs, std::span(&span, 1), px(100), 3, OverflowWrap::WrapNormal};
  const auto lay_out_key = [&](const LineCacheKey& key) {
    cache.line_box_state(key.text, key.font_runs, key.span_element_layouts, key.wrap_width, key.line_clamp,
                         key.overflow_wrap);
  };

  // The key the cache keeps reads as the caller's.
  const OwnedLineCacheKey owned(xstd::SharedString("hello"), base);
  EXPECT_EQ(owned.as_line_cache_key(), base);
  EXPECT_EQ(owned.as_line_cache_key().hash(), base.hash());
  EXPECT_EQ(owned.hash(), base.hash()) << "the hash it keeps";

  lay_out_key(base);
  // Each field makes an entry of its own; only those shaping reads shape
  // the line again, the others wrap the line already shaped.
  const struct {
    const char* name;
    std::function<void(LineCacheKey&)> change;
    bool shapes;
  } changes[] = {
      {"text", [](LineCacheKey& key) { key.text = "hellO"; }, true},
      {"font size", [&](LineCacheKey& key) { key.font_runs = bigger_runs; }, true},
      {"span layout", [&](LineCacheKey& key) { key.span_element_layouts = std::span(&moved_span, 1); }, true},
      {"no span layouts", [](LineCacheKey& key) { key.span_element_layouts.reset(); }, true},
      {"wrap width", [](LineCacheKey& key) { key.wrap_width = px(101); }, false},
      {"no wrap width", [](LineCacheKey& key) { key.wrap_width.reset(); }, false},
      {"clamp", [](LineCacheKey& key) { key.line_clamp = 2; }, false},
      {"overflow wrap", [](LineCacheKey& key) { key.overflow_wrap = OverflowWrap::WrapAnywhere; }, false},
      {"no overflow wrap", [](LineCacheKey& key) { key.overflow_wrap.reset(); }, false},
  };
  std::size_t shaped = 1;
  for (const auto& change : changes) {
    LineCacheKey key = base;
    change.change(key);
    EXPECT_NE(key.hash(), base.hash()) << change.name;
    const std::size_t entries = cache.line_layout_index();
    lay_out_key(key);
    EXPECT_EQ(cache.line_layout_index(), entries + 1) << change.name << ": an entry of its own";
    shaped += change.shapes ? 1 : 0;
    EXPECT_EQ(calls(), shaped) << change.name;
  }
  const std::size_t entries = cache.line_layout_index();
  lay_out_key(base);
  EXPECT_EQ(cache.line_layout_index(), entries) << "found again";
  EXPECT_EQ(calls(), shaped);
}

// The states of one line at every width, clamp and wrap mode share the
// line shaped first while a state holds it, and each reads as a layout from
// nothing would.
TEST_F(LineBoxStateCacheTest, ANewWidthWrapsTheShapedLineOfAStateStillHeld) {
  const std::string text = "one two three four five six seven";
  const SpanElementLayout spans[] = {{{{px(0), px(0)}, {px(15), px(30)}}, 8}};
  const auto wide = lay_out(text, px(200), std::nullopt, std::nullopt, spans);
  cache.finish_frame();

  const struct {
    const char* name;
    std::optional<geometry::Pixels> wrap_width;
    std::optional<std::size_t> line_clamp;
    std::optional<OverflowWrap> overflow_wrap;
  } layouts[] = {
      {"narrower", px(70), std::nullopt, std::nullopt},
      {"wider", px(260), std::nullopt, std::nullopt},
      {"clamped", px(70), 2, std::nullopt},
      {"anywhere", px(65), std::nullopt, OverflowWrap::WrapAnywhere},
      {"unwrapped", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : layouts) {
    SCOPED_TRACE(c.name);
    const auto state = lay_out(text, c.wrap_width, c.line_clamp, c.overflow_wrap, spans);
    EXPECT_EQ(calls(), 1u) << "shapes nothing";
    EXPECT_EQ(state->line, wide->line);

    TextLayoutTest from_nothing;
    const auto expected = from_nothing.lay_out(text, c.wrap_width, c.line_clamp, c.overflow_wrap, spans);
    EXPECT_EQ(testing::segment_texts(*state), testing::segment_texts(*expected));
    EXPECT_THAT(state->segments, ElementsAreArray(expected->segments));
    ASSERT_EQ(state->span_element_layouts.has_value(), expected->span_element_layouts.has_value());
    if (expected->span_element_layouts) {
      EXPECT_THAT(*state->span_element_layouts, ElementsAreArray(*expected->span_element_layouts));
    }
    EXPECT_EQ(state->width, expected->width);
    EXPECT_EQ(state->height, expected->height);
  }

  // Held outside the cache, the wide state keeps its line for a later width.
  cache.finish_frame();
  cache.finish_frame();
  EXPECT_EQ(lay_out(text, px(90), std::nullopt, std::nullopt, spans)->line, wide->line);
  EXPECT_EQ(calls(), 1u);
}

TEST_F(LineBoxStateCacheTest, ALineNoStateHoldsIsShapedAgainAtANewWidth) {
  std::weak_ptr<const Line> line = lay_out("one two three", px(100))->line;
  cache.finish_frame();
  EXPECT_FALSE(line.expired()) << "the previous frame holds it";
  cache.finish_frame();
  EXPECT_TRUE(line.expired()) << "nothing else does";
  lay_out("one two three", px(60));
  EXPECT_EQ(calls(), 2u);
}

TEST_F(LineBoxStateCacheTest, TruncateForgetsOnlyLaterKeys) {
  lay_out("one");
  lay_out("two");
  cache.truncate_layouts(5);
  EXPECT_EQ(cache.line_layout_index(), 2u);
  cache.truncate_layouts(2);
  EXPECT_EQ(cache.line_layout_index(), 2u);
  cache.truncate_layouts(1);
  EXPECT_EQ(cache.line_layout_index(), 1u);
  // The line itself stays until the frame ends.
  lay_out("two");
  EXPECT_EQ(calls(), 2u);
}

TEST_F(LineBoxStateCacheTest, ReuseCarriesARangeOfThePreviousFrame) {
  std::weak_ptr<const LineBoxState> one = lay_out("one");
  lay_out("two");
  const auto three = lay_out("three");
  cache.finish_frame();

  // "two" asked for before the reuse moved into this frame already; its key
  // is listed again all the same.
  lay_out("two");
  cache.reuse_layouts({1, 3});
  EXPECT_EQ(cache.line_layout_index(), 3u);
  EXPECT_EQ(lay_out("three"), three);
  EXPECT_EQ(calls(), 3u);

  // Not reused, "one" is gone after this frame.
  cache.finish_frame();
  cache.reuse_layouts({1, 3});
  EXPECT_EQ(lay_out("three"), three);
  EXPECT_TRUE(one.expired());
  lay_out("one");
  EXPECT_EQ(calls(), 4u);
}

TEST_F(LineBoxStateCacheTest, ReuseOutsideThePreviousFrameStops) {
  lay_out("one");
  cache.finish_frame();
  EXPECT_DEATH(cache.reuse_layouts({0, 2}), "line layouts 0..2 to reuse lie outside the previous frame's 1");
}

TEST_F(LineBoxStateCacheTest, ThreadsShareTheCacheWhileFramesEnd) {
  // Four threads lay out the same twenty lines while one of them ends a
  // frame now and then; every answer is the line asked for.
  std::vector<std::string> texts;
  for (int i = 0; i < 20; ++i) texts.push_back("line " + std::to_string(i));
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        for (const std::string& text : texts) {
          if (lay_out(text, px(30))->line->text != text) ++wrong;
        }
        if (t == 0) cache.finish_frame();
        if (t == 1 && cache.line_layout_index() > 5) cache.truncate_layouts(5);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace zuda::line
