#include "headless/testing/rich_text.h"

#include <memory>
#include <optional>
#include <utility>

#include "headless/rich_text/markdown.h"
#include "headless/rich_text/rich_text_markup.h"
#include "xmarkdown/testing/chat_corpus.h"
#include "zuda/element/span_layout_state.h"
#include "zuda/testing/fake_text_system.h"
#include "zuda/text_system/line_run.h"
#include "zuda/text_system/text_shaper.h"

namespace headless::testing {

using geometry::Pixels;
using geometry::px;
using rich_text::RichTextIx;
using rich_text::RichTextMarkup;
using rich_text::RichTextRange;
using zuda::element::SpanLayout;
using zuda::element::SpanLink;

const std::vector<std::string_view>& rich_text_fixtures() {
  static const std::vector<std::string_view> fixtures = {
      "",
      "a  \nb",
      "&amp; \"q\" -- x\\*",
      "don't \"quote\" -- dash... and `` a`b `` and ` a `",
      "1. a\n\n   ```sh\n   x\n   y\n   ```\n2. b\n",
      "> ```\n> code\n> more\n> ```\n> after\n",
      "```\nab",
      "    indented\n    code\n\ntext\n",
      "# Heading é",
      "- a\n  - b\n    - c\n- d\n",
      "[**bold** link `code` end](https://a.b) and https://c.d/e. mail a@b.cd!",
      "![plain *emphasised*](a.png \"T\") ![don't &amp; x](b.png)",
      "| a | b |\n|:--|--:|\n| 1 | 2 |\n| 3 | 4 |\n\n| head |\n| --- |\n",
      "<img title=\"cat.png\" src=\"file:///a%20b/x.png\" class=\"user-content\" />\n\ntext\n",
      "para one\n\n<div class=\"flex gap-2\">\n<img src=\"a.png\" width=\"40%\">\n<span>x</span>\n</div>\n\npara two\n",
      "a <img src=\"i.png\" class=\"rounded-lg object-cover\"> b <embed src=\"e.pdf\" type=\"application/pdf\"> c\n",
      "<audio><source src=\"a.mp3\"></audio>\n\n<p>hidden</p>\n\nshown\n",
      "Term\n: Definition\n\n[^1]: Note\n\nRef[^1] $x^2$ and\n\n$$\ny\n$$\n",
      "---\ntitle: x\n---\n\n- [x] done\n- [ ] todo\n\n***\n",
      "* * *\n\n~~gone~~ ___both___ \\[not a link\\]\n",
      "Soft\nbreak and hard\\\nbreak\r\nwith CRLF\r\n",
      "[ref]\n\n[ref]: https://r.e \"title\"\n",
      "<https://auto.link> <me@mail.org>\n",
  };
  return fixtures;
}

std::string rich_text_corpus(std::uint32_t seed, std::size_t bytes) {
  const auto& fixtures = rich_text_fixtures();
  const std::size_t share = bytes / fixtures.size();
  std::string text;
  for (std::size_t i = 0; i < fixtures.size(); ++i) {
    text += xmarkdown::testing::chat_corpus(seed + static_cast<std::uint32_t>(i), share);
    text += "\n\n";
    text += fixtures[i];
    text += "\n\n";
  }
  return text;
}

namespace {

// A span layout of `text` with its top-left corner at (0, top).
SpanLayout fake_span_layout(std::string_view text, float top) {
  SpanLayout layout;
  zuda::text_system::TextShaper shaper(std::make_shared<zuda::testing::FakeTextSystem>());
  zuda::text_system::LineRun run;
  run.len = text.size();
  run.font_size = px(2 * LaidOutRichText::kCharWidth);
  run.line_height = px(LaidOutRichText::kLineHeight);
  const std::vector<zuda::text_system::LineRun> runs{run};
  auto state = layout.state()->borrow_mut();
  state->line_boxes =
      shaper.shape(text, runs, std::nullopt, px(LaidOutRichText::kLineHeight), std::nullopt, std::nullopt, std::nullopt);
  state->line_height = px(LaidOutRichText::kLineHeight);
  float height = 0;
  for (const auto& line_box : state->line_boxes) height += line_box.size().height.value;
  state->bounds = geometry::Bounds<Pixels>{{px(0), px(top)}, {px(400), px(height)}};
  return layout;
}

}  // namespace

geometry::Point<Pixels> LaidOutRichText::point(std::size_t span, std::size_t column, std::size_t row) const {
  const auto bounds = *layout.rich_text_span_layouts()[span].span_layout.bounds();
  return {px((static_cast<float>(column) + 0.5f) * kCharWidth),
          bounds.origin.y + px((static_cast<float>(row) + 0.5f) * kLineHeight)};
}

std::size_t LaidOutRichText::span_start(std::size_t span) const {
  return layout.rich_text_span_layouts()[span].rich_text_range.start.rich_text_utf8_ix;
}

LaidOutRichText lay_out_rich_text(std::string_view markdown) {
  using namespace rich_text;
  const auto markups = rich_text_markups_from_markdown(markdown);
  LaidOutRichText out{std::string(markdown), {}, {}};
  std::vector<RichTextSpanLayout> spans;
  std::vector<SpanLink> links;
  std::string text;
  std::optional<RichTextRange> pending;
  float top = LaidOutRichText::kTop;
  const auto add_span = [&](std::string span_text, RichTextRange range) {
    SpanLayout layout = fake_span_layout(span_text, top);
    const auto bounds = *layout.bounds();
    top = bounds.origin.y.value + bounds.size.height.value + LaidOutRichText::kGap;
    spans.emplace_back(layout, range);
    out.span_texts.push_back(std::move(span_text));
  };
  const auto flush = [&] {
    if (!text.empty() && pending) add_span(text, *pending);
    text.clear();
    pending.reset();
  };
  const auto add_text = [&](std::string_view piece, RichTextRange range) {
    if (!pending) pending = range;
    pending->end = range.end;
    text += piece;
  };
  const auto source = [&](const RichTextRange& range) {
    return markdown.substr(range.start.tag_text_utf8_ix, range.end.tag_text_utf8_ix - range.start.tag_text_utf8_ix);
  };
  for (const RichTextMarkup& markup : markups) {
    if (const auto* run = markup.get_if<RichTextMarkup::Text>()) {
      add_text(source(run->rich_text_range), run->rich_text_range);
    } else if (const auto* soft_break = markup.get_if<RichTextMarkup::SoftBreak>()) {
      const RichTextIx at = soft_break->rich_text_ix;
      add_text("\n", {at, {at.tag_text_utf8_ix + 1, at.rich_text_utf8_ix + 1}});
    } else if (const auto* span = markup.get_if<RichTextSpan>()) {
      if (const auto* code = span->get_if<RichTextSpan::Code>()) {
        add_text(source(code->rich_text_range), code->rich_text_range);
      }
      if (const auto* link = span->get_if<LinkTag>()) links.push_back({link->url, link->utf8_range});
    } else if (markup.get_if<RichTextTag>() || markup.get_if<RichTextTagEnd>()) {
      flush();
      const auto* tag = markup.get_if<RichTextTag>();
      if (const auto* code = tag ? tag->get_if<CodeBlockTag>() : nullptr) {
        add_span(code->code_text(markdown), code->text_rich_text_range());
      }
    }
  }
  flush();
  const auto shared = [](auto list) { return std::make_shared<const decltype(list)>(std::move(list)); };
  out.layout = RichTextLayout(shared(tag_text_rich_text_ranges(markups)), shared(text_rich_text_ranges(markups)),
                              shared(std::move(spans)), shared(std::move(links)));
  return out;
}

}  // namespace headless::testing
