/*
 * Supplies the themed parts of a rich text view. Each function turns one kind of tag into a styled
 * element and wraps it in a RichTextComponent marked with its Kind. rich_text_entity_from_state
 * hands them all to one RichText as callbacks, along with the inline text styles. The parts look
 * the theme up in the app whenever they are built, while the selection colour is read once, when
 * the entity is created, and stored in the shared state.
 */
#include "radix_themes/xrich_text/rich_text.h"

#include <cstdint>
#include <string>
#include <utility>

#include "geometry/rems.h"
#include "radix_themes/typography/inline_typography.h"
#include "radix_themes/xtheme/theme.h"
#include "xfile/image_source.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/img.h"
#include "zuda/entity/context.h"

namespace radix_themes::xrich_text {

namespace {

using headless::rich_text::RichTextStateComponent;
using Kind = RichTextComponent::Kind;
using zuda::app::App;
using zuda::components::Div;
using zuda::components::div;
using zuda::style::StyleRefinement;
using zuda::style::TextStyleRefinement;

const xtheme::Theme& theme_of(App& app) { return app.global<xtheme::Theme>(); }

// The plain scale rather than the alpha one, so lines and fills made from it do not take their
// shade from the alpha steps.
const color::ColorScale& gray_scale(const xtheme::Theme& theme) {
  return theme.theme_polychromy().color_scale(xtheme::ColorVariant::Gray).scale;
}

geometry::AbsoluteLength px_length(float pixels) { return geometry::AbsoluteLength(geometry::px(pixels)); }

RichTextComponent root(App&) {
  Div box = div();
  StyleRefinement& style = box.style();
  style.display = xlayout::Display::Flex;
  style.flex_direction = xlayout::FlexDirection::Column;
  // Blocks in the column stand one rem apart, 16 pixels at a 16-pixel rem, so the parts need no
  // outer margin for basic spacing.
  style.gap.width = style.gap.height = geometry::DefiniteLength(geometry::rems(1.0f));
  // A word wider than the column (an address, a hash, a path) breaks where
  // it meets the edge; code blocks do not wrap and scroll instead.
  style.text.emplace().overflow_wrap = zuda::style::OverflowWrap::WrapBreakWord;
  return RichTextComponent::of<Kind::RootBox>(std::move(box));
}

RichTextComponent image(const headless::rich_text::ImageTag&, App& app) {
  const xtheme::Theme& theme = theme_of(app);
  // The picture is created with an empty source; what is settled here is how it fits. It fills its
  // box and is contained in it, keeping its proportions.
  zuda::components::Img picture =
      zuda::components::img(xfile::empty_image_source()).size_full().object_fit(zuda::style::ObjectFit::Contain);
  const geometry::AbsoluteLength radius(theme.radius().resolve(theme.radius_scale()[2]));
  picture.style().corner_radii = geometry::CornersRefinement<geometry::AbsoluteLength>::all(radius);
  Div box = div();
  // Three fifths of the parent's width, held between 200 and 400 pixels. A 500-pixel column gives
  // 300, a 1000-pixel one stops at 400, and a 300-pixel one is raised from 180 to 200.
  box.style().size.width = geometry::Length(geometry::relative(0.6f));
  box.style().min_size.width = geometry::Length(px_length(200));
  box.style().max_size.width = geometry::Length(px_length(400));
  return RichTextComponent::of<Kind::ImageBox>(std::move(box).child(std::move(picture)));
}

RichTextComponent heading(xsystem::xtext::HeadingLevel level, App&) {
  const auto number = static_cast<std::uint8_t>(level);
  typography::TextSettings settings;
  settings.weight = typography::TextWeight::Bold;
  // Six levels share three sizes: numbers up to 2 get size 4, numbers 3 and 4 get size 3, and
  // anything higher gets size 2. Weight is bold throughout, so neighbouring levels such as 3 and 4
  // look the same.
  settings.size = number <= 2 ? 4 : number <= 4 ? 3 : 2;
  return RichTextComponent::of<Kind::Heading>(typography::Heading(level, std::move(settings)));
}

RichTextComponent code_block(std::string_view code, const headless::rich_text::CodeBlockTag& tag, App&) {
  // The tag's index into the text serves as the element id, which tells several code blocks in one
  // text apart. The code arrives as a view and is copied into a string, so the block owns its text
  // after this call returns.
  xcode_block::CodeBlock block = xcode_block::code_block()
                                     .set_element_id(tag.rich_text_ix.tag_text_utf8_ix)
                                     .set_language(tag.syntax_name)
                                     .set_span_layout(tag.span_layout)
                                     .set_text(std::string(code))
                                     .whitespace_nowrap()
                                     .mb_4();
  block.style().overflow.x = block.style().overflow.y = xlayout::Overflow::Hidden;
  return RichTextComponent::of<Kind::CodeBlock>(std::move(block));
}

// A thematic break: a one-pixel line in the border colour across the column.
RichTextComponent rule(App& app) {
  Div line = div();
  StyleRefinement& style = line.style();
  style.size.width = geometry::Length(geometry::relative(1.0f));
  style.size.height = geometry::Length(px_length(1));
  // The column is a flex container, and a shrinkable item could be squeezed below its one pixel
  // when space runs short.
  style.flex_shrink = 0.0f;
  style.background = zuda::style::Background(gray_scale(theme_of(app)).step(6));
  return RichTextComponent::of<Kind::DivBox>(std::move(line));
}

RichTextComponent table(const headless::rich_text::TableTag&, App& app) {
  const xtheme::Theme& theme = theme_of(app);
  headless::table::Table part = headless::table::table().border_1().rounded_md();
  part.style().border_color = gray_scale(theme).step(3);
  // emplace starts a fresh text refinement and drops any text fields set before it, so further
  // text settings on this part belong after this line.
  part.style().text.emplace().font_size = geometry::AbsoluteLength(geometry::rems(0.875f));
  return RichTextComponent::of<Kind::Table>(std::move(part));
}

RichTextComponent table_row(const headless::rich_text::TableRowTag& row, const headless::rich_text::TableTag& table,
                            App& app) {
  const xtheme::Theme& theme = theme_of(app);
  headless::table::TableRow part = headless::table::table_row();
  // Every row but the last draws a line beneath it; the table's own border closes the bottom. With
  // three rows, rows 0 and 1 draw one and row 2 does not. Adding one to the index, rather than
  // subtracting from the count, also holds for a count of zero.
  if (row.row_ix + 1 < table.row_count) {
    part.style().border_widths.bottom = px_length(1);
    part.style().border_color = gray_scale(theme).step(3);
  }
  return RichTextComponent::of<Kind::TableRow>(std::move(part));
}

RichTextComponent table_head(App& app) {
  const xtheme::Theme& theme = theme_of(app);
  headless::table::TableHead part;
  StyleRefinement& style = part.style();
  style.text.emplace().font_weight = theme.font_weights().semibold;
  // The header draws its own lower line, in the same gray as the lines between rows, and the fill
  // one step lighter on the scale sets it off from the body.
  style.border_widths.bottom = px_length(1);
  style.border_color = gray_scale(theme).step(3);
  style.background = zuda::style::Background(gray_scale(theme).step(2));
  return RichTextComponent::of<Kind::TableHead>(std::move(part));
}

RichTextComponent table_cell(const headless::rich_text::TableCellTag& cell,
                             const headless::rich_text::TableTag& table, App& app) {
  const xtheme::Theme& theme = theme_of(app);
  headless::table::TableCell part = headless::table::TableCell().set_column_count(table.column_count());
  // A row may hold more cells than there are alignments. With two alignments, the cell at index 2
  // skips this step and keeps the default alignment instead of reading past the end.
  if (cell.column_ix < table.column_alignments.size()) {
    part = std::move(part).set_column_alignment(table.column_alignments[cell.column_ix]);
  }
  const geometry::DefiniteLength padding(geometry::AbsoluteLength(theme.space_scale()[1]));
  StyleRefinement& style = part.style();
  style.padding = geometry::EdgesRefinement<geometry::DefiniteLength>::all(padding);
  // The same rule as for rows, turned sideways: a line on the right of each column but the last. A
  // cell beyond the last column gets none either, since its index plus one exceeds the count.
  if (cell.column_ix + 1 < table.column_count()) {
    style.border_widths.right = px_length(1);
    style.border_color = gray_scale(theme).step(3);
  }
  return RichTextComponent::of<Kind::TableCell>(std::move(part));
}

RichTextComponent list(headless::rich_text::ListTag tag, App&) {
  using headless::typography::ListType;
  // The start index also decides the kind of list: when it tests true the list is ordered,
  // otherwise it is unordered.
  return RichTextComponent::of<Kind::List>(headless::typography::list()
                                               .set_start_ix(tag.start_ix)
                                               .set_list_type(tag.start_ix ? ListType::Ordered : ListType::Unordered)
                                               .set_list_level(tag.list_level));
}

TextStyleRefinement inline_code(std::string_view, App& app) {
  headless::typography::CodeStateTextStyle code;
  code.color_variant = static_cast<std::uint8_t>(xtheme::ColorVariant::Gray);
  // Real accent ids lie below accent_color_count, so this value can stand for no colour. It must
  // not be passed on to palette_color, which reports an id this high as fatal.
  code.color = static_cast<std::uint8_t>(xtheme::accent_color_count);  // none
  return typography::refine_code_typography(TextStyleRefinement(), std::move(code).set_code_variant(1),
                                            theme_of(app));
}

}  // namespace

zuda::entity::Entity<RichText> rich_text_entity_from_state(
    zuda::util::SharedCell<headless::rich_text::RichTextState> state, zuda::window::Window&, App& app) {
  // The builder captures state and app by reference and so relies on new_entity running it before
  // returning. The render callbacks registered inside capture nothing and take the app as an
  // argument, so they can be kept for as long as the RichText lives.
  return app.new_entity<RichText>([&](zuda::entity::Context<RichText>&) {
    const color::Hsla selection =
        theme_of(app).theme_polychromy().color_scale(xtheme::ColorVariant::Accent).alpha_scale.step(5);
    // The state is passed without a move because the selection colour is still written through it
    // below.
    RichText rich_text =
        RichText(state, RichTextStateComponent<RichTextComponent>::new_(root))
            .on_render_div([](const headless::rich_text::DivTag& tag, App&) {
              // Needs a tag that carries a style, since the style is dereferenced and refined onto
              // an empty box.
              Div box = div();
              box.style().refine(*tag.style);
              return RichTextComponent::of<Kind::DivBox>(std::move(box));
            })
            .on_render_image(image)
            .on_render_blockquote(
                [](App&) { return RichTextComponent::of<Kind::Blockquote>(typography::Blockquote()); })
            .on_render_paragraph([](App&) { return RichTextComponent::of<Kind::ParagraphBox>(div()); })
            .on_render_heading(heading)
            .on_render_code_block(code_block)
            .on_render_rule(rule)
            .on_render_link([](App& app) {
              // Links name the accent variant rather than a fixed colour, so they follow the
              // accent of the theme in force when the style is built.
              return typography::link_text_style(
                  headless::typography::LinkState::new_().set_color_variant(
                      static_cast<std::uint8_t>(xtheme::ColorVariant::Accent)),
                  app);
            })
            .on_render_strong([](App&) { return headless::typography::strong_text_style(); })
            .on_render_emphasis([](App&) { return headless::typography::emphasis_text_style(); })
            .on_render_strikethrough([](App&) { return headless::typography::strikethrough_text_style(); })
            .on_render_code(inline_code)
            .on_render_table(table)
            .on_render_table_row(table_row)
            .on_render_table_head(table_head)
            .on_render_table_cell(table_cell)
            .on_render_list(list)
            .on_render_list_item([](App&) { return RichTextComponent::of<Kind::ListItemBox>(div()); });
    // The mutable borrow lasts for this one statement. No other borrow of the state may be open
    // when the entity is built.
    state->borrow_mut()->text_selection.set_color_(selection);
    return rich_text;
  });
}

}  // namespace radix_themes::xrich_text
