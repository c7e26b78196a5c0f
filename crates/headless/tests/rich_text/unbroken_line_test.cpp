// A message that is one unbroken line of megabytes, under the test skin in a
// window of 800 × 600 that scrolls it, with the real text system and fonts:
// its first frame lays out only the rows it shows; scrolled to its end it is
// laid out once, keeping the glyphs of the rows near the view only, its end
// shown where its offsets say it is; then drawn again, scrolled back and
// forth without being copied again. A line with no break at all is laid out only as far
// along its one row as the window shows it.
//
// Each case runs in a process of its own, which reads its peak resident
// memory (xlog/testing/resident_peak.h).

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "headless/rich_text/markdown.h"
#include "headless/rich_text/rich_text.h"
#include "headless/rich_text/rich_text_blocks.h"
#include "headless/testing/rich_text_skin.h"
#include "xlog/fatal.h"
#include "xlog/testing/fresh_process.h"
#include "xlog/testing/resident_peak.h"
#include "zuda/components/div.h"
#include "zuda/element/span_layout_state.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda_text/testing/test_fonts.h"

namespace headless::rich_text {
namespace unbroken_line_test {
namespace {

using geometry::Pixels;
using geometry::px;
using testing::SkinRichText;

constexpr float kWindowHeight = 600;

class MessageWindow {
 public:
  explicit MessageWindow(const std::string& text) {
    const std::vector<RichTextMarkup> markups = rich_text_markups_from_markdown(text);
    scenario_.update([&](zuda::window::Window&, zuda::App& app) {
      *state_ = RichTextState::new_(xstd::SharedString(text),
                                    std::make_shared<const std::vector<RichTextMarkup>>(markups), app);
      *entity_ = testing::skin_rich_text_entity(**state_, app);
    });
    scenario_.redraw();
    settle();
  }

  void settle() {
    for (int i = 0; i < 3; ++i) scenario_.frame();
  }
  void redraw() {
    scenario_.update([&](zuda::window::Window&, zuda::App& app) {
      (*entity_)->update(app, [](SkinRichText&, zuda::Context<SkinRichText>& cx) { cx.notify(); });
    });
    settle();
  }
  void scroll(float pixels) {
    scenario_.scroll(400, 300, zuda::mouse::ScrollDelta(geometry::Point<Pixels>{px(0), px(-pixels)}));
    settle();
  }

  // The layout of the message's one span.
  zuda::element::SpanLayout span_layout() {
    const auto& blocks = (**state_)->borrow_mut()->blocks->blocks();
    EXPECT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks.front().span_layouts.size(), 1u);
    return blocks.front().span_layouts.front();
  }

  // How many glyphs the last frame drew.
  std::size_t glyphs_shown() {
    return scenario_.update([](zuda::window::Window& window, zuda::App&) {
      return window.rendered_frame().scene.monochrome_sprites().size();
    });
  }

