// The walk of a document into the test skin's components: what each kind of
// markup becomes with its hook and without it, how inline styles stack in
// one span, what the layout index records, unbalanced tags and the root
// style.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "headless/rich_text/markdown.h"
#include "headless/rich_text/rich_text_component_builder.h"
#include "headless/testing/rich_text_skin.h"
#include "xlog/testing/log_capture.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/testing/test_platform.h"

namespace headless::rich_text {
namespace {

using testing::SkinBox;
using Hooks = RichTextStateComponent<SkinBox>;

// What a test keeps of one walk: the element tree printed as text, and the index of spans and
// links. Both are taken out inside the application, so they can be read after it is gone.
struct Walked {
  std::string outline;
  RichTextLayout layout;
};

// Runs `f(App&)` in an application on the test platform.
template <typename F>
auto with_app(F&& f) {
  // The application lives only as long as `cell`, to the end of this function. The result is
  // returned by value, so `f` should hand back what it needs from the app as values, not as
  // pointers into it.
  auto cell = zuda::AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(),
                                       std::make_shared<zuda::testing::TestPlatform>());
  return cell->borrow_mut()->update_app([&](zuda::AppManager& manager) { return f(manager.app()); });
}

// Takes the markups as they are given, so a test can walk sequences written by hand, such as tags
// with no end. The markdown helpers below come through here too.
Walked walk_markups(std::string_view text, std::vector<RichTextMarkup> markups,
                    const std::function<void(Hooks&)>& adjust = {},
                    std::optional<zuda::style::StyleCallback> root_style = std::nullopt) {
  return with_app([&](zuda::App& app) {
    const RichTextDocument document{xstd::SharedString(std::string(text)),
                                    std::make_shared<const std::vector<RichTextMarkup>>(std::move(markups)),
                                    std::move(root_style)};
    auto state = RichTextState::new_(document.text, document.rich_text_markups, app);
    // This is a copy of the skin's hooks, so what `adjust` sets or clears holds for this walk and
    // leaves the state component as it was.
    Hooks hooks = *testing::skin_rich_text(state).state_component()->borrow();
    if (adjust) adjust(hooks);
    BuiltRichText built = build_rich_text<SkinBox>(document, hooks, app);
    return Walked{testing::outline(built.element), std::move(built.rich_text_layout)};
  });
}

Walked walk(std::string_view markdown, const std::function<void(Hooks&)>& adjust = {}) {
  return walk_markups(markdown, rich_text_markups_from_markdown(markdown), adjust);
}

std::string shape(std::string_view markdown, const std::function<void(Hooks&)>& adjust = {}) {
  return walk(markdown, adjust).outline;
}

// Clears the hooks but keeps the component factory, since a walk without hooks still has a root to
// make.
void no_hooks(Hooks& hooks) {
  Hooks bare;
  bare.component_factory = hooks.component_factory;
  hooks = bare;
}

// In an outline, brackets hold a box's children, parentheses hold one span, and "|" parts the runs
// in it. The marks before a run's text are its styles: "!" strong, "*" emphasis, "~" struck, "_"
// link and "`" code. They stack, so the "b" of `**a *b* c**` reads "!*b". Display math ends the
// span before it and starts another after it, which is why that case has three groups in one
// paragraph.
TEST(RichTextWalk, EachMarkupWithItsHook) {
  const struct {
    std::string_view name;
    std::string_view markdown;
    std::string_view outline;
  } cases[] = {
      {"an empty document", "", "root"},
      {"strong around emphasis: strong, both, strong", "**a *b* c**", R"(root[paragraph[("!a "|"!*b"|"! c")]])"},
      {"a soft break is a line break inside the span", "a\nb", "root[paragraph[(\"a\"|\"\n\"|\"b\")]]"},
      {"a hard break is a line break inside the span", "a  \nb", "root[paragraph[(\"a\"|\"\n\"|\"b\")]]"},
      {"struck and linked text in one span", "~~x~~ [y](https://e.x)",
       R"(root[paragraph[("~x"|" "|"_y")]])"},
      {"inline code in the code style", "a `c` b", R"(root[paragraph[("a "|"`c"|" b")]])"},
      {"inline math in the code style, without its dollars", "a $x^2$ b", R"(root[paragraph[("a "|"`x^2"|" b")]])"},
      {"display math on a line of its own", "a $$\n y \n$$ b",
       R"(root[paragraph[("a ") paragraph[("`y")] (" b")]])"},
      {"a heading", "## T", R"(root[heading 2[("T")]])"},
      {"a rule is a leaf between blocks", "a\n\n---\n\nb", R"(root[paragraph[("a")] rule paragraph[("b")]])"},
      {"an ordered list", "3. a\n4. b",
       R"(root[list start=3 level=0[list_item[("a")] list_item[("b")]]])"},
      {"task boxes mark the items their list is building", "- [ ] a\n- [x] b\n- c",
       R"(root[list level=0[task [ ] list_item[("a")] task [x] list_item[("b")] list_item[("c")]]])"},
      {"a loose task item's box goes to its list, its sublist's to the sublist", "- [x] a\n\n  - [ ] b",
       R"(root[list level=0[task [x] list_item[paragraph[("a")] list level=1[task [ ] list_item[("b")]]]]])"},
      {"a block quote", "> q", R"(root[blockquote[paragraph[("q")]]])"},
      {"a code block holds its code", "```rust\nfn x\n```", R"(root[code_block[("fn x")]])"},
      {"an image is a container popped at its end", "![alt](i.png) after",
       R"(root[paragraph[image i.png (" after")]])"},
      {"an embed is a leaf", R"(<embed src="f.pdf" type="application/pdf">)", "root[embed f.pdf]"},
      {"a box from HTML (its text does not show)", R"(<div class="p-2">x</div>)", "root[div[paragraph]]"},
  };
  for (const auto& c : cases) EXPECT_EQ(shape(c.markdown), c.outline) << c.name;
}

// A reference shows its characters; the span maps them to the reference's
// source bytes, so offsets after it are the document's and a point on the
// character lands before or after the whole reference.
TEST(RichTextWalk, ReferencesShowTheirCharactersOverTheirSourceBytes) {
  // Holds named, decimal-free numeric and escaped forms, with characters of one, two and four
  // shown bytes, so that the shown and source lengths differ by varying amounts along one span.
  const std::string_view markdown = "a &amp; &lt;b&gt; &copy; &#x1F600; e&#x301; \\&amp; `&amp;`";
  const Walked walked = walk(markdown);
  EXPECT_EQ(walked.outline,
            "root[paragraph[(\"a \"|\"&\"|\" \"|\"<\"|\"b\"|\">\"|\" \"|\"\u00a9\"|\" \"|\"\U0001F600\"|\" e\"|"
            "\"\u0301\"|\" \"|\"&\"|\"amp; \"|\"`&amp;\")]]")
      << "an escaped \"&\" shows alone, inline code as written";
  const auto& spans = walked.layout.rich_text_span_layouts();
  ASSERT_EQ(spans.size(), 1u);
  // The 1 and the 5 are the lengths on the two sides: one byte shown for the five bytes of the
  // reference.
  const RichTextSpanLayout& span = spans[0];
  // "a " then "&amp;" (rich 2..7) shown as "&" (shown 2..3).
  EXPECT_EQ(span.stretches.front(), (ShownStretch{2, 1, 2, 5}));
  // Each reference adds its surplus of source bytes to the offsets after it. "&amp;" adds 4, so
  // shown 3 is rich 7. "&lt;" adds 3, so shown 5 is rich 12. "&gt;" adds 3 and "&copy;" 4, so
  // shown 10 is rich 24. The emoji adds 5, so shown 15 is rich 34.
  const struct {
    std::string_view name;
    std::size_t shown;
    std::size_t rich;
  } points[] = {
      {"before the first reference", 2, 2},
      {"after it", 3, 7},
      {"the space after it", 4, 8},
      {"after \"&lt;\"", 5, 12},
      {"after \"&copy;\" (two bytes shown)", 10, 24},
      {"after the emoji (four shown, nine rich)", 15, 34},
  };
  // These points lie on the edges of characters, where the two mappings undo each other exactly.
  for (const auto& p : points) {
    EXPECT_EQ(span.rich_from_shown(p.shown), p.rich) << p.name;
    EXPECT_EQ(span.shown_from_rich(p.rich), p.shown) << p.name;
  }
  EXPECT_EQ(span.rich_from_shown(9), 18u) << "inside a decoded character: the reference's start";
  EXPECT_EQ(span.shown_from_rich(20), 10u) << "inside a reference: after its characters";
}

// Both breaks show "\n" over their one rich byte, so a span with breaks
// needs no stretch: its offsets are the document's.
TEST(RichTextWalk, BreaksKeepShownOffsetsInStepWithRichOffsets) {
  // The source has 21 bytes and the rich text 18: the two spaces and the backslash that make the
  // hard breaks count in the source offsets only.
  const Walked walked = walk("one  \ntwo\\\nthree\nfour");
  ASSERT_EQ(walked.layout.rich_text_span_layouts().size(), 1u);
  const RichTextSpanLayout& span = walked.layout.rich_text_span_layouts()[0];
  EXPECT_TRUE(span.stretches.empty());
  EXPECT_EQ(span.rich_text_range.end.rich_text_utf8_ix, std::string_view("one\ntwo\nthree\nfour").size());
}

// A container's end has to follow what its start did. If a start that pushed nothing were still
// matched by a pop, the enclosing box would close early and the text after it would land a level
// too high. With no hooks, the heading and the paragraph still end their spans, so "T" stays apart
// from the rest.
TEST(RichTextWalk, WithoutAHookNoContainerIsMadeAndTheTextJoinsTheEnclosingSpan) {
  // No hooks at all: the document's text in spans right in the root, no
  // styles, no inline code, no code block.
  EXPECT_EQ(shape("# T\n\n**a** `c` b\n\n```\ncode\n```", no_hooks), R"(root[("T") ("a"|" "|" b")])");

  // A quote without its hook: its paragraph lands in the root.
  EXPECT_EQ(shape("> q\n\nr", [](Hooks& hooks) { hooks.render_blockquote = nullptr; }),
            R"(root[paragraph[("q")] paragraph[("r")]])");

  // A paragraph without its hook inside a quote: its text joins the quote,
  // and its end pops nothing.
  EXPECT_EQ(shape("> q\n\nr", [](Hooks& hooks) { hooks.render_paragraph = nullptr; }),
            R"(root[blockquote[("q")] ("r")])");

  // A task item without the task hook: a plain item.
  EXPECT_EQ(shape("- [x] a", [](Hooks& hooks) { hooks.render_task_list_marker = nullptr; }),
            R"(root[list level=0[list_item[("a")]]])");
  // Nor is there a list to mark without the list hook.
  EXPECT_EQ(shape("- [x] a", [](Hooks& hooks) { hooks.render_list = nullptr; }), R"(root[list_item[("a")]])");

  // A span end whose start pushed nothing pops nothing: the strong style
  // stays over the link's text and after it.
  EXPECT_EQ(shape("**a [l](https://e.x) b**", [](Hooks& hooks) { hooks.render_link = nullptr; }),
            R"(root[paragraph[("!a "|"!l"|"! b")]])");
}

// The index describes what is shown: a code block that is left out must leave no entry either, or
// offsets would map into a span that is not on the screen.
TEST(RichTextWalk, CodeBlocksRegisterTheirSpanLayoutOnlyWhenTheirHookIsSet) {
  const std::string_view markdown = "p\n\n```\nx\n```";
  const Walked with = walk(markdown);
  ASSERT_EQ(with.layout.rich_text_span_layouts().size(), 2u);
  const auto markups = rich_text_markups_from_markdown(markdown);
  // Points into `markups`, which therefore has to stay alive and unchanged until the range is
  // compared below.
  const CodeBlockTag* tag = nullptr;
  for (const RichTextMarkup& markup : markups) {
    const auto* start = markup.get_if<RichTextTag>();
    if (start && start->get_if<CodeBlockTag>()) tag = start->get_if<CodeBlockTag>();
  }
  ASSERT_NE(tag, nullptr);
  // Entry 0 is the paragraph "p"; entries follow the order of the document.
  EXPECT_EQ(with.layout.rich_text_span_layouts()[1].rich_text_range, tag->text_rich_text_range());

  const Walked without = walk(markdown, [](Hooks& hooks) { hooks.render_code_block = nullptr; });
  EXPECT_EQ(without.outline, R"(root[paragraph[("p")]])");
  EXPECT_EQ(without.layout.rich_text_span_layouts().size(), 1u);
}

// Positions are written as the source offset, then the rich offset. "Hi **there**" ends its text
// at source 10 but rich 8, since the opening "**" counts in the source only. The closing "**" and
// the blank line bring the source to 14, while the rich text grows by one byte for the line end,
// giving (14, 9).
TEST(RichTextWalk, TheLayoutHoldsOneEntryPerSpanWithItsDocumentRangeAndEveryLink) {
  const std::string_view markdown = "Hi **there**\n\nsee [docs](https://e.x/d) now";
  const Walked walked = walk(markdown);
  const auto& spans = walked.layout.rich_text_span_layouts();
  ASSERT_EQ(spans.size(), 2u);
  // "Hi " from (0, 0) to the end of "there" at (10, 8); the second span
  // starts after the first paragraph's line end.
  EXPECT_EQ(spans[0].rich_text_range, RichTextIx::new_range({0, 0}, {10, 8}));
  EXPECT_EQ(spans[1].rich_text_range.start, (RichTextIx{14, 9}));
  ASSERT_EQ(walked.layout.span_links().size(), 1u);
  EXPECT_EQ(std::string_view(walked.layout.span_links()[0].url), "https://e.x/d");
  // A link's range is in source bytes and covers its label without the brackets or the URL, here
  // 19..23, so it can cut the markdown directly.
  const xstd::Range link = walked.layout.span_links()[0].utf8_range;
  EXPECT_EQ(markdown.substr(link.start, link.end - link.start), "docs");

  // A document with no text has no span at all, rather than one empty span.
  const Walked empty = walk("");
  EXPECT_TRUE(empty.layout.rich_text_span_layouts().empty());
  EXPECT_TRUE(empty.layout.span_links().empty());
  EXPECT_TRUE(empty.layout.text_rich_text_ranges().empty());
  EXPECT_TRUE(empty.layout.tag_text_rich_text_ranges().empty());
}

// Text inside embedded HTML does not show and leaves an empty paragraph
// behind; the spans after it still show their own stretch of the document,
// which is what clicks, links and copies are measured against.
TEST(RichTextWalk, SpansAfterHtmlTextStartWhereTheirOwnTextStarts) {
  const struct {
    std::string_view name;
    std::string_view markdown;
  } cases[] = {
      {"a div with a class and text",
       "Intro.\n\n<div class=\"text-red-500\">a div with a class</div>\n\nLast [l](https://e.x)"},
      {"details and summary", "<details>\n<summary>More</summary>\n\nLast words, folded\n\n</details>\n"},
      {"a paragraph element", "<p align=\"center\">centred</p>\n\nLast words"},
      {"a comment", "Intro.\n\n<!-- a note -->\n\nLast words"},
      {"inline HTML in a paragraph", "Intro <span>with</span> <b>tags</b>.\n\nLast words"},
  };
  for (const auto& c : cases) {
    // Each case has "Last" once, at the start of its final visible text, so this source offset
    // picks out the run to look for.
    const std::size_t last = c.markdown.rfind("Last");
    std::optional<RichTextIx> last_run_start;
    // The expected start comes from the parsed run, not from numbers written by hand, because its
    // rich offset depends on how the HTML before it is counted.
    for (const RichTextMarkup& markup : rich_text_markups_from_markdown(c.markdown)) {
      const auto* run = markup.get_if<RichTextMarkup::Text>();
      if (run && run->rich_text_range.start.tag_text_utf8_ix == last) last_run_start = run->rich_text_range.start;
    }
    ASSERT_TRUE(last_run_start) << c.name;
    const Walked walked = walk(c.markdown);
    ASSERT_FALSE(walked.layout.rich_text_span_layouts().empty()) << c.name;
    // Compares both offsets of the position. A span that took its start from the empty paragraph
    // left by the HTML would begin at the origin and fail here.
    EXPECT_EQ(walked.layout.rich_text_span_layouts().back().rich_text_range.start, *last_run_start) << c.name;
  }
}

// The two tables differ in their column count, so a row or cell that was handed the earlier table
// shows the wrong number.
TEST(RichTextWalk, RowsAndCellsReceiveTheTableTheyAreIn) {
  const std::string outline = shape(
      "| a | b |\n|---|---|\n| 1 | 2 |\n\n"
      "| x | y | z |\n|---|---|---|\n| 7 | 8 | 9 |");
  EXPECT_THAT(outline, ::testing::HasSubstr("table_row 0 of 2 columns[table_cell 0 of 2 columns"));
  EXPECT_THAT(outline, ::testing::HasSubstr("table_row 0 of 3 columns[table_cell 0 of 3 columns"));
  EXPECT_THAT(outline, ::testing::Not(::testing::HasSubstr("table_row 0 of 3 columns[table_cell 0 of 2")));
}

// "lead " comes before any container is open. It must neither be dropped nor drawn into the
// paragraph that follows, and it gets a span of its own.
TEST(RichTextWalk, TextBeforeTheFirstTagLandsInTheRoot) {
  const std::string_view text = "lead para";
  const Walked walked = walk_markups(text, {
                                               RichTextMarkup::Text{RichTextIx::new_range({0, 0}, {5, 5})},
                                               RichTextTag(RichTextTag::Paragraph{{5, 5}}),
                                               RichTextMarkup::Text{RichTextIx::new_range({5, 5}, {9, 9})},
                                               RichTextTagEnd(RichTextTagEnd::Paragraph{{9, 9}}),
                                           });
  EXPECT_EQ(walked.outline, R"(root[("lead ") paragraph[("para")]])");
}

TEST(RichTextWalk, UnbalancedTagsWarnOnceAndShowTheInnermostComponent) {
  // Has to stand before the walk, as the warning is logged while the document is built.
  xlog::testing::LogCapture capture;
  const std::string_view text = "ab";
  const Walked walked = walk_markups(text, {
                                               RichTextTag(RichTextTag::Paragraph{{0, 0}}),
                                               RichTextMarkup::Text{RichTextIx::new_range({0, 0}, {1, 1})},
                                               RichTextTag(RichTextTag::Blockquote{{1, 1}}),
                                               RichTextMarkup::Text{RichTextIx::new_range({1, 1}, {2, 2})},
                                           });
  // Neither start has an end, so the root, the paragraph and the quote are all still open, which
  // is the 3 in the warning. Only the innermost is shown, so "a", held by the paragraph, is absent
  // from the outline.
  EXPECT_EQ(walked.outline, R"(blockquote[("b")])");
  EXPECT_THAT(capture.messages(xlog::Level::Warn),
              ::testing::ElementsAre("RichTextComponentBuilder should have exactly one component, found 3"));
}

std::string piece_times(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// How deep the boxes of an outline that hold something nest, the root counted.
std::size_t outline_depth(std::string_view outline) {
  // Brackets between quotation marks are shown text and do not count. The outline must be balanced
  // and its text free of quotation marks, or the count goes astray. An empty box prints no
  // brackets and so adds no level, while the "[ ]" of a task box would count as one.
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool quoted = false;
  for (const char c : outline) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '[') deepest = std::max(deepest, ++depth);
    if (c == ']') --depth;
  }
  return deepest;
}

// The nesting goes far past the limit by way of quotes, lists, a mix of both, and HTML boxes with
// quotes inside, since each of these opens containers. The text at the bottom has to survive
// whatever was flattened above it.
TEST(RichTextWalk, ContainersPastTheDepthLimitAreShownFlatWithTheirText) {
  const struct {
    std::string_view name;
    std::string markdown;
    std::string_view text;
  } cases[] = {
      {"100,000 nested quotes", piece_times(">", 100'000) + " deep", "deep\")"},
      {"100,000 nested lists", piece_times("- ", 100'000) + "deep", "deep\")"},
      {"quotes mixed with lists", piece_times("> - ", 20'000) + "deep", "deep\")"},
      {"boxes of HTML", piece_times("<div>", 1'000) + "\n\n" + piece_times("> ", 30) + "deep", "(\"deep\")"},
  };
  for (const auto& c : cases) {
    const Walked walked = walk(c.markdown);
    EXPECT_LE(outline_depth(walked.outline), kMaxRichTextDepth) << c.name;
    // The first three cases check only the end of a run, so other text may come before "deep" in
    // it. The HTML case asks for a span that holds "deep" alone.
    EXPECT_THAT(walked.outline, ::testing::HasSubstr(c.text)) << c.name;
  }

  // Up to the limit every box of HTML has its component; one more and the
  // innermost (the paragraph its text stands for) is shown flat.
  const std::size_t boxes = kMaxRichTextDepth - 2;  // the root and the paragraph besides
  // The "x" does not show, so its paragraph is empty and prints without brackets. Were the limit
  // 5, three boxes would give root[div[div[div[paragraph]]]], with four closing brackets: one for
  // each box and one for the root.
  EXPECT_EQ(walk(piece_times("<div>", boxes) + "x").outline,
            "root[" + piece_times("div[", boxes) + "paragraph" + piece_times("]", boxes + 1));
  // The extra box takes the last level and is itself empty, so it too prints without brackets and
  // the number of closing brackets stays the same.
  EXPECT_EQ(walk(piece_times("<div>", boxes + 1) + "x").outline,
            "root[" + piece_times("div[", boxes) + "div" + piece_times("]", boxes + 1));
}

// Built by hand so that the quotes alone use up the depth. The piece covers all 14 bytes of the
// text, the line end included, though the outline shows the code without that line end.
TEST(RichTextWalk, ACodeBlockTooDeepForABlockOfItsOwnReadsAsPlainText) {
  const std::string_view text = "let deep = 1;\n";
  CodeBlockTag code = rich_text_code_block_tag(std::nullopt, {0, 0}, {});
  code.add_piece_(RichTextIx::new_range({0, 0}, {14, 14}));
  std::vector<RichTextMarkup> markups;
  // The root counts as a level, so the last of these quotes already has no component of its own,
  // and the code block after it is past the limit as well.
  for (std::size_t i = 0; i < kMaxRichTextDepth; ++i) markups.emplace_back(RichTextTag(RichTextTag::Blockquote{{0, 0}}));
  markups.emplace_back(RichTextTag(code));
  markups.emplace_back(RichTextTagEnd(RichTextTagEnd::CodeBlock{{14, 14}}));
  // Each start gets its end, the flattened quote's included, so the walk closes in balance and the
  // root is what remains.
  for (std::size_t i = 0; i < kMaxRichTextDepth; ++i) markups.emplace_back(RichTextTagEnd(RichTextTagEnd::Blockquote{}));

  const Walked walked = walk_markups(text, std::move(markups));
  // One bracket closes each quote that has a component, one fewer than the limit, and one more
  // closes the root.
  EXPECT_EQ(walked.outline, "root[" + piece_times("blockquote[", kMaxRichTextDepth - 1) + R"(("let deep = 1;"))" +
                                piece_times("]", kMaxRichTextDepth));
  // The plain text keeps its place in the index, as the block's code does.
  ASSERT_EQ(walked.layout.rich_text_span_layouts().size(), 1u);
  EXPECT_EQ(walked.layout.rich_text_span_layouts()[0].rich_text_range, code.text_rich_text_range());
}

TEST(RichTextWalk, TheRootStyleRunsOnceOnTheRootOnly) {
  // Counted through a reference, so the callback must run before this test's locals go; it does,
  // as the build happens inside `with_app` below.
  int calls = 0;
  const zuda::style::StyleCallback root_style =
      std::make_shared<const std::function<void(zuda::style::StyleRefinement&)>>(
          [&](zuda::style::StyleRefinement& style) {
            ++calls;
            style.opacity = 0.5f;
          });
  // Filled with copies inside the application, because the elements they are read from do not
  // outlast it.
  std::optional<zuda::style::StyleRefinement> root_refinement;
  std::optional<zuda::style::StyleRefinement> paragraph_refinement;
  with_app([&](zuda::App& app) {
    const std::string_view markdown = "a\n\nb";
    const RichTextDocument document{xstd::SharedString(std::string(markdown)),
                                    std::make_shared<const std::vector<RichTextMarkup>>(
                                        rich_text_markups_from_markdown(markdown)),
                                    root_style};
    auto state = RichTextState::new_(document.text, document.rich_text_markups, app);
    const Hooks hooks = *testing::skin_rich_text(state).state_component()->borrow();
    BuiltRichText built = build_rich_text<SkinBox>(document, hooks, app);
    const auto* root = built.element.downcast<SkinBox>();
    root_refinement = root->style();
    // The first child is the paragraph of "a", which stands for the boxes below the root.
    paragraph_refinement = root->children().begin()->downcast<SkinBox>()->style();
    return 0;
  });
  // The document has two paragraphs, so a style run for each box would be counted more than once.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(root_refinement->opacity, 0.5f);
  // Unset, not 1: the root's opacity is not written into the refinements of its children.
  EXPECT_EQ(paragraph_refinement->opacity, std::nullopt);
}

// The form without the underscore returns the component, the one with it changes the component in
// place. Both set the same hook, and the later call wins.
TEST(RichTextHooks, TheImageHookBuiltThenSetInPlaceKeepsTheSecond) {
  with_app([](zuda::App& app) {
    auto state = RichTextState::new_(xstd::SharedString(), std::make_shared<const std::vector<RichTextMarkup>>(), app);
    testing::SkinRichText rich_text = testing::skin_rich_text(state).on_render_image(
        [](const ImageTag&, zuda::App&) { return SkinBox("first"); });
    rich_text.on_render_image_([](const ImageTag&, zuda::App&) { return SkinBox("second"); });
    const Hooks hooks = *rich_text.state_component()->borrow();
    // Calls the stored hook directly, with no document to walk; the name of the box tells which of
    // the two was kept.
    EXPECT_EQ((*hooks.render_image)(rich_text_image_tag(xstd::SharedString("u"), std::nullopt, {}), app).name(),
              "second");
    return 0;
  });
}

}  // namespace
}  // namespace headless::rich_text
