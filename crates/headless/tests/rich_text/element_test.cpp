// The rich text element in a window on the headless platform, with the real
// text system and the bundled fonts, under the test skin: selection by
// click, double, triple and quadruple click and by drag (with autoscroll),
// links and the cursor, the two copy actions, and a document replaced while
// a selection stands.
//
// Positions are chosen so that they do not depend on glyph widths: every
// document is one line at the top left of an 800 px wide window, so a point
// 2 px from its left edge is at offset 0 and one 10 px from the window's
// right edge is past the line's end.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "headless/rich_text/markdown.h"
#include "headless/rich_text/rich_text.h"
#include "headless/testing/rich_text_skin.h"
#include "zuda/clipboard/clipboard_item.h"
#include "zuda/components/div.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/style/cursor_style.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda_text/testing/test_fonts.h"

namespace headless::rich_text {
namespace {

using geometry::px;
using testing::SkinRichText;
using zuda::util::SharedCell;

constexpr float kLineY = 8;    // inside the first line of the first document
constexpr float kStart = 2;    // before the first character
constexpr float kPastEnd = 790;  // past the end of a one-line document

SharedRichTextMarkups markups_of(std::string_view markdown) {
  return std::make_shared<const std::vector<RichTextMarkup>>(rich_text_markups_from_markdown(markdown));
}

// A window showing one rich text per document, stacked, each with the test
// skin, selectable unless told otherwise.
class RichTextWindow {
 public:
  explicit RichTextWindow(std::vector<std::string> documents, bool selectable = true)
      : platform_(make_platform()), entities_(std::make_shared<Entities>()),
        scenario_(platform_, [entities = entities_](zuda::window::Window&, zuda::App&) {
          zuda::components::Div root = zuda::components::div();
          root.style().size.width = geometry::Length(px(800));
          for (const auto& entity : *entities) root.child_(entity);
          return root;
        }) {
    scenario_.update([&](zuda::window::Window&, zuda::App& app) {
      init(app);
      for (const std::string& document : documents) {
        auto state = RichTextState::new_(xstd::SharedString(document), markups_of(document), app);
        state->borrow_mut()->is_selectable = selectable;
        states_.push_back(state);
        entities_->push_back(testing::skin_rich_text_entity(state, app));
      }
    });
    scenario_.redraw();
  }

  zuda::testing::PointerScenario& scenario() { return scenario_; }
  zuda::testing::TestPlatform& platform() { return *platform_; }
  RichTextState& state(std::size_t ix = 0) { return *states_[ix]->borrow_mut(); }

  std::optional<xstd::Range> selection(std::size_t ix = 0) { return state(ix).text_selection.utf8_range(); }

  // A press with a click count, then its release, each followed by a frame.
  void click(float x, float y, std::size_t click_count = 1) {
    send(zuda::mouse::MouseDownEvent{.button = zuda::mouse::MouseButton::Left,
                                     .position = {px(x), px(y)},
                                     .modifiers = {},
                                     .click_count = click_count,
                                     .first_mouse = false});
    scenario_.release(x, y);
  }

  std::optional<std::string> clipboard() {
    return scenario_.update([](zuda::window::Window&, zuda::App& app) -> std::optional<std::string> {
      const auto item = app.read_from_clipboard();
      return item ? item->text() : std::nullopt;
    });
  }

  bool focused(std::size_t ix = 0) {
    const zuda::focus::FocusId id = state(ix).focus_handle.focus_id();
    return scenario_.update([&](zuda::window::Window& window, zuda::App&) { return window.focused() == id; });
  }

  // The document `ix` replaced, as a streamed reply is.
  void set_text(std::size_t ix, std::string document) {
    scenario_.update([&](zuda::window::Window&, zuda::App& app) {
      (*entities_)[ix].update(app, [&](SkinRichText& rich_text, zuda::Context<SkinRichText>& cx) {
        rich_text.set_text_(xstd::SharedString(document), markups_of(document));
        cx.notify();
      });
    });
    scenario_.frame();
  }

 private:
  using Entities = std::vector<zuda::Entity<SkinRichText>>;

  static std::shared_ptr<zuda::testing::TestPlatform> make_platform() {
    auto platform = std::make_shared<zuda::testing::TestPlatform>();
    zuda_text::testing::use_linux_text_system(*platform);
    return platform;
  }

  void send(zuda::platform::PlatformInput input) {
    scenario_.native().simulate_input(std::move(input));
    scenario_.frame();
  }