 private:
  std::shared_ptr<zuda::testing::TestPlatform> platform_ = [] {
    auto platform = std::make_shared<zuda::testing::TestPlatform>();
    zuda_text::testing::use_linux_text_system(*platform);
    return platform;
  }();
  std::shared_ptr<std::optional<zuda::Entity<SkinRichText>>> entity_ =
      std::make_shared<std::optional<zuda::Entity<SkinRichText>>>();
  std::shared_ptr<std::optional<zuda::util::SharedCell<RichTextState>>> state_ =
      std::make_shared<std::optional<zuda::util::SharedCell<RichTextState>>>();
  zuda::testing::PointerScenario scenario_{platform_, [entity = entity_](zuda::window::Window&, zuda::App&) {
                                             zuda::components::Div root = zuda::components::div();
                                             root.interactivity().element_id = zuda::element::ElementId("message");
                                             root.style().size.width = geometry::Length(px(800));
                                             root.style().size.height = geometry::Length(px(kWindowHeight));
                                             root.style().overflow.y = xlayout::Overflow::Scroll;
                                             if (*entity) root.child_(**entity);
                                             return root;
                                           }};
};

// What a span's lines were shaped into: the states of its hard lines.
std::vector<const void*> shaped_states(const zuda::element::SpanLayout& layout) {
  std::vector<const void*> states;
  for (const auto& line_box : layout.state()->borrow()->line_boxes) states.push_back(line_box.state.get());
  return states;
}

TEST(UnbrokenLineDeathTest, IsLaidOutAsFarAsItIsShownInAFewTimesItsTextAndItsEndShowsWhereItsOffsetsSay) {
#if defined(__SANITIZE_ADDRESS__)
  // What keeps the peak low is letting go of the glyphs of the rows passed
  // on the way to the end, which AddressSanitizer's quarantine (256 MiB by
  // default, past kQuarantineAllowance) holds resident rather than reuses:
  // there the peak measures the quarantine. With it at 200 MiB
  // (ASAN_OPTIONS=quarantine_size_mb=200) the test passes.
  GTEST_SKIP() << "the peak bound measures AddressSanitizer's quarantine";
#endif
  EXPECT_IN_FRESH_PROCESS({
    // A pasted blob of base64 on one line: no space in it, it wraps where
    // a "/" or a "+" allows.
    std::string text;
    while (text.size() < 8 * 1024 * 1024) text += "Zm9vYmFy/YmF6cXV4+";
    const xlog::testing::ResidentPeak whole;
    MessageWindow window(text);
    // Its first frame lays out the rows it shows: what it takes is mostly
    // the text's copies.
    EXPECT_LT(whole.growth(), 8 * text.size() + xlog::testing::kQuarantineAllowance);
    ASSERT_GT(window.glyphs_shown(), 100u) << "the top of the line is drawn";

    const zuda::element::SpanLayout layout = window.span_layout();
    const std::vector<const void*> shaped = shaped_states(layout);
    ASSERT_EQ(shaped.size(), 1u);

    // Scrolled to its end, it is laid out down to there, once, keeping the
    // glyphs of the rows near the view only: little more than its first
    // frame takes.
    window.redraw();
    window.scroll(1e9f);
    EXPECT_GT(window.glyphs_shown(), 100u) << "the end of the line is drawn";
    // The last byte's caret stands in the window, on the last of its lines.
    const auto bounds = layout.bounds();
    ASSERT_TRUE(bounds.has_value());
    const auto last = layout.position_height_from_utf8_ix(text.size() - 1);
    EXPECT_GE(last.position.y.value, 0.0f);
    EXPECT_LE(last.position.y.value + last.height.value, kWindowHeight);
    EXPECT_NEAR((last.position.y + last.height).value, (bounds->origin.y + bounds->size.height).value, 1.0f);
    // And a point on it maps back there.
    const std::optional<std::size_t> under =
        layout.utf8_ix_from_position({last.position.x + px(1), last.position.y + last.height * 0.5f});
    ASSERT_TRUE(under.has_value());
    EXPECT_EQ(*under, text.size() - 1);
    EXPECT_LT(whole.growth(), 20 * text.size() + xlog::testing::kQuarantineAllowance);

    // Later frames keep the line the span shaped, laying out again only the
    // rows they come back to, and allocate less than a copy of the text
    // would (what they do take, some 10 MB, is the scene's and the glyph
    // atlas's, whatever the line's length).
    const xlog::testing::ResidentPeak later_frames;
    window.scroll(-1e9f);
    window.redraw();
    window.scroll(1e9f);
    EXPECT_EQ(shaped_states(layout), shaped);
    EXPECT_LT(later_frames.growth(), (std::size_t{16} << 20) + xlog::testing::kQuarantineAllowance);
  });
}

TEST(UnbrokenLineDeathTest, WithNoBreakItIsLaidOutAsFarAlongAsItShows) {
  EXPECT_IN_FRESH_PROCESS({
    // Letters with no break opportunity: one row as wide as the line is
    // long, clipped by the window, and its last letter on a row of its own.
    const std::string text(8 * 1024 * 1024, 'a');
    const xlog::testing::ResidentPeak whole;
    MessageWindow window(text);
    // Laid out as far along as the window shows the row: what it takes is
    // mostly the text's copies.
    EXPECT_LT(whole.growth(), 8 * text.size() + xlog::testing::kQuarantineAllowance);
    EXPECT_GT(window.glyphs_shown(), 50u) << "the row is drawn across the window";

    const zuda::element::SpanLayout layout = window.span_layout();
    const auto bounds = layout.bounds();
    ASSERT_TRUE(bounds.has_value());
    EXPECT_EQ(bounds->size.width, px(800));
    const auto first = layout.position_height_from_utf8_ix(0);
    const auto last = layout.position_height_from_utf8_ix(text.size() - 1);
    EXPECT_EQ(last.position.x, bounds->origin.x);
    EXPECT_EQ(last.position.y, first.position.y + first.height);
    EXPECT_NEAR((last.position.y + last.height).value, (bounds->origin.y + bounds->size.height).value, 1.0f);
    // Points on either row map to their bytes.
    const std::optional<std::size_t> on_last =
        layout.utf8_ix_from_position({last.position.x + px(1), last.position.y + last.height * 0.5f});
    EXPECT_EQ(on_last, text.size() - 1);
    const std::optional<std::size_t> on_first =
        layout.utf8_ix_from_position({first.position.x + px(1), first.position.y + first.height * 0.5f});
    EXPECT_EQ(on_first, 0u);

    // Later frames lay nothing out again.
    const std::vector<const void*> shaped = shaped_states(layout);
    const xlog::testing::ResidentPeak later_frames;
    window.redraw();
    window.scroll(1e9f);
    EXPECT_EQ(shaped_states(layout), shaped);
    EXPECT_LT(later_frames.growth(), (std::size_t{16} << 20) + xlog::testing::kQuarantineAllowance);
  });
}

// One message shown in two lanes of 400 px side by side (a message sent to
// two models), each lane scrolling on its own: both lanes' spans share the
// one laid out line.
class TwoLaneWindow {
 public:
  explicit TwoLaneWindow(const std::string& text) {
    const auto markups = std::make_shared<const std::vector<RichTextMarkup>>(rich_text_markups_from_markdown(text));
    scenario_.update([&](zuda::window::Window&, zuda::App& app) {
      for (Lane& lane : *lanes_) {
        lane.state = RichTextState::new_(xstd::SharedString(text), markups, app);
        lane.entity = testing::skin_rich_text_entity(*lane.state, app);
      }
    });
    scenario_.redraw();
    redraw();
  }

