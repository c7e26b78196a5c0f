#pragma once

// CodeBlock: how a fenced code block of a reply is shown. A box holds a
// header (the language's name on the left, the actions the skin supplies on
// the right) and a body with the code as one text span, coloured by the
// highlighter (syntax/syntax_manager.h) under the current syntax theme.
//
// The rich text walk hands the skin the code and the block's CodeBlockTag;
// the skin fills a CodeBlockState through the CodeBlockLike builders and
// renders a CodeBlock. The span measures into the tag's SpanLayout, which
// the document's layout index also holds, so selection and copying reach
// into the code as into prose.
//
// Render (once per frame):
//   1. the span of the text, measuring into the state's layout;
//   2. the SyntaxManager global (the program stops without one) gives the
//      theme's background and text colour;
//   3. with a language: the text's highlights as style runs over a base of
//      the window's text style at 0.75 rem, in the theme's text colour (when
//      it has one) and the code family "Lilex"; without one the span keeps
//      the style it inherits. The first block of a language in the process
//      shows its code in that base alone while the language's query is
//      compiled in the background (syntax/compiled_syntax.h), and is drawn
//      again, highlighted, once it is;
//   4. the outer box (its id, default the integer 0, and `style`), the
//      header (a row, space between, the label then the actions), the body
//      (the theme's background when it has one) holding the span.
// Children appended to the state are kept but never shown.

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "color/hsla.h"
#include "xstd/shared_string.h"
#include "zuda/components/div.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element_id.h"
#include "zuda/element/into_element.h"
#include "zuda/element/span.h"
#include "zuda/style/span_style.h"
#include "zuda/style/style.h"
#include "zuda/style/text_style.h"
#include "zuda/util/small_vec.h"

namespace syntax {
class SyntaxManager;
}

namespace headless::code_block {

struct CodeBlockState {
  std::optional<zuda::element::ElementId> element_id;
  std::optional<xstd::SharedString> language;  // as the highlighter keys it: the fence's info string
  zuda::element::SpanLayout span_layout;       // shared with the document's layout index
  xstd::SharedString text;
  zuda::style::StyleRefinement style;  // the outer box
  std::optional<zuda::style::StyleRefinement> block_code_header_style;
  std::optional<zuda::style::StyleRefinement> block_code_body_style;
  zuda::util::SmallVec<zuda::element::AnyElement, 2> children;  // not shown
  std::optional<zuda::element::AnyElement> actions_section;
};

// The builders of everything that holds a code block state; Self gives
// `CodeBlockState& state_mut()`.
template <typename Self>
class CodeBlockLike {
 public:
  Self set_language(std::optional<xstd::SharedString> language) && {
    state().language = std::move(language);
    return std::move(self());
  }
  Self set_element_id(std::optional<std::size_t> id) && {
    state().element_id = id ? std::optional<zuda::element::ElementId>(*id) : std::nullopt;
    return std::move(self());
  }
  Self set_span_layout(zuda::element::SpanLayout span_layout) && {
    state().span_layout = std::move(span_layout);
    return std::move(self());
  }
  Self set_text(std::string text) && {
    state().text = xstd::SharedString(std::move(text));
    return std::move(self());
  }
  Self set_actions_section(zuda::components::Div actions) && {
    state().actions_section = zuda::element::into_any_element(std::move(actions));
    return std::move(self());
  }
  Self set_block_code_body_style(zuda::style::StyleRefinement style) && {
    state().block_code_body_style = std::move(style);
    return std::move(self());
  }
  Self set_block_code_header_style(zuda::style::StyleRefinement style) && {
    state().block_code_header_style = std::move(style);
    return std::move(self());
  }
  Self set_style(zuda::style::StyleRefinement style) && {
    state().style = std::move(style);
    return std::move(self());
  }

 private:
  Self& self() { return static_cast<Self&>(*this); }
  CodeBlockState& state() { return self().state_mut(); }
};

// What a skin implements to style the three boxes: one refinement each of
// the outer box's geometry and typography, the header's geometry and
// colours, and the body's geometry and colours, for a state and a theme.
template <typename T, typename Theme>
concept CodeBlockGeometry = requires(const T& skin, zuda::style::StyleRefinement style, const CodeBlockState& state,
                                     const Theme& theme) {
  { skin.refine_code_block_geometry(std::move(style), state, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};
template <typename T, typename Theme>
concept CodeBlockTypography = requires(const T& skin, zuda::style::StyleRefinement style,
                                       const CodeBlockState& state, const Theme& theme) {
  { skin.refine_code_block_typography(std::move(style), state, theme) } -> std::same_as<zuda::style::StyleRefinement>;
};
template <typename T, typename Theme>
concept CodeBlockHeaderGeometry = requires(const T& skin, zuda::style::StyleRefinement style,
                                           const CodeBlockState& state, const Theme& theme) {
  {
    skin.refine_code_block_header_geometry(std::move(style), state, theme)
  } -> std::same_as<zuda::style::StyleRefinement>;
};
template <typename T, typename Theme>
concept CodeBlockHeaderPolychromy = requires(const T& skin, zuda::style::StyleRefinement style,
                                             const CodeBlockState& state, const Theme& theme) {
  {
    skin.refine_code_block_header_polychromy(std::move(style), state, theme)
  } -> std::same_as<zuda::style::StyleRefinement>;
};
template <typename T, typename Theme>
concept CodeBlockBodyGeometry = requires(const T& skin, zuda::style::StyleRefinement style,
                                         const CodeBlockState& state, const Theme& theme) {
  {
    skin.refine_code_block_body_geometry(std::move(style), state, theme)
  } -> std::same_as<zuda::style::StyleRefinement>;
};
template <typename T, typename Theme>
concept CodeBlockBodyPolychromy = requires(const T& skin, zuda::style::StyleRefinement style,
                                           const CodeBlockState& state, const Theme& theme) {
  {
    skin.refine_code_block_body_polychromy(std::move(style), state, theme)
  } -> std::same_as<zuda::style::StyleRefinement>;
};

// What a render shows, worked out from the state, the highlighter and the
// window's text style before any element is made.
struct CodeBlockLook {
  xstd::SharedString label;  // the language, or empty
  // The span's runs with a language; none: the span keeps its inherited style.
  std::optional<std::vector<zuda::style::SpanStyleRun>> span_style_runs;
  std::optional<color::Hsla> body_background;
};

CodeBlockLook code_block_look(const CodeBlockState& state, const syntax::SyntaxManager& manager,
                              const zuda::style::TextStyle& window_text_style);

class CodeBlock : public CodeBlockLike<CodeBlock> {
 public:
  static constexpr std::string_view type_name = "headless::components::code_block::CodeBlock";

  explicit CodeBlock(CodeBlockState state) : state_(std::move(state)) {}

  CodeBlockState& state_mut() { return state_; }
  const CodeBlockState& state() const { return state_; }

  // Stops the program when the SyntaxManager global is missing.
  zuda::components::Div render(zuda::window::Window& window, zuda::app::App& app) &&;

 private:
  CodeBlockState state_;
};

inline CodeBlock code_block_from_state(CodeBlockState state) { return CodeBlock(std::move(state)); }

}  // namespace headless::code_block
