// The debug forms of positions, records and markups, written the way their
// fields are declared: "Heading { heading_level: H1, rich_text_ix: (0, 0) }"
// for records, "Paragraph((0, 0))" for one-field payloads, "Blockquote" for
// empty ones.

#include <fmt/core.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "headless/rich_text/rich_text_ix.h"
#include "headless/rich_text/rich_text_markup.h"
#include "headless/rich_text/rich_text_tags.h"

namespace headless::rich_text {
namespace {

// Text comes out in quotes with special characters escaped, so an empty string or a line break
// stays visible in the output.
std::string debug(const xstd::SharedString& text) { return fmt::format("{:?}", text); }
// Numbers and flags need overloads of their own because fmt accepts the "?" presentation for text
// and characters, not for these. As plain functions they win over the template below when the type
// matches exactly.
std::string debug(std::size_t number) { return fmt::format("{}", number); }
std::string debug(bool flag) { return flag ? "true" : "false"; }
// Takes the remaining types that have a formatter. They are formatted with "{:?}", so the parse
// step of such a formatter has to accept the "?".
template <typename T>
  requires fmt::is_formattable<T>::value
std::string debug(const T& value) {
  return fmt::format("{:?}", value);
}

// The inner value goes through debug() again, so an optional text prints as Some("a") and nested
// types keep their own form.
template <typename T>
std::string debug(const std::optional<T>& value) {
  return value ? fmt::format("Some({})", debug(*value)) : "None";
}

template <typename T>
std::string debug(const std::vector<T>& values) {
  std::string out = "[";
  // The separator goes in front of each element but the first; an empty vector gives "[]".
  // Elements are printed through debug(), so texts in a list are quoted too.
  for (std::size_t i = 0; i < values.size(); ++i) out += (i ? ", " : "") + debug(values[i]);
  return out + "]";
}

// Gives the same form as the RichTextRange formatter further down, "3..7", so both kinds of range
// read alike.
std::string debug(const xstd::Range& range) { return fmt::format("{}..{}", range.start, range.end); }

// "Name { a: …, b: … }" from name-value pairs.
std::string record(std::string_view name, std::initializer_list<std::pair<std::string_view, std::string>> fields) {
  // The values arrive already rendered and are appended unchanged; quoting and nesting are the
  // caller's part. Field names are plain strings that the compiler can't compare with the members,
  // so renaming a member means changing its text as well.
  std::string out(name);
  out += " { ";
  bool first = true;
  for (const auto& [field, value] : fields) {
    if (!first) out += ", ";
    first = false;
    out += field;
    out += ": ";
    out += value;
  }
  // The opening and the closing each bring a space of their own, so a record without fields would
  // show two spaces between its braces. The callers here pass at least one field.
  return out + " }";
}

std::string tuple(std::string_view name, const std::string& payload) { return fmt::format("{}({})", name, payload); }

// One-field payloads print their field in parentheses; empty ones print only their name.
template <typename T>
std::string payload(std::string_view name, const T& value) {
  // The size test tells whether the position is the payload's only data. If a field is added to
  // such a payload, the test fails and the type falls through to the branches below; without a
  // formatter it then prints just its name, and nothing fails to compile. A payload that also has
  // a formatter still ends up here when the position is all it holds.
  if constexpr (requires { value.rich_text_ix; } && sizeof(T) == sizeof(RichTextIx)) {
    return tuple(name, debug(value.rich_text_ix));
  } else if constexpr (requires { value.rich_text_range; } && sizeof(T) == sizeof(RichTextRange)) {
    // The same test for a lone range: a payload named Html that holds 3 to 7 prints as
    // "Html(3..7)".
    return tuple(name, debug(value.rich_text_range));
  } else if constexpr (fmt::is_formattable<T>::value) {
    // An alternative with a formatter of its own is wrapped in the outer name, which gives nested
    // forms such as "Outer(Inner { … })".
    return tuple(name, debug(value));
  } else {
    // Empty payloads; the others are written by their sum's formatter.
    return std::string(name);
  }
}

// Pairs a variant's alternatives with their printed names by index, then lets payload() choose the
// form from the alternative's type.
template <typename Variant, std::size_t N>
std::string sum(const Variant& value, const std::array<std::string_view, N>& names) {
  // This compares the counts only. The names must also stand in the order of the alternatives,
  // since a swapped pair compiles and prints the wrong name.
  static_assert(std::variant_size_v<Variant> == N);
  // std::visit throws on a variant left without a value before the lambda runs, so the index used
  // inside it is valid.
  return std::visit([&](const auto& alternative) { return payload(names[value.index()], alternative); }, value);
}

}  // namespace
}  // namespace headless::rich_text