  // Both lanes render again, so that both settle the line in each frame.
  void redraw() {
    scenario_.update([&](zuda::window::Window&, zuda::App& app) {
      for (Lane& lane : *lanes_) {
        lane.entity->update(app, [](SkinRichText&, zuda::Context<SkinRichText>& cx) { cx.notify(); });
      }
    });
    for (int i = 0; i < 3; ++i) scenario_.frame();
  }
  void scroll(std::size_t lane, float pixels) {
    scenario_.scroll(200 + 400 * static_cast<float>(lane), 300,
                     zuda::mouse::ScrollDelta(geometry::Point<Pixels>{px(0), px(-pixels)}));
    redraw();
  }

  zuda::element::SpanLayout span_layout(std::size_t lane) {
    const auto& blocks = (*(*lanes_)[lane].state)->borrow_mut()->blocks->blocks();
    if (blocks.empty() || blocks.front().span_layouts.empty()) xlog::fatal("the lane shows no span");
    return blocks.front().span_layouts.front();
  }

  // Where the glyphs the last frame drew in a lane stand, from the lane's
  // left edge.
  std::vector<geometry::Point<geometry::ScaledPixels>> glyphs_drawn(std::size_t lane) {
    return scenario_.update([lane](zuda::window::Window& window, zuda::App&) {
      const geometry::ScaledPixels lane_width{400 * window.scale_factor()};
      std::vector<geometry::Point<geometry::ScaledPixels>> drawn;
      for (const auto& sprite : window.rendered_frame().scene.monochrome_sprites()) {
        const bool in_first = sprite.bounds.origin.x.value < lane_width.value;
        if (in_first != (lane == 0)) continue;
        drawn.push_back({in_first ? sprite.bounds.origin.x : sprite.bounds.origin.x - lane_width,
                         sprite.bounds.origin.y});
      }
      return drawn;
    });
  }

 private:
  struct Lane {
    std::optional<zuda::util::SharedCell<RichTextState>> state;
    std::optional<zuda::Entity<SkinRichText>> entity;
  };

