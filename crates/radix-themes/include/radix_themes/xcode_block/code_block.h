#pragma once

// The radix code block: the behaviour-only code block (headless
// code_block.h: a header with the language and the actions, a body with the
// highlighted code) in a bordered, rounded frame, with a Copy button.
//
//   code_block().set_language(tag.syntax_name).set_text(std::string(code)).mb_4()
//
// Looks, each a refinement of the CodeBlockLook below, from the radix Theme:
//   block    corners by the radius rule, overflow hidden, a 1 px border in
//            gray a5, text 0.875 rem (and a11 of its colour when it has
//            one), then the block's own style
//   header   padding space step 2 by step 4, top corners by the radius rule,
//            overflow hidden, a 1 px bottom border in gray a5, text 0.875 rem
//   body     padding space step 2 by step 4, white space normal, bottom
//            corners by the radius rule, overflow hidden, background accent
//            a2 (a syntax theme with a background replaces it), text 0.875 rem
// The radius rule: the block's radius setting resolved against the theme's
// radius step 3 (6 px), so None squares every corner and Full rounds to the
// largest finite length.
//
// Render takes the state out, once: a second layout of the same value stops
// the program with "take, backtrace=", a builder after it with
// "deref mut, backtrace=". The Copy button copies the text the block had
// when it rendered.

#include <string_view>
#include <utility>

#include "headless/code_block/code_block.h"
#include "radix_themes/typography/text_settings.h"
#include "radix_themes/xtheme/radius.h"
#include "xstd/default_option.h"
#include "zuda/element/parental.h"
#include "zuda/element/state_component.h"
#include "zuda/style/style.h"
#include "zuda/style/styled.h"

namespace radix_themes::xtheme {
class Theme;
}

namespace radix_themes::xcode_block {

// The radix settings of a code block and its six style traits, in the shape
// the behaviour-only code block declares.
struct CodeBlockLook {
  xtheme::Radius radius = xtheme::Radius::medium();
  typography::TextSettings text_settings;

  using Style = zuda::style::StyleRefinement;
  using State = headless::code_block::CodeBlockState;

  Style refine_code_block_geometry(Style style, const State& state, const xtheme::Theme& theme) const;
  Style refine_code_block_typography(Style style, const State& state, const xtheme::Theme& theme) const;
  Style refine_code_block_header_geometry(Style style, const State& state, const xtheme::Theme& theme) const;
  Style refine_code_block_header_polychromy(Style style, const State& state, const xtheme::Theme& theme) const;
  Style refine_code_block_body_geometry(Style style, const State& state, const xtheme::Theme& theme) const;
  Style refine_code_block_body_polychromy(Style style, const State& state, const xtheme::Theme& theme) const;
};

struct CodeBlockState {
  headless::code_block::CodeBlockState code_block;  // its `style` is the block's own style
  CodeBlockLook look;
};

// The three styles a render hands the behaviour-only code block.
struct CodeBlockStyles {
  zuda::style::StyleRefinement block;
  zuda::style::StyleRefinement header;
  zuda::style::StyleRefinement body;
};
CodeBlockStyles code_block_styles(const CodeBlockState& state, const xtheme::Theme& theme);

class CodeBlock : public zuda::element::StateComponent<CodeBlock>,
                  public zuda::element::Parental<CodeBlock>,
                  public zuda::style::Styled<CodeBlock>,
                  public headless::code_block::CodeBlockLike<CodeBlock> {
 public:
  static constexpr std::string_view type_name = "radix_themes::components::xcode_block::code_block::CodeBlock";

  headless::code_block::CodeBlockState& state_mut() { return state_->code_block; }
  zuda::style::StyleRefinement& style() { return state_->code_block.style; }

  CodeBlock set_radius(xtheme::Radius radius) && {
    state_->look.radius = radius;
    return std::move(*this);
  }

  // Extra children are kept with the state, and not shown.
  template <typename Children>
  void extend(Children&& children) {
    zuda::element::append_children(state_->code_block.children, std::forward<Children>(children));
  }

  headless::code_block::CodeBlock render(zuda::window::Window& window, zuda::app::App& app);

 private:
  xstd::DefaultOption<CodeBlockState> state_;
};

inline CodeBlock code_block() { return CodeBlock(); }

}  // namespace radix_themes::xcode_block
