#include "headless/code_block/code_block.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "geometry/rems.h"
#include "ropex/ropex.h"
#include "syntax/compiled_syntax.h"
#include "syntax/language_table.h"
#include "syntax/syntax_highlight.h"
#include "syntax/syntax_manager.h"
#include "syntax/syntax_theme.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/window/use_asset.h"
#include "zuda/window/window.h"

namespace headless::code_block {

namespace {

constexpr std::string_view kCodeBlockLogTarget = "headless::components::code_block";

template <typename T>
std::string optional_text(const std::optional<T>& value) {
  return value ? fmt::format("Some({})", *value) : std::string("None");
}

// A block's look and what it was worked out from, kept from frame to frame
// as the block's element state: drawn again with the same text, language,
// syntax theme and text style, the block hands its span the very runs it
// had, without asking the highlighter, styling the highlights or the span
// resolving their fonts again; drawn with a text that grew at its end, it
// keeps the runs before the first highlight that changed and makes the rest.
// A look whose highlights are not complete (the parse or query of a grown
// text spent its budget, its new bytes are plain) asks again on the next
// frame, where they go on. A block whose language's query is still being
// compiled is shown plain, and looked at afresh on the next frames until
// it is.
struct SharedLook {
  xstd::SharedString label;
  std::shared_ptr<const std::vector<zuda::style::SpanStyleRun>> span_style_runs;  // none: inherited
  std::optional<color::Hsla> body_background;
};

// The runs of a look made from another by keeping its first `kept` runs.
struct GrownRuns {
  std::shared_ptr<const std::vector<zuda::style::SpanStyleRun>> earlier;
  std::size_t kept = 0;
};

struct RememberedLook {
  xstd::SharedString text;
  std::optional<xstd::SharedString> language;
  std::uint64_t syntax_theme_generation;
  zuda::style::TextStyle window_text_style;
  SharedLook look;
  bool complete = true;
  bool plain_until_compiled = false;

