// The radix rich text renderers, called through the hooks the entity
// registers, in a window with the real text system: heading sizes as laid
// out, lists, table borders and alignments, inline looks, and which kinds
// take the root style.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "geometry/rems.h"
#include "headless/rich_text/markdown.h"
#include "radix_themes/xrich_text/rich_text.h"
#include "radix_themes/xtheme/theme.h"
#include "syntax/syntax_manager.h"
#include "syntax/syntax_theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"
#include "zuda_text/testing/test_fonts.h"

namespace radix_themes::xrich_text {
namespace {

using geometry::px;
using headless::rich_text::ColumnAlignment;
using headless::rich_text::RichTextState;
using headless::rich_text::RichTextStateComponent;
using Kind = RichTextComponent::Kind;
using xtheme::ColorVariant;
using xtheme::Theme;
using zuda::App;
using zuda::components::Div;
using zuda::window::Window;

// Style fields hold an AbsoluteLength, which may also be in rems, so a plain pixel value has to be
// wrapped before it is compared.
geometry::AbsoluteLength px_length(float pixels) { return geometry::AbsoluteLength(px(pixels)); }

// Gives the alternative held for kind K, by reference into the component, which must therefore
// outlive its use. The enumerator serves as the index into the variant, so the order of Kind and
// the order of the alternatives have to agree. On a wrong kind the expectation records the failure
// and std::get then throws.
template <Kind K>
auto& part_of(RichTextComponent& component) {
  EXPECT_EQ(component.kind(), K);
  return std::get<static_cast<std::size_t>(K)>(component.value());
}

// A window with the radix theme and a radix rich text entity over a small
// document; the root box shows what `shown` makes, and records its bounds.
class RadixRichText {
 public:
  using Make = std::function<RichTextComponent(App&)>;

  // The scenario gets a callback into this object while the object is still being built. That
  // works because root touches only shown_ and drawn_, which are declared before scenario_ and so
  // already exist.
  RadixRichText() : platform_(make_platform()), scenario_(platform_, [this](Window&, App& app) { return root(app); }) {
    scenario_.update([&](Window& window, App& app) {
      // The globals go in before the entity is made, so that the theme and the syntax manager are
      // in place for whatever is called with this app afterwards.
      app.set_global(Theme());
      app.set_global(syntax::SyntaxManager::make(syntax::light_syntax_theme()));
      const std::string_view text = "Some *text*.";
      auto markups = std::make_shared<const std::vector<headless::rich_text::RichTextMarkup>>(
          headless::rich_text::rich_text_markups_from_markdown(text));
      state_ = RichTextState::new_(xstd::SharedString(std::string(text)), std::move(markups), app);
      entity_ = rich_text_entity_from_state(state_, window, app);
      // update hands on what its callback returns; there is nothing to give here, so 0 fills the
      // place.
      return 0;
    });
  }

  // Returns a copy of the hooks, so that the borrow ends inside the update and the tests can call
  // them later in other updates.
  RichTextStateComponent<RichTextComponent> hooks() {
    return scenario_.update([&](Window&, App& app) { return *entity_->read(app).state_component()->borrow(); });
  }
  RichTextState& state() { return *state_->borrow_mut(); }

  // The bounds of what `make` gives, laid out in an 800 px wide box.
  geometry::Bounds<geometry::Pixels> lay_out(Make make) {
    // Stored before the redraw, since it is root that calls it. It stays set afterwards and any
    // later redraw calls it again, so whatever it captures by reference must live on.
    shown_ = std::move(make);
    scenario_.redraw();
    EXPECT_EQ(drawn_.size(), 1u);
    // The size check does not stop the test, so an empty list needs an answer of its own: front()
    // on it would be undefined.
    return drawn_.empty() ? geometry::Bounds<geometry::Pixels>{} : drawn_.front();
  }

  template <typename F>
  auto in_window(F&& f) {
    return scenario_.update(std::forward<F>(f));
  }

 private:
  static std::shared_ptr<zuda::testing::TestPlatform> make_platform() {
    auto platform = std::make_shared<zuda::testing::TestPlatform>();
    // The text system is put in before the platform reaches the scenario, so that the window has
    // it from the start. The line heights measured below depend on real text layout.
    zuda_text::testing::use_linux_text_system(*platform);
    return platform;
  }