namespace rt = headless::rich_text;

// The parentheses belong to the position itself. A one-field payload adds its own pair around
// them, which is why a paragraph at 4 and 2 reads "Paragraph((4, 2))". The tag text index comes
// first.
fmt::format_context::iterator fmt::formatter<rt::RichTextIx>::format(const rt::RichTextIx& ix,
                                                                     fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(), "({}, {})", ix.tag_text_utf8_ix, ix.rich_text_utf8_ix);
}

// No brackets here, so a range in a payload gets a single pair, in contrast to a position.
fmt::format_context::iterator fmt::formatter<rt::RichTextRange>::format(const rt::RichTextRange& range,
                                                                        fmt::format_context& ctx) const {
  return fmt::format_to(ctx.out(), "{}..{}", range.start, range.end);
}

fmt::format_context::iterator fmt::formatter<rt::RichTextRangeBound>::format(rt::RichTextRangeBound bound,
                                                                             fmt::format_context& ctx) const {
  // Every value other than Start prints as "End".
  return fmt::format_to(ctx.out(), "{}", bound == rt::RichTextRangeBound::Start ? "Start" : "End");
}

fmt::format_context::iterator fmt::formatter<rt::ColumnAlignment>::format(const rt::ColumnAlignment& value,
                                                                          fmt::format_context& ctx) const {
  static constexpr std::array<std::string_view, 4> kNames = {"None", "Left", "Center", "Right"};
  // The enumerator's number is the index, so the names must follow the enum's order, counted from
  // 0. The array access has no range check: a new enumerator needs its name here at the same time.
  return fmt::format_to(ctx.out(), "{}", kNames[static_cast<std::size_t>(value)]);
}

fmt::format_context::iterator fmt::formatter<rt::MetadataBlockStyle>::format(const rt::MetadataBlockStyle& value,
                                                                             fmt::format_context& ctx) const {
  // Every value other than YamlStyle prints as "PlusesStyle".
  return fmt::format_to(ctx.out(), "{}", value == rt::MetadataBlockStyle::YamlStyle ? "YamlStyle" : "PlusesStyle");
}

// The using declaration in this and the following formatters brings in the whole overload set.
// Without it, arguments of built-in or standard types would not lead the compiler to these
// helpers, as their namespaces don't contain them.
fmt::format_context::iterator fmt::formatter<rt::CodeBlockTag>::format(const rt::CodeBlockTag& tag,
                                                                       fmt::format_context& ctx) const {
  using rt::debug;
  // The range and the pieces come from method calls, not from stored members, yet they are listed
  // like fields. They are therefore worked out anew each time the tag is printed.
  return fmt::format_to(ctx.out(), "{}",
                        rt::record("CodeBlockTag", {{"syntax_name", debug(tag.syntax_name)},
                                                    {"rich_text_ix", debug(tag.rich_text_ix)},
                                                    {"text_rich_text_range", debug(tag.text_rich_text_range())},
                                                    {"pieces", debug(tag.pieces())},
                                                    {"span_layout", debug(tag.span_layout)}}));
}

fmt::format_context::iterator fmt::formatter<rt::ListTag>::format(const rt::ListTag& tag,
                                                                  fmt::format_context& ctx) const {
  using rt::debug;
  return fmt::format_to(ctx.out(), "{}",
                        rt::record("ListTag", {{"list_level", debug(tag.list_level)},
                                               {"start_ix", debug(tag.start_ix)},
                                               {"rich_text_ix", debug(tag.rich_text_ix)}}));
}

fmt::format_context::iterator fmt::formatter<rt::TableTag>::format(const rt::TableTag& tag,
                                                                   fmt::format_context& ctx) const {
  using rt::debug;
  return fmt::format_to(ctx.out(), "{}",
                        rt::record("TableTag", {{"column_alignments", debug(tag.column_alignments)},
                                                {"row_count", debug(tag.row_count)},
                                                {"rich_text_ix", debug(tag.rich_text_ix)}}));
}

