// A long document under the test skin in a window that scrolls it, with the
// fake text system (whose line layouts the tests count): its blocks are
// kept from frame to frame, those out of view stand in as spacers, and what
// the window shows is what a frame that lays the whole document out shows.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include <fmt/core.h>
#include "headless/rich_text/markdown.h"
#include "headless/rich_text/rich_text.h"
#include "headless/rich_text/rich_text_blocks.h"
#include "headless/testing/rich_text.h"
#include "headless/testing/rich_text_skin.h"
#include "zuda/clipboard/clipboard_item.h"
#include "zuda/element/any_view.h"
#include "zuda/element/any_view_element.h"
#include "zuda/element/into_element.h"
#include "zuda/element/span_layout_state.h"
#include "zuda/components/div.h"
#include "zuda/testing/fake_text_system.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"

namespace headless::rich_text {
namespace kept_blocks_test {
namespace {

using geometry::px;
using testing::SkinRichText;

constexpr float kWindowHeight = 600;

// A document of about `bytes` of the chat corpus with the rich text
// fixtures between its blocks (lists, tables, code, embedded HTML).
std::string long_document(std::size_t bytes) { return headless::testing::rich_text_corpus(5, bytes); }

// What a frame shows, without what differs between two windows for the
// same pixels: draw orders and places in the atlas.
struct Shown {
  // Left, top, right, bottom (and a glyph's colour's lightness).
  std::vector<std::tuple<float, float, float, float, float>> glyphs;
  std::vector<std::tuple<float, float, float, float>> quads;
  std::vector<std::tuple<float, float, float>> underlines;

  friend bool operator==(const Shown&, const Shown&) = default;
  friend void PrintTo(const Shown& shown, std::ostream* out) {
    *out << shown.glyphs.size() << " glyphs";
    if (!shown.glyphs.empty()) {
      const auto& [x, y, w, h, l] = shown.glyphs.front();
      *out << fmt::format(" from ({}, {})", x, y);
      const auto& [x2, y2, w2, h2, l2] = shown.glyphs.back();
      *out << fmt::format(" to ({}, {})", x2, y2);
    }
    *out << ", " << shown.quads.size() << " quads, " << shown.underlines.size() << " underlines";
    for (const auto& [x, y, w, h] : shown.quads) *out << fmt::format(" q({}, {}, {}, {})", x, y, w, h);
    for (const auto& [x, y, w] : shown.underlines) *out << fmt::format(" u({}, {}, {})", x, y, w);
  }
};

// A view showing what `content` gives, drawn as a cached view.
struct ClosureView {
  static constexpr std::string_view type_name = "headless::rich_text::kept_blocks_test::ClosureView";
  std::function<zuda::element::AnyElement(zuda::App&)> content;

  zuda::element::AnyElement render(zuda::window::Window&, zuda::Context<ClosureView>& cx) { return content(cx.app()); }
};

// Where the rich text stands: in the window's root, which scrolls it; or
// in a cached view (a thread's lane) that scrolls it, after another cached
// view 40 px wide (a lane beside it, an input whose caret blinks).
enum class Held { InRoot, InLane };

constexpr float kBesideWidth = 40;

// A window whose root (or lane) scrolls one rich text 800 × 600; `forget`
// makes every frame that draws it lay the whole document out, as if nothing
// were kept.
class LongDocumentWindow {
 public:
  explicit LongDocumentWindow(std::string document, bool forget = false, Held held = Held::InRoot)
      : width_(std::make_shared<float>(800)),
        scenario_(platform_, [this, held, forget](zuda::window::Window&, zuda::App& app) {
          if (held == Held::InRoot) return reply(forget);
          if (!lane_) {
            lane_ = app.new_entity<ClosureView>([this, forget](zuda::Context<ClosureView>&) {
              return ClosureView{[this, forget](zuda::App&) { return zuda::element::into_any_element(reply(forget)); }};
            });
            beside_ = app.new_entity<ClosureView>([this](zuda::Context<ClosureView>&) {
              return ClosureView{[this](zuda::App&) {
                zuda::components::Div column = zuda::testing::sized_box(kBesideWidth, kWindowHeight);
                for (std::size_t ix = 0; ix < beside_boxes_; ++ix) column.child_(zuda::testing::sized_box(10, 10));
                return zuda::element::into_any_element(std::move(column));
              }};
            });
          }
          const auto sized = [](float width) {
            auto style = std::make_shared<zuda::style::StyleRefinement>();
            style->size.width = geometry::Length(px(width));
            style->size.height = geometry::Length(px(kWindowHeight));
            return style;
          };
          zuda::components::Div root = zuda::components::div();
          root.style().display = xlayout::Display::Flex;
          return std::move(root)
              .child(zuda::element::AnyView(*beside_).cached(sized(kBesideWidth)))
              .child(zuda::element::AnyView(*lane_).cached(sized(*width_)));
        }) {
    converter_.append(document);
    scenario_.update([&](zuda::window::Window&, zuda::App& app) {
      *state_ = RichTextState::new_(xstd::SharedString(document), converter_.markups(), app);
      *entity_ = testing::skin_rich_text_entity(**state_, app);
    });
    scenario_.redraw();
  }

