/*
 * Checks how a class attribute string becomes a style, one table for box styles and one for the
 * fit of images. Each row pairs an attribute, possibly absent, with the outcome it must give. The
 * loops wrap the attribute in an optional shared string, run the conversion and compare, printing
 * the attribute when a row fails. Rows share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string_view>

#include "rich_text/class_style.h"

namespace headless::rich_text::tests {
namespace {

using geometry::AbsoluteLength;
using geometry::DefiniteLength;
using geometry::Length;
using geometry::px;
using geometry::rems;
using zuda::style::StyleRefinement;

template <typename T>
geometry::EdgesRefinement<T> every_edge(T value) {
  return {value, value, value, value};
}

TEST(ClassStyles, Table) {
  struct Case {
    std::optional<std::string_view> class_attribute;
    // Sets just the fields the classes should set, on a default refinement. An empty body
    // therefore states that the attribute changes nothing.
    std::function<void(StyleRefinement&)> expect;
  };
  const Case cases[] = {
      {std::nullopt, [](StyleRefinement&) {}},
      {"", [](StyleRefinement&) {}},
      {"rounded-lg p-2",
       [](StyleRefinement& s) {
         // Spacing and radius steps are in rems: here both "rounded-lg" and "p-2" come to 0.5 rem.
         const AbsoluteLength r(rems(0.5f));
         s.corner_radii = {r, r, r, r};
         s.padding = every_edge(DefiniteLength(rems(0.5f)));
       }},
      // "gap-2" holds "p-2"; "inline-flex" holds "flex".
      {"gap-2",
       [](StyleRefinement& s) {
         s.gap = {DefiniteLength(rems(0.5f)), DefiniteLength(rems(0.5f))};
         s.padding = every_edge(DefiniteLength(rems(0.5f)));
       }},
      {"inline-flex", [](StyleRefinement& s) { s.display = zuda::style::Display::Flex; }},
      {"p-10", [](StyleRefinement&) {}},
      {"border-12", [](StyleRefinement& s) { s.border_widths = every_edge(AbsoluteLength(px(1))); }},
      {"w-[200px] max-w-[50%]",
       [](StyleRefinement& s) {
         // "max-w-[50%]" contains "w-[50%]", yet the width must stay 200 px and the 50% must reach
         // the maximum alone.
         s.size.width = Length(px(200));
         s.max_size.width = Length(geometry::relative(0.5f));
       }},
      {"h-[1.5rem] min-h-[3px] min-w-[2rem] max-h-[10%]",
       [](StyleRefinement& s) {
         // The same overlap in height: "min-h-[3px]" and "max-h-[10%]" both contain an "h-[...]",
         // but the height remains 1.5 rem.
         s.size.height = Length(rems(1.5f));
         s.min_size.height = Length(px(3));
         s.min_size.width = Length(rems(2));
         s.max_size.height = Length(geometry::relative(0.1f));
       }},
      {"p-1 p-3", [](StyleRefinement& s) { s.padding = every_edge(DefiniteLength(rems(0.75f))); }},
      {"p-4 p-9", [](StyleRefinement& s) { s.padding = every_edge(DefiniteLength(rems(1))); }},
      {"relative absolute", [](StyleRefinement& s) { s.position = zuda::style::Position::Absolute; }},
      {"grid items-end rounded-sm",
       [](StyleRefinement& s) {
         s.display = zuda::style::Display::Grid;
         s.align_items = zuda::style::AlignItems::FlexEnd;
         const AbsoluteLength r(rems(0.25f));
         s.corner_radii = {r, r, r, r};
       }},
      {"items-start rounded-xl", [](StyleRefinement& s) {
         s.align_items = zuda::style::AlignItems::FlexStart;
         const AbsoluteLength r(rems(0.75f));
         s.corner_radii = {r, r, r, r};
       }},
  };
  for (const Case& c : cases) {
    // Starts from the default, so the comparison of whole refinements also catches a field that
    // was set without being expected.
    StyleRefinement expected;
    c.expect(expected);
    // Keeps an absent attribute apart from an empty one; both have a row above.
    const auto attribute = c.class_attribute ? std::optional(xstd::SharedString(*c.class_attribute)) : std::nullopt;
    EXPECT_EQ(style_from_class(attribute), expected) << c.class_attribute.value_or("(none)");
  }
}

TEST(ClassStyles, ImageFit) {
  using zuda::style::ObjectFit;
  struct Case {
    std::optional<std::string_view> class_attribute;
    // Contain is also the outcome when no class matches, as the row without an attribute shows.
    ObjectFit fit;
  };
  const Case cases[] = {
      {std::nullopt, ObjectFit::Contain},
      {"object-cover", ObjectFit::Cover},
      {"a object-fill b", ObjectFit::Fill},
      {"object-none", ObjectFit::None},
      {"object-scale-down", ObjectFit::ScaleDown},
      // The match starts and ends at word boundaries; a hyphen is no word character.
      {"myobject-cover", ObjectFit::Contain},
      {"my-object-cover", ObjectFit::Cover},
      {"object-covered", ObjectFit::Contain},
      // The first match counts.
      {"object-cover object-fill", ObjectFit::Cover},
  };
  for (const Case& c : cases) {
    const auto attribute = c.class_attribute ? std::optional(xstd::SharedString(*c.class_attribute)) : std::nullopt;
    const auto style = image_style_from_class(attribute);
    EXPECT_EQ(style.object_fit, c.fit) << c.class_attribute.value_or("(none)");
    // No row names a class for grayscale, so it has to stay off whichever fit was found.
    EXPECT_FALSE(style.grayscale);
  }
}

}  // namespace
}  // namespace headless::rich_text::tests