  // Whether the look was worked out under the same language, theme and text
  // style as `state` is drawn with now, whatever its text.
  bool styles_as(const CodeBlockState& state, const syntax::SyntaxManager& manager,
                 const zuda::style::TextStyle& text_style) const {
    return !plain_until_compiled && language == state.language &&
           syntax_theme_generation == manager.syntax_theme_generation() && window_text_style == text_style;
  }
};

// The base style of a block's code: the window's text style at 0.75 rem in
// the code family, in the theme's text colour when it has one.
zuda::style::TextStyle code_text_style(const zuda::style::TextStyle& window_text_style,
                                       const std::optional<color::Rgba>& text_color) {
  zuda::style::TextStyle base = window_text_style;
  base.font_size = geometry::rems(0.75f);
  if (text_color) base.color = color::Hsla::from(*text_color);
  base.font_family = xstd::SharedString::from_static("Lilex");
  return base;
}

struct GrownLook {
  std::shared_ptr<const std::vector<zuda::style::SpanStyleRun>> span_style_runs;
  GrownRuns grown;
  bool complete;
};

// The runs of `text`, which extends (or is) the text `last` was worked out
// for: the highlighter answers for what changed, and the runs of `last`
// before it stay. None when no run of `last` ends where the answer starts
// (it was then given by another way of cutting the same highlights).
std::optional<GrownLook> grown_span_style_runs(const RememberedLook& last, const xstd::SharedString& text,
                                               const syntax::SyntaxManager& manager) {
  const ropex::Ropex rope = ropex::Ropex::from(text.view());
  const syntax::SyntaxHighlightsTail tail =
      manager.syntax_highlights_after(std::string_view(*last.language), rope, last.text.size());
  const std::vector<zuda::style::SpanStyleRun>& earlier = *last.look.span_style_runs;
  // `from` ends a highlight, so a run ends there; it lies near the end.
  std::size_t kept = earlier.size();
  std::size_t end = last.text.size();
  for (; kept > 0 && end > tail.from; --kept) end -= earlier[kept - 1].len;
  if (end != tail.from) return std::nullopt;
  std::vector<zuda::style::SpanStyleRun> runs;
  runs.reserve(kept + 2 * tail.highlights.size() + 1);
  runs.assign(earlier.begin(), earlier.begin() + static_cast<std::ptrdiff_t>(kept));
  const zuda::style::TextStyle base =
      code_text_style(last.window_text_style, manager.syntax_theme().text_color());
  syntax::append_span_style_runs_from_syntax_highlights(runs, tail.highlights, base, tail.from, text.size());
  return GrownLook{std::make_shared<const std::vector<zuda::style::SpanStyleRun>>(std::move(runs)),
                   GrownRuns{last.look.span_style_runs, kept}, tail.complete};
}

// Whether the highlighter can answer for `state` without compiling its
// language's query in this frame: when it cannot, the query is compiled in
// the background, and the block asks again on the next frames until it is
// (the asset notifies only the view that started the compile, and blocks
// of the language may be in others).
bool highlightable_now(const CodeBlockState& state, zuda::window::Window& window, zuda::app::App& app) {
  if (!state.language || syntax::syntax_compiled(std::string_view(*state.language))) return true;
  if (window.use_asset<syntax::CompiledSyntax>(*state.language, app)) return true;
  window.request_animation_frame();
  return false;
}

// The look of code_block_look, uncoloured unless `highlighted`.
CodeBlockLook look_of(const CodeBlockState& state, const syntax::SyntaxManager& manager,
                      const zuda::style::TextStyle& window_text_style, bool highlighted) {
  const syntax::SyntaxTheme& theme = manager.syntax_theme();
  const std::optional<color::Rgba> bg = theme.bg();
  const std::optional<color::Rgba> text_color = theme.text_color();
  XLOG_DEBUG_T(kCodeBlockLogTarget, "syntax_theme.name={}, bg={}, text_color={}", theme.name, optional_text(bg),
               optional_text(text_color));

  CodeBlockLook look{state.language.value_or(xstd::SharedString()), std::nullopt, std::nullopt};
  if (bg) look.body_background = color::Hsla::from(*bg);
  // Code is in the code font whether it names a language (a fenced block
  // may name none, an indented one cannot); only a named one is coloured.
  std::vector<syntax::SyntaxHighlight> highlights;
  if (state.language && highlighted) {
    const ropex::Ropex rope = ropex::Ropex::from(std::string_view(state.text));
    highlights = manager.syntax_highlights(std::string_view(*state.language), rope, {0, rope.len()});
  }
  look.span_style_runs = syntax::span_style_runs_from_syntax_highlights(
      highlights, code_text_style(window_text_style, text_color), state.text.size());
  return look;
}

}  // namespace

CodeBlockLook code_block_look(const CodeBlockState& state, const syntax::SyntaxManager& manager,
                              const zuda::style::TextStyle& window_text_style) {
  return look_of(state, manager, window_text_style, true);
}

zuda::components::Div CodeBlock::render(zuda::window::Window& window, zuda::app::App& app) && {
  zuda::element::Span code = zuda::element::span(state_.text).set_span_layout(state_.span_layout);
  const zuda::element::ElementId id = state_.element_id.value_or(zuda::element::ElementId(std::size_t{0}));
  GrownRuns grown;
  SharedLook look = window.with_unique_element_id(id, [&](const zuda::element::UniqueElementId& unique_id,
                                                              zuda::window::Window& window) {
    return window.with_element_state<RememberedLook>(unique_id, [&](std::optional<RememberedLook> last,
                                                                    zuda::window::Window& window) {
      const syntax::SyntaxManager& manager = app.global<syntax::SyntaxManager>();
      const zuda::style::TextStyle text_style = window.text_style();
      const bool styled_alike = last && last->styles_as(state_, manager, text_style);
      if (styled_alike && last->complete && last->text == state_.text) {
        SharedLook shown = last->look;
        return std::pair(std::move(shown), std::move(*last));
      }
      std::optional<GrownLook> grown_look = styled_alike && state_.language && last->look.span_style_runs &&
                                                    state_.text.view().starts_with(last->text.view())
                                                ? grown_span_style_runs(*last, state_.text, manager)
                                                : std::nullopt;
      if (grown_look) {
        grown = std::move(grown_look->grown);
        last->text = state_.text;
        last->look.span_style_runs = std::move(grown_look->span_style_runs);
        last->complete = grown_look->complete;
        if (!last->complete) window.request_animation_frame();
      } else {
        const bool highlighted = highlightable_now(state_, window, app);
        CodeBlockLook fresh = look_of(state_, manager, text_style, highlighted);
        last = RememberedLook{
            .text = state_.text,
            .language = state_.language,
            .syntax_theme_generation = manager.syntax_theme_generation(),
            .window_text_style = text_style,
            .look = {.label = std::move(fresh.label),
                     .span_style_runs = fresh.span_style_runs
                                            ? std::make_shared<const std::vector<zuda::style::SpanStyleRun>>(
                                                  std::move(*fresh.span_style_runs))
                                            : nullptr,
                     .body_background = fresh.body_background},
            .plain_until_compiled = !highlighted,
        };
      }
      SharedLook shown = last->look;
      return std::pair(std::move(shown), std::move(*last));
    });
  });
  if (grown.earlier) {
    code.set_span_style_runs_(std::move(look.span_style_runs), std::move(grown.earlier), grown.kept);
  } else if (look.span_style_runs) {
    code.set_span_style_runs_(std::move(look.span_style_runs));
  }

  zuda::components::Div block = zuda::components::div();
  block.interactivity().element_id = id;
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
