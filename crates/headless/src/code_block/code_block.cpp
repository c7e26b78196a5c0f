#include "headless/code_block/code_block.h"

#include <vector>

#include <fmt/core.h>

#include "geometry/rems.h"
#include "ropex/ropex.h"
#include "syntax/syntax_highlight.h"
#include "syntax/syntax_manager.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/window/window.h"

namespace headless::code_block {

namespace {

constexpr std::string_view kTarget = "headless::components::code_block";

template <typename T>
std::string optional_text(const std::optional<T>& value) {
  return value ? fmt::format("Some({})", *value) : std::string("None");
}

}  // namespace

CodeBlockLook code_block_look(const CodeBlockState& state, const syntax::SyntaxManager& manager,
                              const zuda::style::TextStyle& window_text_style) {
  const syntax::SyntaxTheme& theme = manager.syntax_theme();
  const std::optional<color::Rgba> bg = theme.bg();
  const std::optional<color::Rgba> text_color = theme.text_color();
  XLOG_DEBUG_T(kTarget, "syntax_theme.name={}, bg={}, text_color={}", theme.name, optional_text(bg),
               optional_text(text_color));

  CodeBlockLook look{state.language.value_or(xstd::SharedString()), std::nullopt, std::nullopt};
  if (bg) look.body_background = color::Hsla::from(*bg);
  // Code is in the code font whether it names a language (a fenced block
  // may name none, an indented one cannot); only a named one is coloured.
  std::vector<syntax::SyntaxHighlight> highlights;
  if (state.language) {
    const ropex::Ropex rope = ropex::Ropex::from(std::string_view(state.text));
    highlights = manager.syntax_highlights(std::string_view(*state.language), rope, {0, rope.len()});
  }
  zuda::style::TextStyle base = window_text_style;
  base.font_size = geometry::rems(0.75f);
  if (text_color) base.color = color::Hsla::from(*text_color);
  base.font_family = xstd::SharedString::from_static("Lilex");
  look.span_style_runs = syntax::span_style_runs_from_syntax_highlights(highlights, base, state.text.size());
  return look;
}

zuda::components::Div CodeBlock::render(zuda::window::Window& window, zuda::app::App& app) && {
  zuda::element::Span code = zuda::element::span(state_.text).set_span_layout(state_.span_layout);
  CodeBlockLook look = code_block_look(state_, app.global<syntax::SyntaxManager>(), window.text_style());
  if (look.span_style_runs) code.set_span_style_runs_(std::move(*look.span_style_runs));

  zuda::components::Div block = zuda::components::div();
  block.interactivity().element_id = state_.element_id.value_or(zuda::element::ElementId(std::size_t{0}));
  block.refine_style_(state_.style);

  zuda::components::Div header = zuda::components::div().stack_h();
  header.style().justify_content = xlayout::AlignContent::SpaceBetween;
  if (state_.block_code_header_style) header.refine_style_(*state_.block_code_header_style);
  header.child_(std::move(look.label));
  if (state_.actions_section) header.child_(std::move(*state_.actions_section));

  zuda::components::Div body = zuda::components::div();
  if (state_.block_code_body_style) body.refine_style_(*state_.block_code_body_style);
  if (look.body_background) body.bg_(*look.body_background);
  body.child_(std::move(code));

  return std::move(block).child(std::move(header)).child(std::move(body));
}

}  // namespace headless::code_block