  std::shared_ptr<zuda::testing::TestPlatform> platform_ = [] {
    auto platform = std::make_shared<zuda::testing::TestPlatform>();
    zuda_text::testing::use_linux_text_system(*platform);
    return platform;
  }();
  std::shared_ptr<std::array<Lane, 2>> lanes_ = std::make_shared<std::array<Lane, 2>>();
  zuda::testing::PointerScenario scenario_{platform_, [lanes = lanes_](zuda::window::Window&, zuda::App&) {
                                             zuda::components::Div root = zuda::components::div();
                                             root.style().display = xlayout::Display::Flex;
                                             for (std::size_t k = 0; k < lanes->size(); ++k) {
                                               zuda::components::Div lane = zuda::components::div();
                                               lane.interactivity().element_id =
                                                   k == 0 ? zuda::element::ElementId("first lane")
                                                          : zuda::element::ElementId("second lane");
                                               lane.style().size.width = geometry::Length(px(400));
                                               lane.style().size.height = geometry::Length(px(kWindowHeight));
                                               lane.style().overflow.y = xlayout::Overflow::Scroll;
                                               if ((*lanes)[k].entity) lane.child_(*(*lanes)[k].entity);
                                               root.child_(std::move(lane));
                                             }
                                             return root;
                                           }};
};

TEST(UnbrokenLine, ShownInTwoLanesAtOnceEachDrawsAndHitTestsAsAloneWhileTheOtherScrollsFar) {
  std::string text;
  while (text.size() < 1024 * 1024) text += "Zm9vYmFy/YmF6cXV4+";
  TwoLaneWindow window(text);
  ASSERT_EQ(window.span_layout(0).state()->borrow()->line_boxes[0].state,
            window.span_layout(1).state()->borrow()->line_boxes[0].state)
      << "the lanes share one line";
  // Points down the middle of the first lane, and the bytes under them.
  const auto bytes_under = [&](std::size_t lane) {
    std::vector<std::optional<std::size_t>> bytes;
    const zuda::element::SpanLayout layout = window.span_layout(lane);
    for (float y = 10; y < kWindowHeight; y += 50) {
      bytes.push_back(layout.utf8_ix_from_position({px(200 + 400 * static_cast<float>(lane)), px(y)}));
    }
    return bytes;
  };
  const auto first_at_top = window.glyphs_drawn(0);
  const auto first_bytes_at_top = bytes_under(0);
  ASSERT_GT(first_at_top.size(), 100u);

  // The second lane scrolled to the end, then half way back: the first
  // draws and answers as it did, its rows let go of by neither.
  window.scroll(1, 1e9f);
  EXPECT_EQ(window.glyphs_drawn(0), first_at_top) << "the second lane at the line's end";
  EXPECT_EQ(bytes_under(0), first_bytes_at_top) << "the second lane at the line's end";
  const auto second_at_end = window.glyphs_drawn(1);
  ASSERT_GT(second_at_end.size(), 100u);
  window.scroll(1, -200'000);
  EXPECT_EQ(window.glyphs_drawn(0), first_at_top) << "the second lane in the middle";
  EXPECT_EQ(bytes_under(0), first_bytes_at_top) << "the second lane in the middle";

  // The first scrolled to the end draws there what the second drew; the
  // second's rows in the middle stay drawn.
  const auto second_in_middle = window.glyphs_drawn(1);
  const auto second_bytes_in_middle = bytes_under(1);
  window.scroll(0, 1e9f);
  EXPECT_EQ(window.glyphs_drawn(0), second_at_end) << "the first lane at the line's end";
  EXPECT_EQ(window.glyphs_drawn(1), second_in_middle) << "the first lane at the line's end";
  EXPECT_EQ(bytes_under(1), second_bytes_in_middle) << "the first lane at the line's end";
  // Back at the top, its rows let go come back as they were.
  window.scroll(0, -1e9f);
  EXPECT_EQ(window.glyphs_drawn(0), first_at_top) << "the first lane back at the top";
  EXPECT_EQ(bytes_under(0), first_bytes_at_top) << "the first lane back at the top";
}

}  // namespace
}  // namespace unbroken_line_test
}  // namespace headless::rich_text
