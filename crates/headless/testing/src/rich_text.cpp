/*
 * Makes test text and builds laid-out documents without a window. The corpus splices the fixtures
 * between generated stretches of chat, and the Rust source fills templates from a pseudo-random
 * sequence. lay_out_rich_text turns markdown into markups, joins the text of each block, shapes it
 * with the fake text system and stacks the spans downwards. Each span is stored together with the
 * text it was shaped from, so one index serves span_texts, point() and span_start().
 */
#include "headless/testing/rich_text.h"

#include <array>
#include <memory>
#include <optional>
#include <utility>

#include <fmt/format.h>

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

// Built on the first call and kept for the program's life. The views point at string literals, so
// callers may hold on to them.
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
  // The division rounds down, and only the chat stretches are counted: with 23 fixtures, 2300
  // bytes gives 100 to each stretch, and the fixtures and blank lines come on top. Fewer bytes
  // than fixtures makes each share 0.
  const std::size_t share = bytes / fixtures.size();
  std::string text;
  for (std::size_t i = 0; i < fixtures.size(); ++i) {
    // Each stretch has its own seed, so the stretches differ within one corpus. Neighbouring seeds
    // overlap: the second stretch of seed 1 is asked for with the same arguments as the first of
    // seed 2.
    text += xmarkdown::testing::chat_corpus(seed + static_cast<std::uint32_t>(i), share);
    // A blank line ends an open paragraph, so the fixture starts a block of its own. The fixture
    // with the unterminated fence still runs on into the stretch after it, until some fence closes
    // it.
    text += "\n\n";
    text += fixtures[i];
    text += "\n\n";
  }
  return text;
}

namespace {

// The item kinds of rust_source, each formatted with {0} its number, {1} a
// name and {4} the same as a type's, {2} a second name, {3} a small number.
constexpr std::array<std::string_view, 6> kRustItems = {
    R"rust(/// A {1} record kept by the store, numbered {0}.
#[derive(Debug, Clone, PartialEq)]
pub struct {4}Record{0}<'a> {{
    pub name: &'a str, // borrowed from the request
    pub {2}_count: u32,
    pub tags: Vec<String>,
}}

impl<'a> {4}Record{0}<'a> {{
    pub fn new(name: &'a str) -> Self {{
        let label = format!("record \"{{}}\" #{0}\n", name);
        let total = (0..{3}).map(|x| x * 2).sum::<u32>();
        Self {{ name, {2}_count: total + label.len() as u32, tags: Vec::new() }}
    }}

    pub fn tagged(mut self, tag: impl Into<String>) -> Self {{
        self.tags.push(tag.into());
        self
    }}
}}

)rust",
    R"rust(#[derive(Debug, Clone, Copy, PartialEq, Eq, Hash)]
pub enum {4}State{0} {{
    Idle,
    Running {{ {2}: u64 }},
    Failed(i32),
}}

impl {4}State{0} {{
    /// What the state is called in the log.
    pub fn describe(&self) -> String {{
        match self {{
            Self::Idle => "idle".to_string(),
            Self::Running {{ {2} }} if *{2} > {3} => format!("busy ({{}})", {2}),
            Self::Running {{ {2} }} => format!("running {{}}", {2}),
            Self::Failed(code) => format!("failed with {{code:#x}}"),
        }}
    }}
}}

)rust",
    R"rust(pub trait {4}Source{0}: Send + Sync {{
    type Item;

    fn next_item(&mut self) -> Option<Self::Item>;

    /// Reads at most `limit` items, stopping at the first gap.
    fn take_up_to(&mut self, limit: usize) -> Vec<Self::Item> {{
        let mut items = Vec::with_capacity(limit);
        while items.len() < limit {{
            match self.next_item() {{
                Some(item) => items.push(item),
                None => break,
            }}
        }}
        items
    }}
}}

)rust",
    R"rust(/// Sums the {2} of every line of `input` that parses, skipping the rest.
pub fn sum_{1}_{0}(input: &str) -> Result<i64, std::num::ParseIntError> {{
    let mut total: i64 = 0;
    for (index, line) in input.lines().enumerate() {{
        let trimmed = line.trim();
        if trimmed.is_empty() || trimmed.starts_with('#') {{
            continue;
        }}
        let value: i64 = trimmed.parse()?;
        total += value * (index as i64 % {3} + 1);
    }}
    Ok(total)
}}

)rust",
    R"rust(pub async fn fetch_{1}_{0}(client: &Client, id: u32) -> anyhow::Result<Vec<u8>> {{
    let url = format!("https://example.com/api/{2}/{{id}}?page={3}");
    let response = client.get(&url).send().await?;
    if !response.status().is_success() {{
        anyhow::bail!("request {{}} failed: {{}}", url, response.status());
    }}
    let bytes = response.bytes().await?;
    let pattern = r#"{{"{2}": "\d+"}}"#;
    Ok(bytes.iter().copied().filter(|b| *b != b'\r').chain(pattern.bytes()).collect())
}}

)rust",
    R"rust(#[cfg(test)]
