/*
 * Turns a class attribute into style values by running a fixed set of regular expressions over its
 * text. Each pattern has a step that translates the captured word or number and writes it to the
 * result; fields without a usable match keep their defaults. The patterns write to separate
 * fields, so their order among each other doesn't affect the outcome, while the order of matches
 * within one pattern does. The image fit is a separate search that stops at the first match.
 */
#include "class_style.h"

#include <string_view>

#include "number.h"
#include "xregex/regex.h"

namespace headless::rich_text {

namespace {

using geometry::AbsoluteLength;
using geometry::DefiniteLength;
using geometry::Length;
using geometry::px;
using geometry::rems;
using zuda::style::StyleRefinement;

// Group 1 has to take part in every match of every pattern, because the callers dereference it
// without a test.
struct ClassPatterns {
  xregex::Regex position = xregex::Regex::fixed("(relative|absolute)");
  // The search takes the leftmost match, so "min-w-[10px]" is consumed from its "min-w" on and
  // doesn't also set the plain width. Groups 2 and 3 are the number and the unit.
  xregex::Regex size = xregex::Regex::fixed(R"((w|h|min-w|min-h|max-w|max-h)-\[(\d+(?:\.\d+)?)(px|rem|%)\])");
  xregex::Regex display = xregex::Regex::fixed("(flex|grid|block)");
  xregex::Regex rounded = xregex::Regex::fixed("rounded-(sm|md|lg|xl)");
  xregex::Regex items = xregex::Regex::fixed("items-(center|start|end|baseline)");
  // The whole run of digits is captured, here and for padding, so that "gap-10" arrives as "10"
  // and can be refused instead of being read as "gap-1".
  xregex::Regex gap = xregex::Regex::fixed(R"(gap-(\d+))");
  xregex::Regex p = xregex::Regex::fixed(R"(p-(\d+))");
  xregex::Regex border = xregex::Regex::fixed("border-(1|2|3)");
  xregex::Regex object_fit = xregex::Regex::fixed(R"(\bobject-(contain|cover|fill|none|scale-down)\b)");
};

const ClassPatterns& patterns() {
  // A local static is built on the first call, and C++ makes other threads wait until that is
  // done.
  static const ClassPatterns compiled;
  return compiled;
}

// Calls `write` with group 1 of every match of `pattern` in `text`, in order.
template <typename Write>
void for_each_value(const xregex::Regex& pattern, std::string_view text, Write write) {
  for (const xregex::Match& match : pattern.find_all(text)) write(*match.group_text(1), match);
}

// 0.25 rem a step for "1" to "4".
std::optional<DefiniteLength> quarter_rems(std::string_view digits) {
  // Exactly one digit passes: "3" gives 0.25 * 3 = 0.75 rem, while "0", "5" and "10" give nothing.
  if (digits.size() != 1 || digits[0] < '1' || digits[0] > '4') return std::nullopt;
  return DefiniteLength(rems(0.25f * static_cast<float>(digits[0] - '0')));
}

void write_size(StyleRefinement& style, std::string_view property, std::string_view number, std::string_view unit) {
  const auto value = read_number(number);
  // A number that can't be read leaves the style as it was.
  if (!value) return;
  // The size pattern admits three units, so the last case is "%": "50" becomes the fraction 50 /
  // 100 = 0.5.
  const Length length = unit == "px"    ? Length(px(*value))
                        : unit == "rem" ? Length(rems(*value))
                                        : Length(geometry::relative(*value / 100.0f));
  if (property == "w") style.size.width = length;
  if (property == "h") style.size.height = length;
  if (property == "min-w") style.min_size.width = length;
  if (property == "min-h") style.min_size.height = length;
  if (property == "max-w") style.max_size.width = length;
  if (property == "max-h") style.max_size.height = length;
}

}  // namespace

StyleRefinement style_from_class(const std::optional<xstd::SharedString>& class_attribute) {
  StyleRefinement style;
  if (!class_attribute) return style;
  const std::string_view text = *class_attribute;
  const ClassPatterns& p = patterns();

  for_each_value(p.position, text, [&](std::string_view value, const xregex::Match&) {
    style.position = value == "relative" ? zuda::style::Position::Relative : zuda::style::Position::Absolute;
  });
  for_each_value(p.display, text, [&](std::string_view value, const xregex::Match&) {
    style.display = value == "flex"   ? zuda::style::Display::Flex
                    : value == "grid" ? zuda::style::Display::Grid
                                      : zuda::style::Display::Block;
  });
  for_each_value(p.rounded, text, [&](std::string_view value, const xregex::Match&) {
    // The pattern admits four words, which leaves "xl" for the last value.
    const float radius = value == "sm" ? 0.25f : value == "md" ? 0.375f : value == "lg" ? 0.5f : 0.75f;
    const AbsoluteLength length(rems(radius));
    style.corner_radii = {length, length, length, length};
  });
  for_each_value(p.items, text, [&](std::string_view value, const xregex::Match&) {
    using zuda::style::AlignItems;
    style.align_items = value == "center"  ? AlignItems::Center
                        : value == "start" ? AlignItems::FlexStart
                        : value == "end"   ? AlignItems::FlexEnd
                                           : AlignItems::Baseline;
  });
  for_each_value(p.gap, text, [&](std::string_view value, const xregex::Match&) {
    // A refused value writes nothing, so in "gap-2 gap-10" the 0.5 rem of the first match stays.
    if (const auto length = quarter_rems(value)) style.gap = {*length, *length};
  });
  for_each_value(p.p, text, [&](std::string_view value, const xregex::Match&) {
    if (const auto length = quarter_rems(value)) style.padding = {*length, *length, *length, *length};
  });
  for_each_value(p.border, text, [&](std::string_view value, const xregex::Match&) {
    // The pattern lets through just the digits 1 to 3, so the subtraction needs no range check:
    // "2" gives 2 px.
    const AbsoluteLength width(px(static_cast<float>(value[0] - '0')));
    style.border_widths = {width, width, width, width};
  });
  for_each_value(p.size, text, [&](std::string_view property, const xregex::Match& match) {
    write_size(style, property, *match.group_text(2), *match.group_text(3));
  });
  return style;
}

zuda::components::ImageStyle image_style_from_class(const std::optional<xstd::SharedString>& class_attribute) {
  zuda::components::ImageStyle image_style;
  if (!class_attribute) return image_style;
  // One search, not a loop: in "object-cover object-fill" the first class decides, unlike the
  // style patterns above.
  const auto match = patterns().object_fit.find(*class_attribute);
  if (!match) return image_style;
  using zuda::style::ObjectFit;
  const std::string_view fit = *match->group_text(1);
  image_style.object_fit = fit == "fill"      ? ObjectFit::Fill
                           : fit == "contain" ? ObjectFit::Contain
                           : fit == "cover"   ? ObjectFit::Cover
                           : fit == "none"    ? ObjectFit::None
                                              : ObjectFit::ScaleDown;
  return image_style;
}

}  // namespace headless::rich_text
