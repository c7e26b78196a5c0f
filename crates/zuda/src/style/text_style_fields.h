#pragma once

// The fields of TextStyle and TextStyleRefinement in declaration order, the
// one place that order is written down: refining and the debug forms walk
// it. `visit` is called with each field's name and its member in both
// records.

#include <string_view>

#include "zuda/style/text_style.h"

namespace zuda::style::detail {

template <typename Visit>
void for_each_text_style_field(Visit&& visit) {
  using S = TextStyle;
  using R = TextStyleRefinement;
  visit(std::string_view("color"), &S::color, &R::color);
  visit(std::string_view("font_family"), &S::font_family, &R::font_family);
  visit(std::string_view("font_features"), &S::font_features, &R::font_features);
  visit(std::string_view("font_fallbacks"), &S::font_fallbacks, &R::font_fallbacks);
  visit(std::string_view("font_size"), &S::font_size, &R::font_size);
  visit(std::string_view("line_height"), &S::line_height, &R::line_height);
  visit(std::string_view("font_weight"), &S::font_weight, &R::font_weight);
  visit(std::string_view("font_style"), &S::font_style, &R::font_style);
  visit(std::string_view("background_color"), &S::background_color, &R::background_color);
  visit(std::string_view("underline"), &S::underline, &R::underline);
  visit(std::string_view("strikethrough"), &S::strikethrough, &R::strikethrough);
  visit(std::string_view("white_space"), &S::white_space, &R::white_space);
  visit(std::string_view("text_align"), &S::text_align, &R::text_align);
  visit(std::string_view("text_overflow"), &S::text_overflow, &R::text_overflow);
  visit(std::string_view("line_clamp"), &S::line_clamp, &R::line_clamp);
  visit(std::string_view("overflow_wrap"), &S::overflow_wrap, &R::overflow_wrap);
}

}  // namespace zuda::style::detail