fmt::format_context::iterator fmt::formatter<rt::TableHeadTag>::format(const rt::TableHeadTag& tag,
                                                                       fmt::format_context& ctx) const {
  using rt::debug;
  return fmt::format_to(
      ctx.out(), "{}",
      rt::record("TableHeadTag", {{"rich_text_ix", debug(tag.rich_text_ix)}, {"head_ix", debug(tag.head_ix)}}));
}

fmt::format_context::iterator fmt::formatter<rt::TableRowTag>::format(const rt::TableRowTag& tag,
                                                                      fmt::format_context& ctx) const {
  using rt::debug;
  return fmt::format_to(
      ctx.out(), "{}",
      rt::record("TableRowTag", {{"rich_text_ix", debug(tag.rich_text_ix)}, {"row_ix", debug(tag.row_ix)}}));
}

// A cell prints its row and column index beside its position, so one cell can be placed without
// the output of the tags around it.
fmt::format_context::iterator fmt::formatter<rt::TableCellTag>::format(const rt::TableCellTag& tag,
                                                                       fmt::format_context& ctx) const {
  using rt::debug;
  return fmt::format_to(ctx.out(), "{}",
                        rt::record("TableCellTag", {{"rich_text_ix", debug(tag.rich_text_ix)},
                                                    {"row_ix", debug(tag.row_ix)},
                                                    {"column_ix", debug(tag.column_ix)}}));
}

// The style is reached through a dereference without a test, so a tag must hold one before it is
// printed. The attribute is labelled "class", a word that C++ reserves and a member can't have as
// its name.
fmt::format_context::iterator fmt::formatter<rt::DivTag>::format(const rt::DivTag& tag,
                                                                 fmt::format_context& ctx) const {
  using rt::debug;
  return fmt::format_to(ctx.out(), "{}",
                        rt::record("DivTag", {{"rich_text_ix", debug(tag.rich_text_ix)},
                                              {"style", debug(*tag.style)},
                                              {"class", debug(tag.class_attribute)}}));
}

// Both styles are dereferenced and must be present. They are printed next to the class attribute,
// so the output shows the text and the style values side by side.
fmt::format_context::iterator fmt::formatter<rt::ImageTag>::format(const rt::ImageTag& tag,
                                                                   fmt::format_context& ctx) const {
  using rt::debug;
  return fmt::format_to(ctx.out(), "{}",
                        rt::record("ImageTag", {{"url", debug(tag.url)},
                                                {"title", debug(tag.title)},
                                                {"alt_text", debug(tag.alt_text)},
                                                {"rich_text_ix", debug(tag.rich_text_ix)},
                                                {"style", debug(*tag.style)},
                                                {"image_style", debug(*tag.image_style)},
                                                {"class", debug(tag.class_attribute)}}));
}

fmt::format_context::iterator fmt::formatter<rt::AudioTag>::format(const rt::AudioTag& tag,
                                                                   fmt::format_context& ctx) const {
  using rt::debug;
  return fmt::format_to(
      ctx.out(), "{}",
      rt::record("AudioTag", {{"tracks", debug(tag.tracks)}, {"rich_text_ix", debug(tag.rich_text_ix)}}));
}

// Here too the style must be present. Unlike the box and the image, this record has no class
// entry.
fmt::format_context::iterator fmt::formatter<rt::EmbedTag>::format(const rt::EmbedTag& tag,
                                                                   fmt::format_context& ctx) const {
  using rt::debug;
  return fmt::format_to(ctx.out(), "{}",
                        rt::record("EmbedTag", {{"rich_text_ix", debug(tag.rich_text_ix)},
                                                {"name", debug(tag.name)},
                                                {"url", debug(tag.url)},
                                                {"mime_type", debug(tag.mime_type)},
                                                {"style", debug(*tag.style)}}));
}