  zuda::testing::PointerScenario& scenario() { return scenario_; }
  // The view beside the lane draws again with `boxes` boxes in it, as
  // another lane or a blinking caret does: alone, or with the root, which
  // replays the lane.
  void draw_beside(std::size_t boxes, bool with_root = false) {
    beside_boxes_ = boxes;
    scenario_.update([&](zuda::window::Window& window, zuda::App& app) {
      app.notify_entity(beside_->entity_id());
      if (with_root) app.notify_entity(window.root_view()->entity_id());
    });
    settle();
  }
  const zuda::testing::TestPlatform& platform() const { return *platform_; }
  RichTextState& state() { return *(**state_)->borrow_mut(); }
  std::size_t line_layouts() const { return fake_->compute_line_calls(); }
  std::size_t line_parts() const { return fake_->compute_line_part_calls(); }

  // Frames until the window has nothing more to draw.
  void settle() {
    for (int i = 0; i < 4; ++i) scenario_.frame();
  }
  void scroll(float pixels) {
    scenario_.scroll(400, 300, zuda::mouse::ScrollDelta(geometry::Point<geometry::Pixels>{px(0), px(-pixels)}));
    settle();
  }
  void redraw() {
    notify();
    settle();
  }
  void set_width(float width) {
    *width_ = width;
    redraw();
  }
  // Appends `piece` as the kit's rich text does a streamed one: through the
  // incremental converter, whose list the state lets go of first; the view
  // around it is notified, as a message is.
  void append(std::string_view piece) {
    scenario_.update([&](zuda::window::Window& window, zuda::App& app) {
      (*entity_)->update(app, [&](SkinRichText& rich_text, zuda::Context<SkinRichText>&) {
        rich_text.state_ref_mut()->rich_text_markups = nullptr;
        converter_.append(piece);
        rich_text.set_text_(xstd::SharedString(converter_.text()), converter_.markups());
      });
      app.notify_entity(lane_ ? lane_->entity_id() : window.root_view()->entity_id());
    });
    settle();
  }
  // Puts `document` in place of the text, as an edited or regenerated reply.
  void replace(const std::string& document) {
    scenario_.update([&](zuda::window::Window& window, zuda::App& app) {
      (*entity_)->update(app, [&](SkinRichText& rich_text, zuda::Context<SkinRichText>&) {
        rich_text.state_ref_mut()->rich_text_markups = nullptr;
        converter_ = IncrementalConverter();
        converter_.append(document);
        rich_text.set_text_(xstd::SharedString(converter_.text()), converter_.markups());
      });
      app.notify_entity(lane_ ? lane_->entity_id() : window.root_view()->entity_id());
    });
    settle();
  }
  // Counts the paragraphs the walk builds from now on.
  std::shared_ptr<std::size_t> count_paragraphs_built() {
    auto count = std::make_shared<std::size_t>(0);
    scenario_.update([&](zuda::window::Window&, zuda::App& app) {
      auto hooks = (*entity_)->read(app).state_component()->borrow_mut();
      hooks->render_paragraph = std::make_shared<const std::function<testing::SkinBox(zuda::App&)>>(
          [inner = hooks->render_paragraph, count](zuda::App& app) {
            ++*count;
            return (*inner)(app);
          });
    });
    return count;
  }
  void select(std::size_t start, std::size_t end) {
    state().text_selection.set_utf8_range_(xstd::Range{start, end});
    redraw();
  }