mod tests_{0} {{
    use super::*;

    #[test]
    fn {1}_{2}_round_trips() {{
        let values: Vec<u32> = vec![{3}, 1, 2, 3];
        let doubled: Vec<u32> = values.iter().map(|v| v * 2).collect();
        assert_eq!(doubled.len(), values.len(), "lengths differ");
        assert!(doubled.iter().all(|v| v % 2 == 0));
    }}
}}

)rust",
};

// Each name must begin with a lower-case ASCII letter for capitalised(), and must be valid inside
// a Rust identifier, since the templates join it to others with underscores.
constexpr std::array<std::string_view, 8> kRustNames = {"order", "user", "token", "frame",
                                                         "packet", "entry", "shard", "batch"};

// A name as a type's: its first letter a capital.
std::string capitalised(std::string_view name) {
  std::string type(name);
  // Shifts an ASCII letter from lower to upper case, "order" becoming "Order". This holds only for
  // a first letter from a to z.
  type[0] = static_cast<char>(type[0] - 'a' + 'A');
  return type;
}

}  // namespace

// Appends randomly picked items until the text is long enough. The draws come in a fixed order
// (first name, second name, kind, number), so adding a draw or changing the size of a table
// changes the text that a given seed produces.
std::string rust_source(std::uint32_t seed, std::size_t bytes) {
  std::string text = "use std::collections::HashMap;\nuse std::sync::{Arc, Mutex};\n\n";
  // A linear congruential sequence: enough to vary the items, the same for a seed.
  std::uint64_t state = seed * 6364136223846793005ULL + 1442695040888963407ULL;
  // Steps the sequence and returns an index below `count`, which must not be 0. The top 31 bits
  // are used because the low bits of such a sequence modulo 2^64 repeat after short periods.
  const auto pick = [&](std::size_t count) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::size_t>(state >> 33) % count;
  };
  // The size is tested between items, so the text ends with a whole item and may run past `bytes`
  // by part of one. If the `use` lines alone reach `bytes`, no item is added. The item number goes
  // into the names, which keeps two items of the same kind from clashing.
  for (std::size_t item = 0; text.size() < bytes; ++item) {
    const std::string_view first = kRustNames[pick(kRustNames.size())];
    const std::string_view second = kRustNames[pick(kRustNames.size())];
    const std::string_view kind = kRustItems[pick(kRustItems.size())];
    // The template is chosen at run time, so fmt cannot check it while compiling: a literal brace
    // in kRustItems has to be doubled, or formatting throws here. The number lies between 1 and
    // 64. It is the only draw among the arguments, so their order of evaluation does not affect
    // the text.
    text += fmt::format(fmt::runtime(kind), item, first, second, 1 + pick(64), capitalised(first));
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
  // The fake text system advances half the font size per character, so a 20 px font gives
  // characters 10 px wide.
  run.font_size = px(2 * LaidOutRichText::kCharWidth);
  run.line_height = px(LaidOutRichText::kLineHeight);
  const std::vector<zuda::text_system::LineRun> runs{run};
  // Fills in by hand the state that laying out an element in a window would otherwise provide:
  // line boxes, line height and bounds.
  auto state = layout.state()->borrow_mut();
  state->line_boxes =
      shaper.shape(text, runs, std::nullopt, px(LaidOutRichText::kLineHeight), std::nullopt, std::nullopt, std::nullopt);
  state->line_height = px(LaidOutRichText::kLineHeight);
  float height = 0;
  for (const auto& line_box : state->line_boxes) height += line_box.size().height.value;
  // The height is the sum of the line boxes, so two lines of 20 px make 40 px. The width is 400 px
  // whatever the text, room for 40 characters, and a longer line does not widen it.
  state->bounds = geometry::Bounds<Pixels>{{px(0), px(top)}, {px(400), px(height)}};
  return layout;
}

}  // namespace

geometry::Point<Pixels> LaidOutRichText::point(std::size_t span, std::size_t column, std::size_t row) const {
  // `span` must be a valid index, as it is not checked. The bounds are present because
  // fake_span_layout set them. Column 3 of row 1 in a span at y = 100 gives x = 3.5 * 10 = 35 and
  // y = 100 + 1.5 * 20 = 130; no x origin is added, since the spans start at 0.
  const auto bounds = *layout.rich_text_span_layouts()[span].span_layout.bounds();
  return {px((static_cast<float>(column) + 0.5f) * kCharWidth),
          bounds.origin.y + px((static_cast<float>(row) + 0.5f) * kLineHeight)};
}