fmt::format_context::iterator fmt::formatter<rt::LinkTag>::format(const rt::LinkTag& tag,
                                                                  fmt::format_context& ctx) const {
  using rt::debug;
  // The id supplies its own debug text, which goes in as it is; passing that text through debug()
  // would put it in quotes and escape it a second time.
  return fmt::format_to(ctx.out(), "{}",
                        rt::record("LinkTag", {{"element_id", tag.element_id.debug_text()},
                                               {"url", debug(tag.url)},
                                               {"title", debug(tag.title)},
                                               {"utf8_range", debug(tag.utf8_range)},
                                               {"rich_text_ix", debug(tag.rich_text_ix)}}));
}

// Both parts go through debug(), so a nested layout is written in full inside this record.
fmt::format_context::iterator fmt::formatter<rt::RichTextSpanLayout>::format(const rt::RichTextSpanLayout& layout,
                                                                             fmt::format_context& ctx) const {
  using rt::debug;
  return fmt::format_to(ctx.out(), "{}",
                        rt::record("RichTextSpanLayout", {{"span_layout", debug(layout.span_layout)},
                                                          {"rich_text_range", debug(layout.rich_text_range)}}));
}

// Handles the alternatives whose fields payload() doesn't know, then leaves the others to sum().
// The early cases must come first, because sum() would take them as well.
fmt::format_context::iterator fmt::formatter<rt::RichTextTag>::format(const rt::RichTextTag& tag,
                                                                      fmt::format_context& ctx) const {
  // The order is that of the tag's alternatives. The three that are handled before the lookup keep
  // their places, since the names behind them would otherwise move to the wrong index.
  static constexpr std::array<std::string_view, 19> kNames = {
      "Heading",   "Paragraph", "Blockquote",   "CodeBlock", "List",     "ListItem",
      "FootnoteDefinition",    "Table",        "TableHead", "TableRow", "TableCell",
      "Div",       "Image",     "Audio",        "Embed",     "MetadataBlock", "DefinitionList",
      "DefinitionListTitle",   "DefinitionListDefinition"};
  // A heading has a level beside its position, so it is more than a one-field payload and is
  // written as a record with both names.
  if (const auto* heading = tag.get_if<rt::RichTextTag::Heading>()) {
    return fmt::format_to(ctx.out(), "{}",
                          rt::record("Heading", {{"heading_level", rt::debug(heading->heading_level)},
                                                 {"rich_text_ix", rt::debug(heading->rich_text_ix)}}));
  }
  // The label is neither a position nor a range, so it is written here, quoted and escaped.
  if (const auto* footnote = tag.get_if<rt::RichTextTag::FootnoteDefinition>()) {
    return fmt::format_to(ctx.out(), "FootnoteDefinition({:?})", footnote->label);
  }
  // The style stands alone in parentheses, for example "MetadataBlock(YamlStyle)".
  if (const auto* metadata = tag.get_if<rt::RichTextTag::MetadataBlock>()) {
    return fmt::format_to(ctx.out(), "MetadataBlock({})", rt::debug(metadata->style));
  }
  return fmt::format_to(ctx.out(), "{}", rt::sum(tag.value, kNames));
}

// Picks one of three forms: a record inside the outer name, the metadata style in parentheses, or
// whatever sum() gives.
fmt::format_context::iterator fmt::formatter<rt::RichTextTagEnd>::format(const rt::RichTextTagEnd& tag,
                                                                         fmt::format_context& ctx) const {
  // The order differs from that of the opening tags: the definition lists come before the table,
  // and Embed before Audio. The two lists can't be shared.
  static constexpr std::array<std::string_view, 19> kNames = {
      "Heading",   "Paragraph", "Blockquote", "CodeBlock", "List",  "ListItem", "FootnoteDefinition",
      "DefinitionList", "DefinitionListTitle", "DefinitionListDefinition", "Table", "TableHead", "TableRow",
      "TableCell", "Div",       "Image",      "Embed",     "Audio", "MetadataBlock"};
  // The table parts, the box and the audio end carry a record of one field.
  static constexpr std::array<std::string_view, 19> kRecords = {
      "", "", "", "", "", "", "", "", "", "", "TableTagEnd", "TableHeadTagEnd", "TableRowTagEnd",
      "TableCellTagEnd", "DivTagEnd", "", "", "AudioTagEnd", ""};
  // Both tables are read with the same index and must be kept in step. Index 10, for instance,
  // gives "Table" in one and "TableTagEnd" in the other, printed as "Table(TableTagEnd {
  // rich_text_ix: (4, 2) })".
  const std::string_view record_name = kRecords[tag.value.index()];
  if (!record_name.empty()) {
    // The lambda is compiled for every alternative, including those without a position, and
    // std::visit wants the same return type from all of them. The default position in the second
    // branch serves that purpose.
    const rt::RichTextIx ix = std::visit(
        [](const auto& end) {
          if constexpr (requires { end.rich_text_ix; }) {
            return end.rich_text_ix;
          } else {
            return rt::RichTextIx{};
          }
        },
        tag.value);
    return fmt::format_to(ctx.out(), "{}({})", kNames[tag.value.index()],
                          rt::record(record_name, {{"rich_text_ix", rt::debug(ix)}}));
  }
  if (const auto* metadata = tag.get_if<rt::RichTextTagEnd::MetadataBlock>()) {
    return fmt::format_to(ctx.out(), "MetadataBlock({})", rt::debug(metadata->style));
  }
  return fmt::format_to(ctx.out(), "{}", rt::sum(tag.value, kNames));
}