  std::shared_ptr<zuda::testing::TestPlatform> platform_;
  std::shared_ptr<Entities> entities_;
  std::vector<SharedCell<RichTextState>> states_;
  zuda::testing::PointerScenario scenario_;
};

TEST(RichTextSelection, ClickCountsPlaceACaretSelectAWordALineThenACaretAgain) {
  RichTextWindow window({"Hello brave world"});
  const struct {
    std::size_t click_count;
    float x;
    xstd::Range selected;
  } cases[] = {
      {1, kStart, {0, 0}},
      {2, kStart, {0, 5}},    // "Hello"
      {3, kStart, {0, 17}},   // the whole line
      {4, kStart, {0, 0}},    // a caret again
      {1, kPastEnd, {17, 17}},
      {2, kPastEnd, {12, 17}},  // "world"
  };
  for (const auto& c : cases) {
    window.click(c.x, kLineY, c.click_count);
    EXPECT_EQ(window.selection(), c.selected) << c.click_count << " clicks at " << c.x;
    EXPECT_FALSE(window.state().text_selection.is_pending());
  }
  EXPECT_TRUE(window.focused());
}

TEST(RichTextSelection, ADragPastTheElementKeepsExtendingAndAsksForAutoscroll) {
  RichTextWindow window({"one two three"});
  auto& scenario = window.scenario();
  scenario.press(kStart, kLineY);
  EXPECT_TRUE(window.state().text_selection.is_pending());
  scenario.move_to(40, kLineY, zuda::mouse::MouseButton::Left);
  scenario.move_to(kPastEnd, 500, zuda::mouse::MouseButton::Left);  // far below the text
  EXPECT_EQ(window.selection(), (xstd::Range{0, 13}));
  const auto autoscroll = scenario.update(
      [](zuda::window::Window& window, zuda::App&) { return window.requested_autoscroll(); });
  ASSERT_TRUE(autoscroll.has_value());
  // Around the moving end: 2 px wide, three lines above and below it.
  EXPECT_EQ(autoscroll->size.width, px(2));
  EXPECT_GT(autoscroll->size.height, px(6 * 10));
  EXPECT_LT(autoscroll->origin.y, px(0));

  scenario.release(kPastEnd, 500);
  EXPECT_FALSE(window.state().text_selection.is_pending());
  scenario.move_to(kStart, kLineY);
  EXPECT_EQ(window.selection(), (xstd::Range{0, 13}));  // a move after the release changes nothing
}

TEST(RichTextSelection, APressInOneRichTextClearsTheOthersSelection) {
  RichTextWindow window({"first message", "second message"});
  window.click(kStart, kLineY, 2);
  ASSERT_EQ(window.selection(0), (xstd::Range{0, 5}));
  // The second document lies below the first one's line.
  window.click(kStart, kLineY + 30, 2);
  EXPECT_EQ(window.selection(0), std::nullopt);
  EXPECT_EQ(window.selection(1), (xstd::Range{0, 6}));
}

TEST(RichTextSelection, WhenNotSelectableAPressNeitherFocusesNorSelects) {
  RichTextWindow window({"quiet text"}, false);
  window.click(kStart, kLineY, 2);
  EXPECT_EQ(window.selection(), std::nullopt);
  EXPECT_FALSE(window.focused());
}

TEST(RichTextSelection, AReplacedDocumentKeepsTheSelectionWhoseEndsFollowTheNewLayout) {
  RichTextWindow window({"Hello"});
  window.click(kStart, kLineY, 2);
  ASSERT_EQ(window.selection(), (xstd::Range{0, 5}));
  const float end_y = window.state().text_selection.range()->second.position.y.value;

  // The reply, streamed on, now breaks the line inside the selected word:
  // the selection's end moves down to the second line with its offset.
  window.set_text(0, "He\nllo there");
  EXPECT_EQ(window.selection(), (xstd::Range{0, 5}));
  EXPECT_GT(window.state().text_selection.range()->second.position.y.value, end_y);
  EXPECT_EQ(window.state().text_selection.range()->first.position.y.value, end_y);
}

TEST(RichTextLinks, AReleaseOnThePressedLinkOpensItAndOnlyThat) {
  RichTextWindow window({"[docs](https://e.x/docs) then plain words"});
  auto& scenario = window.scenario();
  scenario.press(kStart, kLineY);
  EXPECT_EQ(window.selection(), std::nullopt);  // a press on a link selects nothing
  scenario.release(kPastEnd, kLineY);
  EXPECT_TRUE(window.platform().opened_urls().empty());

  window.click(kStart, kLineY);
  EXPECT_THAT(window.platform().opened_urls(), ::testing::ElementsAre("https://e.x/docs"));
}

TEST(RichTextLinks, LinksThePlatformMustNotOpenAreRefused) {
  for (const std::string document : {"[run](javascript:alert(1))", "[file](file:///etc/passwd)"}) {
    RichTextWindow window({document});
    window.click(kStart, kLineY);
    EXPECT_TRUE(window.platform().opened_urls().empty()) << document;
    EXPECT_EQ(window.platform().refused_urls().size(), 1u) << document;
  }
}

TEST(RichTextLinks, TheCursorIsThePointingHandOverALinkOnly) {
  RichTextWindow window({"[docs](https://e.x/docs) then plain words"});
  auto& scenario = window.scenario();
  scenario.move_to(kStart, kLineY);
  EXPECT_EQ(window.platform().cursor_styles().back(), zuda::style::CursorStyle::PointingHand);
  scenario.move_to(kPastEnd - 200, kLineY);
  EXPECT_NE(window.platform().cursor_styles().back(), zuda::style::CursorStyle::PointingHand);
}

TEST(RichTextCopy, CopiesTheSourceOrTheShownTextOfTheSelection) {
  RichTextWindow window({"**bold** text"});
  auto& scenario = window.scenario();
  scenario.key_down("ctrl-c");  // not focused: outside the "RichText" context
  EXPECT_EQ(window.clipboard(), std::nullopt);

  window.click(kStart, kLineY, 1);  // focused, a caret: nothing selected
  scenario.key_down("ctrl-c");
  EXPECT_EQ(window.clipboard(), std::nullopt);

  window.click(kStart, kLineY, 3);
  scenario.key_down("ctrl-c");
  EXPECT_EQ(window.clipboard(), "**bold** text");
  scenario.key_down("ctrl-shift-c");
  EXPECT_EQ(window.clipboard(), "bold text");
}

// The whole reply selected: copied as shown it keeps its shape, a line per
// block and a tab between cells; copied as source it is the Markdown.
TEST(RichTextCopy, AReplyCopiedAsShownKeepsItsLinesAndCellsAndAsSourceItsMarkdown) {
  const std::string reply =
      "First paragraph, **bold**.\n\nSecond paragraph.\n\n- item one\n- item two\n\n"
      "| A | B |\n|---|---|\n| a1 | b1 |\n| a2 | b2 |";
  RichTextWindow window({reply});
  auto& scenario = window.scenario();
  scenario.press(kStart, kLineY);
  scenario.move_to(kPastEnd, 900, zuda::mouse::MouseButton::Left);
  scenario.release(kPastEnd, 900);
  scenario.key_down("ctrl-shift-c");
  EXPECT_EQ(window.clipboard(),
            "First paragraph, bold.\nSecond paragraph.\nitem one\nitem two\nA\tB\na1\tb1\na2\tb2");
  scenario.key_down("ctrl-c");
  // The source up to the end of the last text shown: the last row's closing pipe is no text.
  EXPECT_EQ(window.clipboard(), reply.substr(0, reply.size() - 2));
}

// A finished selection becomes the primary selection, as X11 programs make
// it (the source text, as a copy takes it); a bare caret leaves whatever
// was selected last, and the clipboard is not touched.
TEST(RichTextPrimary, AFinishedSelectionBecomesThePrimarySelection) {
  RichTextWindow window({"Hello **brave** world"});
  const auto primary = [&]() -> std::optional<std::string> {
    const std::optional<zuda::clipboard::ClipboardItem>& item = window.platform().primary();
    return item ? item->text() : std::nullopt;
  };
  window.click(kStart, kLineY, 1);
  EXPECT_EQ(primary(), std::nullopt) << "a caret selects nothing";
  window.click(kStart, kLineY, 2);
  EXPECT_EQ(primary(), "Hello");
  window.click(kStart, kLineY, 1);
  EXPECT_EQ(primary(), "Hello") << "a caret afterwards keeps the last selection";
  window.click(kStart, kLineY, 3);
  EXPECT_EQ(primary(), "Hello **brave** world");
  EXPECT_EQ(window.clipboard(), std::nullopt);
}

}  // namespace
}  // namespace headless::rich_text