  Shown shown() {
    return scenario_.update([](zuda::window::Window& window, zuda::App&) {
      const zuda::scene::Scene& scene = window.rendered_frame().scene;
      Shown shown;
      // What of each primitive its content mask lets through.
      const auto visible = [](const auto& primitive) {
        const auto& [bounds, mask] = std::pair(primitive.bounds, primitive.content_mask.bounds);
        const float left = std::max(bounds.origin.x.value, mask.origin.x.value);
        const float top = std::max(bounds.origin.y.value, mask.origin.y.value);
        const float right = std::min((bounds.origin.x + bounds.size.width).value, (mask.origin.x + mask.size.width).value);
        const float bottom =
            std::min((bounds.origin.y + bounds.size.height).value, (mask.origin.y + mask.size.height).value);
        return std::tuple(left, top, right, bottom);
      };
      for (const auto& sprite : scene.monochrome_sprites()) {
        const auto [left, top, right, bottom] = visible(sprite);
        shown.glyphs.emplace_back(left, top, right, bottom, sprite.color.l);
      }
      for (const auto& quad : scene.quads()) {
        const auto [left, top, right, bottom] = visible(quad);
        shown.quads.emplace_back(left, top, right, bottom);
      }
      for (const auto& underline : scene.underlines()) {
        const auto [left, top, right, bottom] = visible(underline);
        shown.underlines.emplace_back(left, top, right);
      }
      std::ranges::sort(shown.glyphs);
      std::ranges::sort(shown.quads);
      std::ranges::sort(shown.underlines);
      return shown;
    });
  }

 private:
  // The box that scrolls the rich text.
  zuda::components::Div reply(bool forget) {
    if (forget && *state_) (**state_)->borrow_mut()->blocks = std::make_shared<RichTextBlocks>();
    zuda::components::Div root = zuda::components::div();
    root.interactivity().element_id = zuda::element::ElementId("reply");
    root.style().size.width = geometry::Length(px(*width_));
    root.style().size.height = geometry::Length(px(kWindowHeight));
    root.style().overflow.y = xlayout::Overflow::Scroll;
    if (*entity_) root.child_(**entity_);
    return root;
  }

  void notify() {
    scenario_.update([&](zuda::window::Window&, zuda::App& app) {
      (*entity_)->update(app, [](SkinRichText&, zuda::Context<SkinRichText>& cx) { cx.notify(); });
    });
  }