// Code is taken out before the general path because its range is to be named: "Code {
// rich_text_range: 3..7 }", where payload() writes a lone range as "Code(3..7)".
fmt::format_context::iterator fmt::formatter<rt::RichTextSpan>::format(const rt::RichTextSpan& span,
                                                                       fmt::format_context& ctx) const {
  static constexpr std::array<std::string_view, 5> kNames = {"Code", "Emphasis", "Strong", "Strikethrough", "Link"};
  if (const auto* code = span.get_if<rt::RichTextSpan::Code>()) {
    return fmt::format_to(ctx.out(), "{}", rt::record("Code", {{"rich_text_range", rt::debug(code->rich_text_range)}}));
  }
  return fmt::format_to(ctx.out(), "{}", rt::sum(span.value, kNames));
}

fmt::format_context::iterator fmt::formatter<rt::RichTextSpanEnd>::format(const rt::RichTextSpanEnd& span,
                                                                          fmt::format_context& ctx) const {
  // One name fewer than for the opening spans: Code has no end form, as it carries its whole range
  // itself.
  static constexpr std::array<std::string_view, 4> kNames = {"Emphasis", "Strong", "Strikethrough", "Link"};
  return fmt::format_to(ctx.out(), "{}", rt::sum(span.value, kNames));
}

// The outermost form: each markup prints here, and alternatives that have a formatter, such as a
// nested tag, are written by it within the outer parentheses.
fmt::format_context::iterator fmt::formatter<rt::RichTextMarkup>::format(const rt::RichTextMarkup& markup,
                                                                         fmt::format_context& ctx) const {
  // Math, Text and TaskListMarker are handled below before the lookup, but their names stay to
  // keep the indexes of the list right and its length equal to the number of alternatives.
  static constexpr std::array<std::string_view, 13> kNames = {
      "FootnoteReference", "HardBreak", "Html",    "InlineHtml", "Math",           "Rule",  "SoftBreak",
      "Tag",               "TagEnd",    "Span",    "SpanEnd",    "TaskListMarker", "Text"};
  // Two fields, so both are named; the display flag is printed as true or false.
  if (const auto* math = markup.get_if<rt::RichTextMarkup::Math>()) {
    return fmt::format_to(ctx.out(), "{}",
                          rt::record("Math", {{"rich_text_range", rt::debug(math->rich_text_range)},
                                              {"display", rt::debug(math->display)}}));
  }
  // Named like the range of a code span, so that it doesn't get the short form in parentheses.
  if (const auto* text = markup.get_if<rt::RichTextMarkup::Text>()) {
    return fmt::format_to(ctx.out(), "{}", rt::record("Text", {{"rich_text_range", rt::debug(text->rich_text_range)}}));
  }
  // The flag is a single field that payload() has no case for, so it is written here, as in
  // "TaskListMarker(true)".
  if (const auto* marker = markup.get_if<rt::RichTextMarkup::TaskListMarker>()) {
    return fmt::format_to(ctx.out(), "TaskListMarker({})", rt::debug(marker->checked));
  }
  return fmt::format_to(ctx.out(), "{}", rt::sum(markup.value, kNames));
}
