/*
 * Checks how embedded HTML turns into rich text markups, and how size attributes are read as
 * lengths. Most tests call the converter directly with a tag-text range and a running rich offset,
 * which it advances in place while filling a list of markups. The list is compared in its printed
 * form, so a change to the debug format breaks these rows too. The last test goes through the
 * Markdown conversion instead, to show that a whole HTML block arrives in one piece.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "rich_text/html.h"
#include "support.h"

namespace headless::rich_text::tests {
namespace {

using ::testing::ElementsAreArray;

// One fragment with the printed markups it must give, in order. An empty list means that the
// fragment yields no markup, though it may still advance the rich offset.
struct HtmlCase {
  std::string_view name;
  std::string_view html;
  std::vector<std::string> markups;
  std::size_t rich_offset_after;  // from 10
};

// The HTML is at 100..140 of the tag text, the rich offset 10 before it.
TEST(EmbeddedHtml, Table) {
  // Start tags carry tag-text offset 100 and end tags 140, wherever the element stands inside the
  // fragment. Only the rich offset moves within it: in the box row the first line feed takes it
  // from 10 to 11, where the image sits, and the second to 12, where the box ends.
  const HtmlCase cases[] = {
      {"explicit sizes win over size classes",
       R"(<img src="a.png" alt="A" width="320" class="w-[100px] h-[2rem]">)",
       {R"(Tag(Image(ImageTag { url: "a.png", title: None, alt_text: Some("A"), rich_text_ix: (100, 10), style: StyleRefinement { size: SizeRefinement { width: Some(320px), height: Some(2rem) }, .. }, image_style: ImageStyle { grayscale: false, object_fit: Contain, .. }, class: Some("w-[100px] h-[2rem]") })))",
        "TagEnd(Image((140, 10)))"},
       10},
      {"a box around an image, line feeds between them",
       "<div class=\"flex\">\n<img src=\"a.png\" title=\"t\" height=\"40%\">\n</div>",
       {R"(Tag(Div(DivTag { rich_text_ix: (100, 10), style: StyleRefinement { display: Some(Flex), .. }, class: None })))",
        R"(Tag(Image(ImageTag { url: "a.png", title: Some("t"), alt_text: None, rich_text_ix: (100, 11), style: StyleRefinement { size: SizeRefinement { height: Some(40%), .. }, .. }, image_style: ImageStyle { grayscale: false, object_fit: Contain, .. }, class: None })))",
        "TagEnd(Image((140, 11)))", "TagEnd(Div(DivTagEnd { rich_text_ix: (140, 12) }))"},
       12},
      {"text does not show: an empty paragraph at the origin, no offset",
       "<span>x</span>",
       {"Tag(Paragraph((0, 0)))", "Text { rich_text_range: (0, 0)..(0, 0) }", "TagEnd(Paragraph((0, 0)))"},
       10},
      {"a lone line feed between elements counts one byte", "<b></b>\n<i></i>", {}, 11},
      {"an embed without a source makes nothing", R"(<embed type="application/pdf">)", {}, 10},
      {"an embed",
       R"(<embed src="f.pdf" name="F" type="application/pdf" class="block">)",
       {R"(Tag(Embed(EmbedTag { rich_text_ix: (100, 10), name: Some("F"), url: "f.pdf", mime_type: Some("application/pdf"), style: StyleRefinement { display: Some(Block), .. } })))",
        "TagEnd(Embed((140, 10)))"},
       10},
      {"audio keeps no tracks and its content is not read",
       "<audio controls><source src=\"a.mp3\"><img src=\"x.png\">text</audio>",
       {"Tag(Audio(AudioTag { tracks: [], rich_text_ix: (100, 10) }))",
        "TagEnd(Audio(AudioTagEnd { rich_text_ix: (140, 10) }))"},
       10},
      {"an image without a source, comments, unknown and unclosed elements",
       "<img alt=\"x\"><!-- note --><my-box><p><img src=\"b.png\"></my-box>",
       {R"(Tag(Image(ImageTag { url: "b.png", title: None, alt_text: None, rich_text_ix: (100, 10), style: StyleRefinement { .. }, image_style: ImageStyle { grayscale: false, object_fit: Contain, .. }, class: None })))",
        "TagEnd(Image((140, 10)))"},
       10},
      {"attribute names in any case; the first of a name counts",
       R"(<IMG SRC="first.png" src="second.png">)",
       {R"(Tag(Image(ImageTag { url: "first.png", title: None, alt_text: None, rich_text_ix: (100, 10), style: StyleRefinement { .. }, image_style: ImageStyle { grayscale: false, object_fit: Contain, .. }, class: None })))",
        "TagEnd(Image((140, 10)))"},
       10},
  };
  for (const HtmlCase& c : cases) {
    std::vector<RichTextMarkup> markups;
    // Passed by reference and advanced by the call. Starting at 10 rather than 0 shows that
    // offsets continue from the caller's value, and that the empty paragraph's (0, 0) does not
    // come from it.
    std::size_t rich_offset = 10;
    compute_html(100, 140, rich_offset, c.html, markups);
    EXPECT_THAT(debug_lines(markups), ElementsAreArray(c.markups)) << c.name;
    EXPECT_EQ(rich_offset, c.rich_offset_after) << c.name;
  }
}

TEST(EmbeddedHtml, DeepNestingIsCutBeforeTheParserSeesIt) {
  std::string html;
  // The tags are never closed, so the image would stand 10,000 levels deep. Bold elements make no
  // markup of their own, which is why the list can be expected to be empty.
  for (int i = 0; i < 10'000; ++i) html += "<b>";
  html += "<img src=\"late.png\">";
  std::vector<RichTextMarkup> markups;
  std::size_t rich_offset = 0;
  compute_html(0, html.size(), rich_offset, html, markups);
  EXPECT_TRUE(markups.empty()) << "the image past the bound is not read";
}

TEST(EmbeddedHtml, LengthsOfSizeAttributes) {
  using geometry::DefiniteLength;
  struct Case {
    std::string_view text;
    // Empty when the text is no length at all, as opposed to a length of zero.
    std::optional<DefiniteLength> length;
  };
  // A bare number counts as pixels, and a repeated unit is dropped as a whole, so "40pxpx" gives
  // 40 px. Spaces on either side, other units and a unit without a number give nothing. "inf" and
  // "nan%" are refused as well, although common float parsers accept such words.
  const Case cases[] = {
      {"40%", geometry::relative(0.4f)},  {"40%%", geometry::relative(0.4f)}, {"40px", geometry::px(40)},
      {"40", geometry::px(40)},           {"40pxpx", geometry::px(40)},       {"1.5", geometry::px(1.5f)},
      {"1e2", geometry::px(100)},         {" 40", std::nullopt},              {"40 ", std::nullopt},
      {"40em", std::nullopt},             {"px", std::nullopt},               {"", std::nullopt},
      {"inf", std::nullopt},              {"nan%", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(length_from_string(xstd::SharedString(c.text)), c.length) << c.text;
  }
}

TEST(EmbeddedHtml, TheMarkdownHtmlBlockIsReadAsOneFragment) {
  // The image sits inside the box; the box ends where the block does.
  const auto lines = converted("<div class=\"p-1\">\n<img src=\"a.png\">\n</div>\n");
  // Stops the test here on a mismatch, since the checks below index up to the fourth line.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_THAT(lines[0], ::testing::StartsWith("Tag(Div(DivTag { rich_text_ix: (0, 0)"));
  EXPECT_THAT(lines[1], ::testing::StartsWith("Tag(Image(ImageTag { url: \"a.png\""));
  // 43 is the length of the whole block: 17 bytes for the opening tag, 17 for the image, 6 for the
  // closing tag and 3 line feeds. The rich offset is 2 because just two of those line feeds lie
  // inside the box.
  EXPECT_EQ(lines[3], "TagEnd(Div(DivTagEnd { rich_text_ix: (43, 2) }))");
}

}  // namespace
}  // namespace headless::rich_text::tests