  Div root(App& app) {
    Div box = zuda::components::div();
    box.style().size.width = geometry::Length(px(800));
    // Until the first lay_out there is nothing to show, and calling an empty std::function would
    // throw.
    if (!shown_) return box;
    return std::move(box).child(shown_(app)).on_children_prepainted(
        [this](std::span<const geometry::Bounds<geometry::Pixels>> bounds, Window&, App&) {
          // The span only views bounds owned elsewhere, so they are copied for lay_out to read
          // after the redraw.
          drawn_.assign(bounds.begin(), bounds.end());
        });
  }

  // The order of these members matters. The platform, shown_ and drawn_ must exist before the
  // scenario that uses them, and the entity and state, declared after it, are destroyed before it.
  std::shared_ptr<zuda::testing::TestPlatform> platform_;
  Make shown_;
  std::vector<geometry::Bounds<geometry::Pixels>> drawn_;
  zuda::testing::PointerScenario scenario_;
  zuda::util::SharedCell<RichTextState> state_;
  std::optional<zuda::entity::Entity<RichText>> entity_;
};

TEST(RadixRichText, HeadingsPairUpBySizeAndAreBold) {
  RadixRichText rich_text;
  const auto hooks = rich_text.hooks();
  const struct {
    xsystem::xtext::HeadingLevel level;
    float font;
    float line;
  } cases[] = {
      {xsystem::xtext::HeadingLevel::H1, 20, 28}, {xsystem::xtext::HeadingLevel::H2, 20, 28},
      {xsystem::xtext::HeadingLevel::H3, 18, 26}, {xsystem::xtext::HeadingLevel::H4, 18, 26},
      {xsystem::xtext::HeadingLevel::H5, 16, 24}, {xsystem::xtext::HeadingLevel::H6, 16, 24},
  };
  for (const auto& each : cases) {
    // The box holds a single short line, so its height is the line height itself: 28 for H1, 26
    // for H3. Padding on the heading would show up here as extra height.
    const auto bounds = rich_text.lay_out([&](App& app) {
      RichTextComponent heading = (*hooks.render_heading)(each.level, app);
      return std::move(heading).child("Models");
    });
    EXPECT_EQ(bounds.size.height, px(each.line)) << int(each.level);
    // Font size and weight cannot be read from bounds, so the heading is rendered to its Div and
    // the style inspected. It is made afresh because the first one was moved into the window.
    Div box = rich_text.in_window([&](Window& window, App& app) {
      RichTextComponent heading = (*hooks.render_heading)(each.level, app);
      return std::move(part_of<Kind::Heading>(heading)).render(window, app);
    });
    EXPECT_EQ(box.style().text->font_size, px_length(each.font)) << int(each.level);
    EXPECT_EQ(box.style().text->font_weight, zuda::font::FontWeight{700.0f}) << int(each.level);
  }
}

TEST(RadixRichText, AnOrderedListKeepsItsStartAndAnyOtherIsBulleted) {
  RadixRichText rich_text;
  const auto hooks = rich_text.hooks();
  rich_text.in_window([&](Window&, App& app) {
    // The presence of start_ix decides the kind of list: with 3 it is ordered and counts from
    // there, and without a value it is bulleted, whatever its level.
    RichTextComponent ordered = (*hooks.render_list)({.list_level = 0, .start_ix = 3, .rich_text_ix = {}}, app);
    const headless::typography::ListState& numbered = part_of<Kind::List>(ordered).state();
    EXPECT_EQ(numbered.start_ix, 3u);
    EXPECT_EQ(numbered.list_type, headless::typography::ListType::Ordered);

    RichTextComponent bulleted = (*hooks.render_list)({.list_level = 2, .start_ix = {}, .rich_text_ix = {}}, app);
    const headless::typography::ListState& bullets = part_of<Kind::List>(bulleted).state();
    EXPECT_EQ(bullets.list_type, headless::typography::ListType::Unordered);
    EXPECT_EQ(bullets.list_level, 2u);
    return 0;
  });
}

TEST(RadixRichText, TableBordersStopAtTheLastRowAndColumnAndCellsTakeTheirColumnsAlignment) {
  RadixRichText rich_text;
  const auto hooks = rich_text.hooks();
  rich_text.in_window([&](Window& window, App& app) {
    const color::Hsla gray3 = app.global<Theme>().theme_polychromy().color_scale(ColorVariant::Gray).scale.step(3);
    // A tag has no column count of its own; the number of alignments serves as one. One entry
    // therefore means one column, and column 0 is also the last.
    const headless::rich_text::TableTag one_row_one_column{.column_alignments = {ColumnAlignment::Right},
                                                           .row_count = 1, .rich_text_ix = {}};
    const headless::rich_text::TableTag two_by_two{
        .column_alignments = {ColumnAlignment::None, ColumnAlignment::Center}, .row_count = 2, .rich_text_ix = {}};

    RichTextComponent table = (*hooks.render_table)(one_row_one_column, app);
    Div outer = std::move(part_of<Kind::Table>(table)).render(window, app);
    // The table draws its own outer edge. The lines inside come from the bottom borders of rows
    // and the right borders of cells, which is why the last row and the last column go without.
    EXPECT_EQ(outer.style().border_widths.top, px_length(1));
    EXPECT_EQ(outer.style().border_widths.left, px_length(1));
    EXPECT_EQ(outer.style().border_color, gray3);
    EXPECT_EQ(outer.style().corner_radii.top_left, geometry::AbsoluteLength(geometry::rems(0.375f)));
    EXPECT_EQ(outer.style().text->font_size, geometry::AbsoluteLength(geometry::rems(0.875f)));

    // A row has a bottom border when another follows it. With row_count 2, row 0 gets 1 px and row
    // 1 gets nothing; with row_count 1, row 0 is already the last. The nullopt means the width was
    // never set, which is not the same as a width of zero.
    const auto row_border = [&](std::size_t row_ix, const headless::rich_text::TableTag& tag) {
      RichTextComponent row = (*hooks.render_table_row)({.rich_text_ix = {}, .row_ix = row_ix}, tag, app);
      return std::move(part_of<Kind::TableRow>(row)).render(window, app).style().border_widths.bottom;
    };
    EXPECT_EQ(row_border(0, one_row_one_column), std::nullopt) << "a one-row table's row";
    EXPECT_EQ(row_border(0, two_by_two), px_length(1));
    EXPECT_EQ(row_border(1, two_by_two), std::nullopt) << "the last row";

    // The row stays at 0 because the checks below vary only the column and the tag.
    const auto cell = [&](std::size_t column_ix, const headless::rich_text::TableTag& tag) {
      RichTextComponent made =
          (*hooks.render_table_cell)({.rich_text_ix = {}, .row_ix = 0, .column_ix = column_ix}, tag, app);
      return std::move(part_of<Kind::TableCell>(made)).render(window, app);
    };
    Div only = cell(0, one_row_one_column);
    EXPECT_EQ(only.style().border_widths.right, std::nullopt) << "a one-column table's cell";
    EXPECT_EQ(only.style().text->text_align, zuda::style::TextAlign::Right);
    EXPECT_EQ(only.style().padding.left, geometry::DefiniteLength(px_length(8)));
    EXPECT_EQ(only.style().padding.top, geometry::DefiniteLength(px_length(8)));

    // Column 0 of two has a neighbour to its right, so it carries the dividing line, in the same
    // gray as the outer edge.
    Div first = cell(0, two_by_two);
    EXPECT_EQ(first.style().border_widths.right, px_length(1));
    EXPECT_EQ(first.style().border_color, gray3);
    EXPECT_EQ(cell(1, two_by_two).style().text->text_align, zuda::style::TextAlign::Center);
    // The list has entries for columns 0 and 1 only. A cell at index 2 must still render, so the
    // alignment can't be read without a bounds check.
    Div beyond = cell(2, two_by_two);
    // The text style is itself optional, so it is tested before its alignment is read; either one
    // being unset counts as no alignment.
    EXPECT_TRUE(!beyond.style().text || !beyond.style().text->text_align) << "no alignment past the list";

    // The head's hook takes no tag, so its bottom border cannot depend on the number of rows.
    RichTextComponent head = (*hooks.render_table_head)(app);
    Div head_box = std::move(part_of<Kind::TableHead>(head)).render(window, app);
    EXPECT_EQ(head_box.style().text->font_weight, zuda::font::FontWeight{600.0f});
    EXPECT_EQ(head_box.style().border_widths.bottom, px_length(1));
    return 0;
  });
}

TEST(RadixRichText, InlineLooks) {
  RadixRichText rich_text;
  const auto hooks = rich_text.hooks();
  // A hook may be null, so code that uses this set must test render_embed before calling through
  // it.
  EXPECT_EQ(hooks.render_embed, nullptr) << "the skin renders no embedded objects";
  rich_text.in_window([&](Window&, App& app) {
    const auto& polychromy = app.global<Theme>().theme_polychromy();
    // Inline colours are taken from the alpha scales, not the solid ones, so they let what lies
    // behind the text show through.
    const auto& gray = polychromy.color_scale(ColorVariant::Gray).alpha_scale;
    const auto& accent = polychromy.color_scale(ColorVariant::Accent).alpha_scale;

    const zuda::style::TextStyleRefinement code = (*hooks.render_code)("x", app);
    EXPECT_EQ(code.font_family, xstd::SharedString::from_static("Lilex"));
    EXPECT_EQ(code.background_color, gray.step(3));
    EXPECT_EQ(code.color, gray.step(11));

    const zuda::style::TextStyleRefinement link = (*hooks.render_link)(app);
    EXPECT_EQ(link.color, accent.step(11));
    EXPECT_EQ((*hooks.render_strong)(app).font_weight, zuda::font::FontWeight{700.0f});
    EXPECT_EQ((*hooks.render_emphasis)(app).font_style, zuda::font::FontStyle::Italic);
    EXPECT_EQ((*hooks.render_strikethrough)(app).strikethrough->thickness, px(1));
    return 0;
  });
}

TEST(RadixRichText, OnStyleReachesTheRootImageAndEmbedBoxesOnly) {
  RadixRichText rich_text;
  const auto hooks = rich_text.hooks();
  // Opacity acts as a marker: reading 0.5 back shows that the callback reached that part's style.
  const zuda::style::StyleCallback faded =
      std::make_shared<const std::function<void(zuda::style::StyleRefinement&)>>(
          [](zuda::style::StyleRefinement& style) { style.opacity = 0.5f; });
  rich_text.in_window([&](Window&, App& app) {
    const auto opacity_of = [&](RichTextComponent component) {
      RichTextComponent styled = std::move(component).on_style(faded);
      // Only a Div is asked for its style, and the constexpr branch keeps style() from being
      // compiled for other part types. A nullopt can thus mean either a Div with no opacity set or
      // a part that is no Div. The return type is spelled out because std::visit needs the same
      // one for every alternative.
      return std::visit(
          [](auto& part) -> std::optional<float> {
            if constexpr (std::same_as<std::decay_t<decltype(part)>, Div>) return part.style().opacity;
            return std::nullopt;
          },
          styled.value());
    };
    EXPECT_EQ(opacity_of((*hooks.component_factory)(app)), 0.5f);
    // Built directly, because the skin has no embed hook to make one.
    EXPECT_EQ(opacity_of(RichTextComponent::of<Kind::EmbedBox>(zuda::components::div())), 0.5f);
    headless::rich_text::ImageTag image =
        headless::rich_text::rich_text_image_tag(xstd::SharedString::from_static("file:///etc/hosts"), {}, {});
    // The image box is made and styled but not laid out, so this check is about the style and not
    // about the picture.
    RichTextComponent image_box = (*hooks.render_image)(image, app);
    EXPECT_EQ(opacity_of(std::move(image_box)), 0.5f);
    // The kinds from here on sit inside the root, so the style given to the whole text must not be
    // applied to them again.
    EXPECT_EQ(opacity_of((*hooks.render_paragraph)(app)), std::nullopt);
    EXPECT_EQ(opacity_of((*hooks.render_list_item)(app)), std::nullopt);
    EXPECT_EQ(opacity_of((*hooks.render_div)(headless::rich_text::DivTag{}, app)), std::nullopt);
    return 0;
  });
}

}  // namespace
}  // namespace radix_themes::xrich_text
