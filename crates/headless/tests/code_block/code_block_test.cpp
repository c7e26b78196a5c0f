// The code block: what it shows for a state under a theme (label, span runs,
// body background), its builders, and a drawn frame: the span measures into
// the block's layout, the actions are shown, appended children are not, and
// a program without the highlighter stops.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "color/hsla.h"
#include "geometry/rems.h"
#include "headless/code_block/code_block.h"
#include "syntax/syntax_manager.h"
#include "syntax/syntax_theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/components/div.h"
#include "zuda/element/span.h"
#include "zuda/testing/test_platform.h"
#include "zuda/window/window.h"
#include "zuda/window/window_builder.h"

namespace headless::code_block {
namespace {

using zuda::style::SpanStyleRun;
using zuda::style::TextStyle;

syntax::SyntaxManager manager_for(const syntax::SyntaxTheme& theme) { return syntax::SyntaxManager::make(theme); }

CodeBlockState state_of(std::optional<std::string_view> language, std::string_view text) {
  CodeBlockState state;
  if (language) state.language = xstd::SharedString(std::string(*language));
  state.text = xstd::SharedString(std::string(text));
  return state;
}

TextStyle window_style() {
  TextStyle style;
  style.color = color::Hsla::from(color::rgb(9, 9, 9));
  style.font_family = xstd::SharedString::from_static("Serif");
  return style;
}

// An indented block names no language: it is code all the same, in the
// code font and size, uncoloured.
TEST(CodeBlockLook, WithoutALanguageTheCodeIsInTheCodeFontAsOneRun) {
  const syntax::SyntaxManager manager = manager_for(syntax::light_syntax_theme());
  const std::string_view text = "fn main() {}";
  const CodeBlockLook look = code_block_look(state_of(std::nullopt, text), manager, window_style());
  EXPECT_EQ(std::string_view(look.label), "");
  ASSERT_TRUE(look.span_style_runs.has_value());
  ASSERT_EQ(look.span_style_runs->size(), 1u);
  const SpanStyleRun& run = look.span_style_runs->front();
  EXPECT_EQ(run.len, text.size());
  ASSERT_TRUE(run.span_style.has_value());
  EXPECT_EQ(run.span_style->font_family, xstd::SharedString::from_static("Lilex"));
  EXPECT_EQ(run.span_style->font_size, geometry::AbsoluteLength(geometry::rems(0.75f)));
  EXPECT_EQ(run.span_style->color, color::Hsla::from(*syntax::light_syntax_theme().text_color()));
  EXPECT_EQ(look.body_background, color::Hsla::from(*syntax::light_syntax_theme().bg()));
}

TEST(CodeBlockLook, WithALanguageTheCodeFontAndTheThemesTextColourUnderlieTheHighlights) {
  const syntax::SyntaxManager manager = manager_for(syntax::light_syntax_theme());
  const std::string_view text = "fn main() {}";
  const CodeBlockLook look = code_block_look(state_of("rust", text), manager, window_style());
  EXPECT_EQ(std::string_view(look.label), "rust");
  ASSERT_TRUE(look.span_style_runs.has_value());
  std::size_t covered = 0;
  for (const SpanStyleRun& run : *look.span_style_runs) {
    covered += run.len;
    ASSERT_TRUE(run.span_style.has_value());
    EXPECT_EQ(run.span_style->font_family, xstd::SharedString::from_static("Lilex"));
    EXPECT_EQ(run.span_style->font_size, geometry::AbsoluteLength(geometry::rems(0.75f)));
  }
  EXPECT_EQ(covered, text.size());
  EXPECT_GT(look.span_style_runs->size(), 1u);
  EXPECT_EQ(look.span_style_runs->back().span_style->color,
            color::Hsla::from(*syntax::light_syntax_theme().text_color()));

  // A language the highlighter lacks: one base run over the whole text.
  const CodeBlockLook unknown = code_block_look(state_of("klingon", text), manager, window_style());
  ASSERT_EQ(unknown.span_style_runs->size(), 1u);
  EXPECT_EQ(unknown.span_style_runs->front().len, text.size());

  // An empty text: an empty span, no run.
  EXPECT_EQ(code_block_look(state_of("rust", ""), manager, window_style()).span_style_runs,
            std::vector<SpanStyleRun>());
}

TEST(CodeBlockLook, AThemeWithoutBackgroundOrTextColourLeavesThemToTheWindow) {
  syntax::SyntaxTheme bare = syntax::light_syntax_theme();
  bare.styles.erase("ui.background");
  bare.styles.erase("ui.text");
  const syntax::SyntaxManager manager = manager_for(bare);
  const CodeBlockLook look = code_block_look(state_of("klingon", "x"), manager, window_style());
  EXPECT_EQ(look.body_background, std::nullopt);
  EXPECT_EQ(look.span_style_runs->front().span_style->color, window_style().color);
}

TEST(CodeBlockBuilders, SetTheStateFields) {
  zuda::element::SpanLayout layout;
  zuda::style::StyleRefinement header;
  header.justify_content = xlayout::AlignContent::Center;
  CodeBlock block = code_block_from_state(CodeBlockState{})
                        .set_language(xstd::SharedString::from_static("rust"))
                        .set_element_id(7)
                        .set_text("let x = 1;")
                        .set_span_layout(layout)
                        .set_block_code_header_style(header)
                        .set_actions_section(zuda::components::div());
  EXPECT_EQ(block.state().language, xstd::SharedString::from_static("rust"));
  EXPECT_EQ(block.state().element_id, zuda::element::ElementId(std::size_t{7}));
  EXPECT_EQ(std::string_view(block.state().text), "let x = 1;");
  EXPECT_EQ(block.state().block_code_header_style, header);
  EXPECT_EQ(block.state().block_code_body_style, std::nullopt);
  EXPECT_TRUE(block.state().actions_section.has_value());
  EXPECT_EQ(std::move(block).set_element_id(std::nullopt).state().element_id, std::nullopt);
}

// A window whose root renders a box around the code block `make` builds.
struct CodeBlockRoot {
  static constexpr std::string_view type_name = "headless::tests::CodeBlockRoot";
  std::function<CodeBlock()> make;
  zuda::components::Div render(zuda::window::Window&, zuda::Context<CodeBlockRoot>&) {
    return zuda::components::div().child(make());
  }
};

void draw_code_block(bool with_manager, std::function<CodeBlock()> make) {
  auto platform = std::make_shared<zuda::testing::TestPlatform>();
  auto cell = zuda::AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), platform);
  const auto handle = cell->borrow_mut()->update_app([&](zuda::AppManager& manager) {
    if (with_manager) manager.app().set_global(manager_for(syntax::light_syntax_theme()));
    return *manager.new_window(zuda::window::window_builder(
        [make](zuda::window::Window&, zuda::App&) { return CodeBlockRoot{make}; }));
  });
  (void)cell->borrow_mut()->update_window(handle, [](zuda::window::Window& window, zuda::App& app) {
    window.refresh();
    window.draw(app);
  });
}

TEST(CodeBlockRender, TheSpanAndTheActionsAreLaidOutAndChildrenAreNot) {
  const zuda::element::SpanLayout code;
  const zuda::element::SpanLayout action;
  const zuda::element::SpanLayout appended;
  draw_code_block(true, [&] {
    CodeBlockState state = state_of("rust", "fn main() {}");
    state.span_layout = code;
    state.children.push_back(zuda::element::into_any_element(zuda::element::span("child").set_span_layout(appended)));
    return code_block_from_state(std::move(state))
        .set_actions_section(zuda::components::div().child(zuda::element::span("copy").set_span_layout(action)));
  });
  EXPECT_TRUE(code.bounds().has_value());
  EXPECT_TRUE(action.bounds().has_value());
  EXPECT_FALSE(appended.bounds().has_value());
}

TEST(CodeBlockRenderDeathTest, StopsWithoutTheHighlighter) {
  EXPECT_DEATH(draw_code_block(false, [] { return code_block_from_state(state_of("rust", "x")); }),
               "no global of type");
}

}  // namespace
}  // namespace headless::code_block
