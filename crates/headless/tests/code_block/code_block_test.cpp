// The code block: what it shows for a state under a theme (label, span runs,
// body background), its builders, and a drawn frame: the span measures into
// the block's layout, the actions are shown, appended children are not, and
// a program without the highlighter stops.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "color/hsla.h"
#include "geometry/rems.h"
#include "headless/code_block/code_block.h"
#include "headless/testing/rich_text.h"
#include "syntax/language_table.h"
#include "syntax/syntax_manager.h"
#include "syntax/syntax_theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/components/canvas.h"
#include "zuda/components/div.h"
#include "zuda/element/span.h"
#include "zuda/element/span_layout_state.h"
#include "zuda/line/line_box.h"
#include "zuda/testing/test_platform.h"
#include "zuda/testing/test_window.h"
#include "zuda/text_system/text_shaper.h"
#include "zuda/text_system/window_text_system.h"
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

// A window showing one code block over `text` under the light theme, in
// Rust unless told, drawn on demand, with the number of lines the frame's
// layout looked up (shaped or found in the line cache), read by a canvas
// drawn after it. Rust's query is compiled first, as in a program that has
// shown Rust before: the block is highlighted from its first frame.
struct ShownCodeBlock {
  struct Root {
    static constexpr std::string_view type_name = "headless::tests::ShownCodeBlock::Root";
    ShownCodeBlock* shown;
    zuda::components::Div render(zuda::window::Window&, zuda::Context<Root>&) {
      CodeBlockState state = state_of(shown->language, "");
      state.text = shown->text;
      state.span_layout = shown->code;
      zuda::components::Canvas<int> after(
          [](const geometry::Bounds<geometry::Pixels>&, zuda::window::Window&, zuda::App&) { return 0; },
          [shown = shown](const geometry::Bounds<geometry::Pixels>&, int, zuda::window::Window& window, zuda::App&) {
            shown->lines_looked_up = window.text_system()->text_shaper()->line_box_state_cache().line_layout_index();
          });
      return zuda::components::div().child(code_block_from_state(std::move(state))).child(std::move(after));
    }
  };

  explicit ShownCodeBlock(std::string_view first, std::string_view language = "rust")
      : language(language), text(std::string(first)) {
    draw();
  }

  zuda::windowing::AnyWindowHandle open_window() {
    if (!syntax::compile_syntax("rust")) ADD_FAILURE() << "the Rust query should compile";
    return cell->borrow_mut()->update_app([&](zuda::AppManager& manager) {
      manager.app().set_global(manager_for(syntax::light_syntax_theme()));
      return *manager.new_window(
          zuda::window::window_builder([this](zuda::window::Window&, zuda::App&) { return Root{this}; }));
    });
  }

  void draw() {
    (void)cell->borrow_mut()->update_window(handle, [](zuda::window::Window& window, zuda::App& app) {
      window.refresh();
      window.draw(app);
    });
  }
  void show(std::string_view grown) {
    text = xstd::SharedString(std::string(grown));
    draw();
  }
  void set_theme(const syntax::SyntaxTheme& theme) {
    cell->borrow_mut()->update_app([&](zuda::AppManager& manager) {
      manager.app().global_mut<syntax::SyntaxManager>().set_syntax_theme_(theme);
    });
    draw();
  }

  // The colour of each byte of the code as its lines draw it, line breaks
  // left out.
  std::vector<color::Hsla> colours() const {
    std::vector<color::Hsla> found;
    for (const zuda::line::LineBox& line_box : code.state()->borrow()->line_boxes) {
      for (const zuda::line::LineStyleRun& run : line_box.line_style_runs) found.insert(found.end(), run.len, run.color);
    }
    return found;
  }

  std::shared_ptr<zuda::testing::TestPlatform> platform = std::make_shared<zuda::testing::TestPlatform>();
  std::shared_ptr<zuda::app::AppCell> cell =
      zuda::AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(), platform);
  std::string_view language;
  xstd::SharedString text;
  zuda::element::SpanLayout code;
  zuda::windowing::AnyWindowHandle handle = open_window();
  std::size_t lines_looked_up = 0;
};