  std::shared_ptr<zuda::testing::FakeTextSystem> fake_ = std::make_shared<zuda::testing::FakeTextSystem>();
  std::shared_ptr<zuda::testing::TestPlatform> platform_ = [this] {
    auto platform = std::make_shared<zuda::testing::TestPlatform>();
    platform->set_text_system(fake_);
    return platform;
  }();
  std::shared_ptr<std::optional<zuda::Entity<SkinRichText>>> entity_ =
      std::make_shared<std::optional<zuda::Entity<SkinRichText>>>();
  std::shared_ptr<std::optional<zuda::util::SharedCell<RichTextState>>> state_ =
      std::make_shared<std::optional<zuda::util::SharedCell<RichTextState>>>();
  std::shared_ptr<float> width_;
  std::optional<zuda::Entity<ClosureView>> lane_;
  std::optional<zuda::Entity<ClosureView>> beside_;
  std::size_t beside_boxes_ = 1;
  IncrementalConverter converter_;  // the document's markups, as the kit's rich text keeps them
  zuda::testing::PointerScenario scenario_;
};

// Scrolled the same way, a window that keeps the blocks and one that lays
// everything out every frame show the same glyphs, quads and underlines:
// down in steps, far in one jump (past the margin the blocks were walked
// in), with a selection reaching from out of view into it, and at another
// width.
TEST(KeptBlocks, AWindowShowsWhatAFullLayoutShows) {
  const std::string document = long_document(64 * 1024);
  LongDocumentWindow kept(document);
  LongDocumentWindow full(document, true);
  const auto both = [&](auto step) {
    step(kept);
    step(full);
  };
  ASSERT_EQ(kept.shown(), full.shown()) << "first frame";

  const struct {
    const char* name;
    float scroll;
  } scrolls[] = {{"a wheel step", 60}, {"another", 60}, {"a jump", 40'000}, {"back up", -15'000}, {"a step", -60}};
  for (const auto& c : scrolls) {
    SCOPED_TRACE(c.name);
    both([&](LongDocumentWindow& window) { window.scroll(c.scroll); });
    EXPECT_EQ(kept.shown(), full.shown());
  }
  ASSERT_FALSE(kept.shown().glyphs.empty());

  // From the start of the document to the middle of what is shown.
  const std::size_t middle = document.size() / 2;
  both([&](LongDocumentWindow& window) { window.select(3, middle); });
  EXPECT_EQ(kept.shown(), full.shown()) << "a selection from out of view";

  both([&](LongDocumentWindow& window) { window.set_width(520); });
  EXPECT_EQ(kept.shown(), full.shown()) << "another width";
  both([&](LongDocumentWindow& window) { window.scroll(500); });
  EXPECT_EQ(kept.shown(), full.shown()) << "scrolled at the other width";
}

// A message's lines are shaped once: drawing it again, or scrolling over
// it, lays no line out; a new width wraps them again, shaping none. A short
// document rests on the line layout cache, a long one on its kept blocks.
TEST(KeptBlocks, LinesAreReusedAcrossFramesAndLaidOutAgainForANewWidth) {
  const struct {
    const char* name;
    std::size_t bytes;
  } cases[] = {{"short", 4 * 1024}, {"long", 96 * 1024}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LongDocumentWindow window(long_document(c.bytes));
    window.settle();
    const std::size_t first = window.line_layouts();
    ASSERT_GT(first, 0u);

    window.redraw();
    window.redraw();
    EXPECT_EQ(window.line_layouts(), first) << "drawn again";
    window.scroll(300);
    window.scroll(-300);
    EXPECT_EQ(window.line_layouts(), first) << "scrolled over";

    const Shown before = window.shown();
    window.set_width(600);
    const std::size_t rewrapped = window.line_layouts();
    EXPECT_EQ(rewrapped, first) << "a new width";
    EXPECT_NE(window.shown(), before) << "laid out again for the new width";
    window.redraw();
    window.scroll(300);
    EXPECT_EQ(window.line_layouts(), rewrapped) << "the new width drawn again";
  }
}

// A piece appended at the end lays out the lines of the block it grows or
// makes, not the document's.
TEST(KeptBlocks, AStreamedPieceLaysOutOnlyTheBlockItChanged) {
  LongDocumentWindow window(long_document(96 * 1024) + "\n\nThe last paragraph");
  window.scroll(1e6f);
  const struct {
    const char* name;
    std::string_view piece;
    std::size_t at_most;  // line layouts: the hard lines of the changed block
  } pieces[] = {
      {"a word", " grows", 1},
      {"a line", "\nand goes on", 2},
      {"a new paragraph", "\n\nAnother one begins.", 1},
      {"a list", "\n\n- one\n- two", 2},
  };
  for (const auto& c : pieces) {
    SCOPED_TRACE(c.name);
    const std::size_t before = window.line_layouts();
    window.append(c.piece);
    EXPECT_GE(window.line_layouts(), before);
    EXPECT_LE(window.line_layouts() - before, c.at_most);
  }
}

// A piece streamed at the end builds the block it grows or makes; the
// finished blocks in view replay what their boxes drew, and the frame shows
// what one that lays the whole document out shows: in a reply a little past
// the length that keeps its blocks, and in a long one.
TEST(KeptBlocks, AStreamedPieceBuildsOnlyTheBlockItChangedAndShowsWhatAFullLayoutShows) {
  const struct {
    const char* name;
    std::size_t bytes;
  } documents[] = {{"just kept", RichTextBlocks::kKeptBlocksBytes}, {"long", 96 * 1024}};
  for (const auto& d : documents) {
    SCOPED_TRACE(d.name);
    const std::string document = long_document(d.bytes) + "\n\nThe last paragraph";
    LongDocumentWindow kept(document);
    LongDocumentWindow full(document, true);
    kept.scroll(1e6f);
    full.scroll(1e6f);
    const std::shared_ptr<std::size_t> kept_built = kept.count_paragraphs_built();
    const std::shared_ptr<std::size_t> full_built = full.count_paragraphs_built();
    const struct {
      const char* name;
      std::string_view piece;
    } pieces[] = {
        {"a word", " grows"},
        {"a line", "\nand goes on"},
        {"a new paragraph", "\n\nAnother one begins."},
        {"a word after it", " And goes on."},
        {"a list", "\n\n- one\n- two"},
    };
    for (const auto& c : pieces) {
      SCOPED_TRACE(c.name);
      *kept_built = *full_built = 0;
      kept.append(c.piece);
      full.append(c.piece);
      EXPECT_EQ(kept.shown(), full.shown());
      EXPECT_LE(*kept_built, 2u) << "the block the piece changed, and the one it finished";
      EXPECT_GT(*full_built, 10u) << "the full layout builds every block in view";
    }
    ASSERT_FALSE(kept.shown().glyphs.empty());

    // What may change a kept block's output besides its text (a theme, a
    // hover or scroll inside the rich text, a loaded image) builds the
    // blocks again.
    const struct {
      const char* name;
      void (*step)(LongDocumentWindow&);
    } others[] = {
        {"the window refreshed", [](LongDocumentWindow& window) {
           window.scenario().redraw();
           window.settle();
         }},
        {"the rich text notified", [](LongDocumentWindow& window) { window.redraw(); }},
    };
    for (const auto& c : others) {
      SCOPED_TRACE(c.name);
      *kept_built = 0;
      c.step(kept);
      EXPECT_GT(*kept_built, 10u);
      EXPECT_EQ(kept.shown(), full.shown());
    }
  }
}

// Links, a selection and a copy reach into a kept block that replays as
// they reach into one that is walked; and a block whose text changed (an
// edited or regenerated reply) is built again. So too in a lane that
// replayed before each step, while the view before it drew alone.
TEST(KeptBlocks, ALinkASelectionAndACopyReachIntoAKeptBlockAndAChangedOneIsBuiltAgain) {
  for (const Held held : {Held::InRoot, Held::InLane}) {
    SCOPED_TRACE(held == Held::InRoot ? "in the root" : "in a lane that replayed");
    const std::string head =
        long_document(64 * 1024) + "\n\nPlain words before the link\n\n[A kept link](https://e.x/kept)\n\n";
    LongDocumentWindow kept(head + "The growing paragraph", false, held);
    LongDocumentWindow full(head + "The growing paragraph", true, held);
    const auto both = [&](auto step) {
      for (LongDocumentWindow* window : {&kept, &full}) {
        if (held == Held::InLane) window->draw_beside(2);
        step(*window);
      }
    };
    both([](LongDocumentWindow& window) {
      window.scroll(1e6f);
      window.append(" grows");
    });
    ASSERT_EQ(kept.shown(), full.shown());

    // Where the first span of the block `from_end` blocks before the end lies.
    const auto span_bounds = [](LongDocumentWindow& window, std::ptrdiff_t from_end) {
      const auto& blocks = window.state().blocks->blocks();
      const auto block = std::prev(blocks.end(), from_end);
      EXPECT_FALSE(block->index.empty());
      return block->index.front().span_layout.state()->borrow()->bounds.value_or(geometry::Bounds<geometry::Pixels>{});
    };
    const auto kept_steps = [](LongDocumentWindow& window) {
      const RichTextState& state = window.state();
      const auto markups = rich_text_markups_from_markdown(std::string_view(state.text));
      const RichTextBlocks::Plan plan = window.scenario().update([&](zuda::window::Window& w, zuda::App&) {
        return state.blocks->plan(state.text, markups, w.text_style(), w.rem_size(), true);
      });
      return std::ranges::count_if(plan.steps, [](const auto& step) { return std::holds_alternative<RichTextBlocks::Keep>(step); });
    };
    EXPECT_GT(kept_steps(kept), 0) << "the blocks in view replay";

    const geometry::Bounds<geometry::Pixels> link = span_bounds(kept, 2);
    ASSERT_GT(link.size.width.value, 0.0f);
    EXPECT_EQ(link, span_bounds(full, 2));
    const float link_y = link.origin.y.value + link.size.height.value / 2;
    both([&](LongDocumentWindow& window) {
      window.scenario().click(link.origin.x.value + 4, link_y);
      window.settle();
    });
    EXPECT_THAT(kept.platform().opened_urls(), ::testing::ElementsAre("https://e.x/kept"));

    // From the plain paragraph across the link's to inside the growing one.
    const geometry::Bounds<geometry::Pixels> plain = span_bounds(kept, 3);
    const geometry::Bounds<geometry::Pixels> last = span_bounds(kept, 1);
    const zuda::testing::PointerScenario::Position from{plain.origin.x + px(30),
                                                         plain.origin.y + plain.size.height / 2.0f};
    const zuda::testing::PointerScenario::Position to{last.origin.x + px(40), last.origin.y + last.size.height / 2.0f};
    both([&](LongDocumentWindow& window) {
      window.state().is_selectable = true;
      window.scenario().drag(from, to);
      window.settle();
    });
    const auto primary = [](LongDocumentWindow& window) -> std::optional<std::string> {
      const std::optional<zuda::clipboard::ClipboardItem>& item = window.platform().primary();
      return item ? item->text() : std::nullopt;
    };
    ASSERT_TRUE(primary(kept).has_value());
    EXPECT_EQ(primary(kept), primary(full));
    EXPECT_THAT(*primary(kept), ::testing::HasSubstr("before the link\n\n[A kept link](https://e.x/kept)\n\nThe g"));
    EXPECT_EQ(kept.shown(), full.shown()) << "the selection over both";
    both([](LongDocumentWindow& window) { window.append(" on"); });
    EXPECT_EQ(kept.shown(), full.shown()) << "the selection over both, a piece later";
    EXPECT_GT(kept_steps(kept), 0) << "the blocks in view replay under the selection";

    const std::string edited = long_document(64 * 1024) + "\n\n[An edited link](https://e.x/edited)\n\n";
    both([&](LongDocumentWindow& window) { window.replace(edited + "The growing paragraph grows"); });
    EXPECT_EQ(kept.shown(), full.shown()) << "an edited block";
    both([&](LongDocumentWindow& window) { window.replace(edited + "A regenerated ending"); });
    EXPECT_EQ(kept.shown(), full.shown()) << "a regenerated ending";
  }
}

// A lane drawn around its kept blocks by replaying: the view before it drew
// again alone (the window replaying everything around it), with as many
// records as before, more or fewer; or the root drew and replayed the lane
// in it. The next piece streamed into the lane builds only the block it
// grows, its kept blocks replaying, and every frame shows what a full
// layout shows.
TEST(KeptBlocks, AfterTheLaneAroundThemReplayedKeptBlocksReplayOnTheNextPiece) {
  const std::string document = long_document(96 * 1024) + "\n\nThe last paragraph";
  LongDocumentWindow kept(document, false, Held::InLane);
  LongDocumentWindow full(document, true, Held::InLane);
  for (LongDocumentWindow* window : {&kept, &full}) {
    window->scroll(1e6f);
    window->append(" grows");
  }
  ASSERT_EQ(kept.shown(), full.shown());
  const std::shared_ptr<std::size_t> kept_built = kept.count_paragraphs_built();
  const std::shared_ptr<std::size_t> full_built = full.count_paragraphs_built();
  const struct {
    const char* name;
    std::size_t boxes;
    bool with_root;
  } replays[] = {
      {"the view before it drawn alone", 1, false},
      {"drawn alone with more records", 4, false},
      {"drawn alone with fewer", 2, false},
      {"the root drawn around it", 2, true},
      {"the root drawn, the view before it with more records", 5, true},
  };
  for (const auto& c : replays) {
    SCOPED_TRACE(c.name);
    *kept_built = *full_built = 0;
    for (LongDocumentWindow* window : {&kept, &full}) window->draw_beside(c.boxes, c.with_root);
    EXPECT_EQ(*kept_built, 0u) << "the lane replays";
    EXPECT_EQ(*full_built, 0u) << "the lane replays";
    EXPECT_EQ(kept.shown(), full.shown());

    for (LongDocumentWindow* window : {&kept, &full}) window->append(" on");
    EXPECT_LE(*kept_built, 1u) << "the block the piece grew";
    EXPECT_GT(*full_built, 10u) << "the full layout builds every block in view";
    EXPECT_EQ(kept.shown(), full.shown());
  }
}

// A short reply that grows long at once (a fast reply's merges) builds the
// blocks down to a little below the view, the rest standing in at an
// estimated height until a scroll brings it near; what the window shows,
// scrolled in steps, in a jump, under a selection running into the part
// not yet built and at the end, is what a full layout shows.
TEST(KeptBlocks, AReplyThatGrowsLongAtOnceBuildsOnlyTheBlocksNearTheView) {
  for (const Held held : {Held::InRoot, Held::InLane}) {
    SCOPED_TRACE(held == Held::InRoot ? "in the root" : "in a lane");
    const std::string start = "A short reply begins.\n\nIts second paragraph.";
    ASSERT_LT(start.size(), RichTextBlocks::kKeptBlocksBytes);
    LongDocumentWindow kept(start, false, held);
    LongDocumentWindow full(start, true, held);
    const auto both = [&](auto step) {
      step(kept);
      step(full);
    };
    const std::shared_ptr<std::size_t> kept_built = kept.count_paragraphs_built();
    const std::shared_ptr<std::size_t> full_built = full.count_paragraphs_built();
    const std::string merges[] = {"\n\n" + long_document(96 * 1024), "\n\n" + long_document(48 * 1024)};
    for (const std::string& merge : merges) {
      *kept_built = *full_built = 0;
      both([&](LongDocumentWindow& window) { window.append(merge); });
      EXPECT_EQ(kept.shown(), full.shown());
      EXPECT_GT(*full_built, 200u) << "the full layout builds every block";
      EXPECT_LT(*kept_built, 60u) << "the blocks near the view";
    }
    ASSERT_FALSE(kept.shown().glyphs.empty());

    const struct {
      const char* name;
      float scroll;
    } scrolls[] = {{"a wheel step", 60}, {"a window down", 600}, {"a jump", 40'000}, {"back up", -15'000}};
    for (const auto& c : scrolls) {
      SCOPED_TRACE(c.name);
      both([&](LongDocumentWindow& window) { window.scroll(c.scroll); });
      EXPECT_EQ(kept.shown(), full.shown());
    }
    const std::size_t middle = kept.state().text.size() / 2;
    both([&](LongDocumentWindow& window) { window.select(3, middle); });
    EXPECT_EQ(kept.shown(), full.shown()) << "a selection into what was not built";
    both([&](LongDocumentWindow& window) { window.scroll(1e7f); });
    EXPECT_EQ(kept.shown(), full.shown()) << "at the end";
    ASSERT_FALSE(kept.shown().glyphs.empty());
  }
}

// The walk of a frame takes the blocks in view and near them, however long
// the document: at the top, in the middle and at the end of one four times
// as long, about as many markups are walked.
TEST(KeptBlocks, AFrameWalksTheBlocksNearTheViewWhateverTheDocumentsLength) {
  const auto walked = [](std::size_t bytes, float scrolled) {
    const std::string document = long_document(bytes);
    LongDocumentWindow window(document);
    window.scroll(scrolled);
    const RichTextState& state = window.state();
    const auto markups = rich_text_markups_from_markdown(document);
    const RichTextBlocks::Plan plan = window.scenario().update([&](zuda::window::Window& w, zuda::App&) {
      return state.blocks->plan(state.text, markups, w.text_style(), w.rem_size(), true);
    });
    std::size_t count = 0;
    for (const auto& step : plan.steps) {
      if (const auto* run = std::get_if<RichTextBlocks::Walk>(&step)) count += run->markup_end - run->markup_begin;
    }
    EXPECT_TRUE(plan.unchanged);
    EXPECT_LT(count, markups.size() / 4);
    return count;
  };
  for (const float scrolled : {0.0f, 20'000.0f, 1e7f}) {
    SCOPED_TRACE(fmt::format("scrolled {}", scrolled));
    const std::size_t shorter = walked(64 * 1024, scrolled);
    const std::size_t longer = walked(256 * 1024, scrolled);
    EXPECT_LT(longer, 2 * shorter + 200);
  }
}

// Every block records the text each of its spans showed, which the spans
// of a kept block take again instead of a copy (so a paragraph of one long
// line costs a frame nothing for its length): drawn again, scrolled over,
// or with a piece streamed after them, the kept blocks keep the texts they
// recorded, and the block the piece grew records its new one.
TEST(KeptBlocks, AKeptBlocksSpansShareTheTextsTheyShowed) {
  const std::string long_line(256 * 1024, 'a');
  LongDocumentWindow window(long_line + "\n\n" + long_document(64 * 1024) + "\n\nThe last paragraph");
  window.settle();
  const auto texts = [&] {
    std::vector<const char*> shown;
    for (const RichTextBlocks::Block& block : window.state().blocks->blocks()) {
      EXPECT_EQ(block.span_texts.size(), block.span_layouts.size());
      for (const xstd::SharedString& text : block.span_texts) shown.push_back(text.data());
    }
    return shown;
  };
  const std::vector<const char*> recorded = texts();
  ASSERT_GT(recorded.size(), 2u);
  EXPECT_EQ(window.state().blocks->blocks().front().span_texts.front().size(), long_line.size());

  window.redraw();
  EXPECT_EQ(texts(), recorded) << "drawn again";
  window.scroll(1e6f);
  window.scroll(-1e6f);
  EXPECT_EQ(texts(), recorded) << "scrolled over";
  window.scroll(1e6f);
  window.append(" grows");
  const std::vector<const char*> after = texts();
  ASSERT_EQ(after.size(), recorded.size());
  EXPECT_TRUE(std::equal(recorded.begin(), recorded.end() - 1, after.begin())) << "a piece streamed at the end";
  EXPECT_NE(after.back(), recorded.back()) << "the grown block shows its new text";
}

// A reply that is one line of a megabyte lays out, shown at its top, only
// the parts its rows in view need. Scrolled down in steps, it shows what a
// window whose line was settled whole (scrolled through) shows there; a selection reaching from
// the rows in view to rows far below them is drawn and copied alike.
TEST(KeptBlocks, ALongLineLaysOutOnlyItsRowsInViewAndShowsWhatItsWholeWrapShows) {
  // A bold word every few: the fake lays the line out a font run at a time.
  std::string line;
  while (line.size() < 1024 * 1024) line += "lorem ipsum **dolor** sit amet ";
  LongDocumentWindow lazy(line);
  LongDocumentWindow whole(line);
  const auto both = [&](auto step) {
    step(lazy);
    step(whole);
  };
  EXPECT_EQ(lazy.line_layouts(), 0u) << "the line is never laid out whole";
  ASSERT_GT(lazy.shown().glyphs.size(), 100u) << "the top of the line is drawn";
  // Scrolled through to its end a few screens at a time, which settles the
  // whole line (a jump far down would settle only the rows near the view).
  for (int step = 0; step < 100; ++step) whole.scroll(12000);
  whole.scroll(-1e9f);
  const std::size_t whole_parts = whole.line_parts();
  EXPECT_LT(lazy.line_parts(), whole_parts / 100) << "the rows in view are a hundredth of the line";

  for (int step = 1; step <= 4; ++step) {
    both([](LongDocumentWindow& window) { window.scroll(4000); });
    EXPECT_GT(lazy.shown().glyphs.size(), 100u) << "step " << step;
    EXPECT_EQ(lazy.shown(), whole.shown()) << "step " << step;
  }
  EXPECT_LT(lazy.line_parts(), whole_parts / 4) << "16,000 px down, a fraction of the line is laid out";
  EXPECT_LT(whole.line_parts() - whole_parts, whole_parts / 4)
      << "a line settled whole lays out again only the rows it comes back to";

  both([&](LongDocumentWindow& window) {
    window.state().is_selectable = true;
    window.select(1000, 900 * 1024);
  });
  EXPECT_EQ(lazy.shown(), whole.shown()) << "a selection into rows not laid out";
  both([](LongDocumentWindow& window) {
    window.scenario().drag({px(100), px(150)}, {px(500), px(450)});
    window.settle();
  });
  const auto primary = [](LongDocumentWindow& window) -> std::optional<std::string> {
    const std::optional<zuda::clipboard::ClipboardItem>& item = window.platform().primary();
    return item ? item->text() : std::nullopt;
  };
  ASSERT_TRUE(primary(lazy).has_value());
  EXPECT_GT(primary(lazy)->size(), 100u);
  EXPECT_EQ(primary(lazy), primary(whole));
  EXPECT_EQ(lazy.shown(), whole.shown()) << "the dragged selection";
}

}  // namespace
}  // namespace kept_blocks_test
}  // namespace headless::rich_text