std::size_t LaidOutRichText::span_start(std::size_t span) const {
  return layout.rich_text_span_layouts()[span].rich_text_range.start.rich_text_utf8_ix;
}

// Walks the markups in order, collecting text until a block tag opens or closes and then turning
// it into one span. Inline spans do not end the collecting, so a paragraph with bold words in it
// stays a single span.
LaidOutRichText lay_out_rich_text(std::string_view markdown) {
  using namespace rich_text;
  const auto markups = rich_text_markups_from_markdown(markdown);
  LaidOutRichText out{std::string(markdown), {}, {}};
  std::vector<RichTextSpanLayout> spans;
  std::vector<SpanLink> links;
  std::string text;
  // The range covered by the collected text, empty until the first piece arrives. It is reset
  // together with `text`, so the two describe the same block.
  std::optional<RichTextRange> pending;
  float top = LaidOutRichText::kTop;
  const auto add_span = [&](std::string span_text, RichTextRange range) {
    SpanLayout layout = fake_span_layout(span_text, top);
    const auto bounds = *layout.bounds();
    // Places the next span below this one: a single line at 100 ends at 120, and with the 10 px
    // gap the next starts at 130.
    top = bounds.origin.y.value + bounds.size.height.value + LaidOutRichText::kGap;
    spans.emplace_back(layout, range);
    out.span_texts.push_back(std::move(span_text));
  };
  const auto flush = [&] {
    // Tags that follow one another, such as a list and its first item, leave no text between them
    // and so add no span.
    if (!text.empty() && pending) add_span(text, *pending);
    text.clear();
    pending.reset();
  };
  const auto add_text = [&](std::string_view piece, RichTextRange range) {
    if (!pending) pending = range;
    // The range stretches from the start of the first piece to the end of the latest, taking in
    // marks that the text leaves out: for "a **b** c" the text is 5 bytes long, while the range
    // covers 9 bytes of the source.
    pending->end = range.end;
    text += piece;
  };
  const auto source = [&](const RichTextRange& range) {
    // The tag-text offsets index the markdown itself, so a piece is cut straight from the source.
    return markdown.substr(range.start.tag_text_utf8_ix, range.end.tag_text_utf8_ix - range.start.tag_text_utf8_ix);
  };
  for (const RichTextMarkup& markup : markups) {
    if (const auto* run = markup.get_if<RichTextMarkup::Text>()) {
      add_text(source(run->rich_text_range), run->rich_text_range);
    } else if (const auto* soft_break = markup.get_if<RichTextMarkup::SoftBreak>()) {
      const RichTextIx at = soft_break->rich_text_ix;
      // The break counts as one byte both in the source and in the rich text, matching the single
      // newline added.
      add_text("\n", {at, {at.tag_text_utf8_ix + 1, at.rich_text_utf8_ix + 1}});
    } else if (const auto* span = markup.get_if<RichTextSpan>()) {
      if (const auto* code = span->get_if<RichTextSpan::Code>()) {
        add_text(source(code->rich_text_range), code->rich_text_range);
      }
      if (const auto* link = span->get_if<LinkTag>()) links.push_back({link->url, link->utf8_range});
    } else if (markup.get_if<RichTextTag>() || markup.get_if<RichTextTagEnd>()) {
      // What was collected before the tag belongs to the block before it, so it has to become a
      // span before a code block adds its own; otherwise the spans would be out of order.
      flush();
      const auto* tag = markup.get_if<RichTextTag>();
      if (const auto* code = tag ? tag->get_if<CodeBlockTag>() : nullptr) {
        // The code comes from the opening tag and not from text markups. It skips the check in
        // flush(), so an empty code block still gets a span.
        add_span(code->code_text(markdown), code->text_rich_text_range());
      }
    }
  }
  // Text with no tag after it would be lost without this last flush.
  flush();
  // Moves a list into shared, constant storage, the form in which the layout takes its spans and
  // links.
  const auto shared = [](auto list) { return std::make_shared<const decltype(list)>(std::move(list)); };
  out.layout = RichTextLayout(RichTextRangeList(tag_text_rich_text_ranges(markups)),
                              RichTextRangeList(text_rich_text_ranges(markups)),
                              shared(std::move(spans)), shared(std::move(links)));
  return out;
}

}  // namespace headless::testing
