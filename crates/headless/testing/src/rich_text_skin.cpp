/*
 * Builds a rich text whose hooks return named boxes, and prints such a tree as text. The hooks put
 * what they are given (level, index, url) into the box's name, and the inline hooks return text
 * styles that end up in the runs of a span. outline() walks the tree and reads both back, so the
 * styles set by the hooks and the marks tested in run_marks() have to stay in step.
 */
#include "headless/testing/rich_text_skin.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/core.h>

#include "color/hsla.h"
#include "geometry/pixels.h"
#include "headless/typography/typography.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/span.h"
#include "zuda/style/text_decoration.h"

namespace headless::testing {

namespace {

using rich_text::RichTextState;
using rich_text::RichTextStateComponent;
using zuda::app::App;
using zuda::style::TextStyleRefinement;

// The marks come in a fixed order whatever order the styles were applied in, so bold italic text
// is "!*" and not "*!". A run without a style has none.
std::string run_marks(const zuda::style::SpanStyleRun& run) {
  std::string marks;
  if (!run.span_style) return marks;
  const zuda::style::SpanStyle& style = *run.span_style;
  // Bold starts at weight 700; a semi-bold 600 gets no mark.
  if (style.font_weight && style.font_weight->value >= 700.0f) marks += '!';
  if (style.font_style == zuda::font::FontStyle::Italic) marks += '*';
  if (style.strikethrough) marks += '~';
  if (style.underline) marks += '_';
  // Any background counts as code, which works because inline code is the one hook here that sets
  // a background itself.
  if (style.background_color) marks += '`';
  return marks;
}

std::string span_outline(const zuda::element::Span& span) {
  const std::string_view text(span.text());
  std::string out = "(";
  // Without runs the whole text is one piece. The debug format quotes and escapes it, so a newline
  // shows as \n; the pieces of a span with runs are written as they are.
  if (!span.span_style_runs()) return fmt::format("({:?})", text);
  std::size_t at = 0;
  for (const zuda::style::SpanStyleRun& run : *span.span_style_runs()) {
    if (at != 0) out += '|';
    // Runs lie end to end and their lengths are in bytes: "a b" with a plain run of 2 and a bold
    // run of 1 gives ("a "|"!b").
    out += fmt::format("\"{}{}\"", run_marks(run), text.substr(at, run.len));
    at += run.len;
  }
  return out + ")";
}

}  // namespace

SkinBox SkinBox::on_style(const std::optional<zuda::style::StyleCallback>& callback) && {
  if (callback) style_.on_style_(*callback);
  return std::move(*this);
}

zuda::components::Div SkinBox::render(zuda::window::Window&, App&) {
  zuda::components::Div box = zuda::components::div();
  box.style().refine(style_);
  // The children are moved into the Div, so the box has given them up after one render; take the
  // outline of a tree before it is drawn.
  return std::move(box).children(std::move(children_));
}

// `box` captures nothing, so each hook holds its own copy. The names given here are what outline()
// prints, and changing one changes the expected text of tests that compare outlines.
SkinRichText skin_rich_text(zuda::util::SharedCell<RichTextState> state) {
  const auto box = [](std::string name) { return SkinBox(std::move(name)); };
  return SkinRichText(std::move(state), RichTextStateComponent<SkinBox>::new_([box](App&) { return box("root"); }))
      .on_render_heading([box](xsystem::xtext::HeadingLevel level, App&) {
        return box(fmt::format("heading {}", static_cast<int>(level)));
      })
      .on_render_paragraph([box](App&) { return box("paragraph"); })
      .on_render_blockquote([box](App&) { return box("blockquote"); })
      .on_render_code_block([](std::string_view code, const rich_text::CodeBlockTag& tag, App&) {
        SkinBox block("code_block");
        block.child_(zuda::element::span(xstd::SharedString(std::string(code))).set_span_layout(tag.span_layout));
        return block;
      })
      .on_render_list([box](rich_text::ListTag list, App&) {
        // The start number appears only when the list has one, which keeps the two kinds of list
        // apart in an outline.
        return box(list.start_ix ? fmt::format("list start={} level={}", *list.start_ix, list.list_level)
                                 : fmt::format("list level={}", list.list_level));
      })
      .on_render_list_item([box](App&) { return box("list_item"); })
      .on_render_table([box](const rich_text::TableTag& table, App&) {
        return box(fmt::format("table of {} columns", table.column_count()));
      })
      .on_render_table_head([box](App&) { return box("table_head"); })
      .on_render_table_row([box](const rich_text::TableRowTag& row, const rich_text::TableTag& table, App&) {
        // The first number is the row's own index and the second the table's column count, so
        // "table_row 1 of 2 columns" says nothing about how many rows there are.
        return box(fmt::format("table_row {} of {} columns", row.row_ix, table.column_count()));
      })
      .on_render_table_cell([box](const rich_text::TableCellTag& cell, const rich_text::TableTag& table, App&) {
        return box(fmt::format("table_cell {} of {} columns", cell.column_ix, table.column_count()));
      })
      .on_render_div([box](const rich_text::DivTag&, App&) { return box("div"); })
      .on_render_rule([box](App&) { return box("rule"); })
      .on_render_image([box](const rich_text::ImageTag& image, App&) {
        return box(fmt::format("image {}", std::string_view(image.url)));
      })
      .on_render_code([](std::string_view, App&) {
        TextStyleRefinement style;
        // The colour itself is not printed; having a background is what gives the run its "`"
        // mark.
        style.background_color = color::opaque_grey(0.9f, 1.0f);
        return style;
      })
      .on_render_emphasis([](App&) { return typography::emphasis_text_style(); })
      .on_render_strong([](App&) { return typography::strong_text_style(); })
      .on_render_strikethrough([](App&) { return typography::strikethrough_text_style(); })
      .on_render_link([](App&) {
        TextStyleRefinement style;
        style.underline = zuda::style::UnderlineStyle{.thickness = geometry::px_1(), .color = std::nullopt, .wavy = false};
        return style;
      })
      .on_render_embed_([box](const rich_text::EmbedTag& embed, App&) {
        return box(fmt::format("embed {}", std::string_view(embed.url)));
      })
      .on_render_task_list_marker_([box](SkinBox& list, bool checked, App&) {
        // This hook returns nothing and adds the marker to the list it is handed, which is why the
        // marker is a sibling of the item and not inside it.
        list.child_(box(checked ? "task [x]" : "task [ ]"));
      });
}

zuda::entity::Entity<SkinRichText> skin_rich_text_entity(zuda::util::SharedCell<RichTextState> state, App& app) {
  return app.new_entity<SkinRichText>([&](zuda::entity::Context<SkinRichText>&) { return skin_rich_text(state); });
}

// Works depth first, calling itself for each child. A box "a" holding an empty box "b" and a plain
// span "x" gives a[b ("x")].
std::string outline(const zuda::element::AnyElement& element) {
  if (const auto* span = element.downcast<zuda::element::Span>()) return span_outline(*span);
  const auto* box = element.downcast<SkinBox>();
  if (!box) return "?";
  std::string out = box->name();
  // A box without children is its name alone, with no empty brackets.
  if (box->children().size() == 0) return out;
  out += '[';
  bool first = true;
  for (const zuda::element::AnyElement& child : box->children()) {
    if (!first) out += ' ';
    first = false;
    out += outline(child);
  }
  return out + ']';
}

}  // namespace headless::testing