// A block that grows a piece at a time, as a streamed reply's last block
// does, looks after every piece as a block shown whole with that text (once
// the frames after a piece whose parse spent its budget have finished it),
// and a piece lays out only the lines at the block's end.
TEST(CodeBlockRender, AGrowingBlockLooksAsIfShownWhole) {
  const std::string source = headless::testing::rust_source(5, 6000);
  std::size_t len = 3000;
  ShownCodeBlock growing(std::string_view(source).substr(0, len));
  std::mt19937 random(11);
  for (int piece = 0; piece < 40; ++piece) {
    len = std::min(source.size(), len + std::uniform_int_distribution<std::size_t>(1, 60)(random));
    const std::string_view text = std::string_view(source).substr(0, len);
    SCOPED_TRACE(fmt::format("grown to {} bytes", len));
    growing.show(text);
    // What the piece restyled (the item it finishes) and added, not the block.
    EXPECT_LT(growing.lines_looked_up, static_cast<std::size_t>(std::ranges::count(text, '\n')) / 4);
    if (piece % 8 == 0) {
      // A piece whose parse spent its budget shows its new bytes plain, and
      // the frames after it finish the parse.
      const std::vector<color::Hsla> whole = ShownCodeBlock(text).colours();
      for (int frame = 0; frame < 100 && growing.colours() != whole; ++frame) growing.draw();
      ASSERT_EQ(growing.colours(), whole);
    }
  }
}

// A piece far more than one frame's parse can take (a long reply's block
// arriving at once): the frame shows the highlights the block had and the new
// bytes in the text colour, and the frames after it go on with the parse
// until the block looks as if shown whole.
TEST(CodeBlockRender, APieceTooLongToParseInOneFrameIsFinishedByTheNextFrames) {
  const std::string source = headless::testing::rust_source(5, 60000);
  constexpr std::size_t kFirst = 200;
  ShownCodeBlock growing(std::string_view(source).substr(0, kFirst));
  growing.show(source);
  const std::vector<color::Hsla> whole = ShownCodeBlock(source).colours();
  const std::vector<color::Hsla> first = growing.colours();
  ASSERT_EQ(first.size(), whole.size());
  const color::Hsla plain = color::Hsla::from(*syntax::light_syntax_theme().text_color());
  EXPECT_TRUE(std::all_of(first.begin() + kFirst, first.end(), [&](const color::Hsla& c) { return c == plain; }));
  EXPECT_NE(first, whole);
  int frames = 0;
  for (; frames < 100 && growing.colours() != whole; ++frames) growing.draw();
  EXPECT_EQ(growing.colours(), whole);
  EXPECT_GT(frames, 1);
}

// A theme switch restyles a block whose text stays as it was, from what the
// highlighter remembers: no parse, and the block looks as one first shown
// under the new theme.
TEST(CodeBlockRender, AThemeSwitchRestylesAnUnchangedBlockWithoutParsing) {
  const std::string source = headless::testing::rust_source(6, 3000);
  ShownCodeBlock block(source);
  const std::vector<color::Hsla> light = block.colours();
  const std::uint64_t parses = syntax::parse_count();
  block.set_theme(syntax::dark_syntax_theme());
  EXPECT_EQ(syntax::parse_count(), parses);
  const std::vector<color::Hsla> dark = block.colours();
  EXPECT_NE(dark, light);

  ShownCodeBlock fresh(source);
  fresh.set_theme(syntax::dark_syntax_theme());
  EXPECT_EQ(dark, fresh.colours());
}

// The first block of a language in the process waits for nothing: drawn
// while the language's query is compiled in the background, it shows its
// code in the theme's text colour; once the background work has run, the
// next frame the window asks for by itself (not forced) shows the
// highlights a block of a language compiled before gets. No other test of this program
// shows Lua, so its query is compiled only here.
TEST(CodeBlockRender, TheFirstBlockOfALanguageShowsPlainUntilItsQueryIsCompiled) {
  constexpr std::string_view kSource = "local total = 0\nfor i = 1, 10 do total = total + i end\nprint(\"sum\", total)\n";
  ASSERT_FALSE(syntax::syntax_compiled("lua"));
  ShownCodeBlock first(kSource, "lua");
  const color::Hsla plain = color::Hsla::from(*syntax::light_syntax_theme().text_color());
  const std::vector<color::Hsla> shown_first = first.colours();
  ASSERT_EQ(shown_first.size(), kSource.size() - static_cast<std::size_t>(std::ranges::count(kSource, '\n')));
  EXPECT_TRUE(std::ranges::all_of(shown_first, [&](const color::Hsla& c) { return c == plain; }));
  EXPECT_FALSE(syntax::syntax_compiled("lua"));

  first.platform->dispatcher().run_until_parked();
  EXPECT_TRUE(syntax::syntax_compiled("lua"));
  zuda::testing::TestWindow& native = *first.platform->window(first.handle);
  native.simulate_request_frame();

  const std::vector<color::Hsla> ready = ShownCodeBlock(kSource, "lua").colours();
  EXPECT_NE(ready, shown_first);
  EXPECT_EQ(first.colours(), ready);
}

TEST(CodeBlockRenderDeathTest, StopsWithoutTheHighlighter) {
  EXPECT_DEATH(draw_code_block(false, [] { return code_block_from_state(state_of("rust", "x")); }),
               "no global of type");
}

}  // namespace
}  // namespace headless::code_block
