/*
 * Renders events as one-line text, with each event's name, its payload and its source range.
 * debug_form visits the event body and hands a start tag to tag_form, which visits the tag in
 * turn; both pass strings through quoted so that line breaks and quotes stay visible. The names
 * come from arrays indexed by enumerator value, which ties the order of those arrays to the enums.
 */
#include "xmarkdown/event.h"

#include <fmt/format.h>

#include "xstd/overloaded.h"

namespace xmarkdown {

namespace {

// Indexed by the numeric value of TagKind in name_of, so a new kind needs its name at the same
// position here.
constexpr std::string_view kTagNames[] = {
    "Paragraph", "Heading",  "BlockQuote", "CodeBlock", "HtmlBlock", "List",  "Item", "FootnoteDefinition",
    "DefinitionList", "DefinitionListTitle", "DefinitionListDefinition", "Table", "TableHead", "TableRow",
    "TableCell", "Emphasis", "Strong", "Strikethrough", "Link", "Image", "MetadataBlock"};

// These three are indexed by enumerator value too, and their entries have to stay in the order of
// the enums.
constexpr std::string_view kAlertNames[] = {"Note", "Tip", "Important", "Warning", "Caution"};
constexpr std::string_view kAlignmentNames[] = {"None", "Left", "Center", "Right"};
constexpr std::string_view kLinkTypeNames[] = {"Inline", "Reference", "Collapsed", "Shortcut", "Autolink", "Email"};

// A text as a quoted string with the usual escapes.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20)
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
        else
          out += c;
    }
  }
  return out + "\"";
}

std::string tag_form(const Tag& tag) {
  const std::string_view name = name_of(kind_of(tag));
  // An exact parameter type wins over the generic lambda at the end, so a tag type without a form
  // of its own still compiles and prints its bare name.
  return std::visit(
      xstd::Overloaded{
          [&](const Heading& h) {
            // Builds up forms such as Heading { level: 2, id: "a", class: "b", k: "v" }, where the
            // level is the number of the enumerator. Absent parts leave no trace, and an attribute
            // without a value shows just its quoted key.
            std::string out = fmt::format("Heading {{ level: {}", static_cast<int>(h.level));
            if (h.attributes) {
              const HeadingAttributes& attributes = *h.attributes;
              if (attributes.id) out += fmt::format(", id: {}", quoted(*attributes.id));
              for (const CowStr& c : attributes.classes) out += fmt::format(", class: {}", quoted(c));
              for (const HeadingAttribute& a : attributes.attributes)
                out += a.value ? fmt::format(", {}: {}", quoted(a.key), quoted(*a.value))
                               : fmt::format(", {}", quoted(a.key));
            }
            return out + " }";
          },
          [&](const BlockQuote& q) {
            return q.alert ? fmt::format("BlockQuote({})", kAlertNames[static_cast<int>(*q.alert)])
                           : std::string(name);
          },
          [&](const CodeBlock& c) {
            return c.kind == CodeBlockKind::Indented ? std::string("CodeBlock(Indented)")
                                                     : fmt::format("CodeBlock(Fenced({}))", quoted(c.info));
          },
          [&](const List& l) { return l.start ? fmt::format("List({})", *l.start) : std::string("List(None)"); },
          [&](const FootnoteDefinition& f) { return fmt::format("FootnoteDefinition({})", quoted(f.label)); },
          [&](const Table& t) {
            std::string out = "Table([";
            // Two columns, the second aligned left, give Table([None, Left]); a table without
            // columns gives Table([]).
            for (std::size_t i = 0; i < t.alignments.size(); ++i)
              out += fmt::format("{}{}", i ? ", " : "", kAlignmentNames[static_cast<int>(t.alignments[i])]);
            return out + "])";
          },
          [&](const Link& l) {
            return fmt::format("Link {{ type: {}, destination: {}, title: {}, id: {} }}",
                               kLinkTypeNames[static_cast<int>(l.type)], quoted(l.destination), quoted(l.title),
                               quoted(l.id));
          },
          [&](const Image& l) {
            return fmt::format("Image {{ type: {}, destination: {}, title: {}, id: {} }}",
                               kLinkTypeNames[static_cast<int>(l.type)], quoted(l.destination), quoted(l.title),
                               quoted(l.id));
          },
          [&](const MetadataBlock& m) {
            // Whatever is not Yaml prints as Plus, so a third kind would need a branch here.
            return fmt::format("MetadataBlock({})", m.kind == MetadataBlockKind::Yaml ? "Yaml" : "Plus");
          },
          [&](const auto&) { return std::string(name); },
      },
      tag);
}

}  // namespace

std::string_view name_of(TagKind kind) { return kTagNames[static_cast<int>(kind)]; }

std::string debug_form(const Event& event) {
  // There is no generic fallback here, unlike in tag_form: a new event body type fails to compile
  // until it gets its form.
  const std::string body = std::visit(
      xstd::Overloaded{
          [](const Start& s) { return fmt::format("Start({})", tag_form(s.tag)); },
          [](const End& e) { return fmt::format("End({})", name_of(e.kind)); },
          [](const Text& t) { return fmt::format("Text({})", quoted(t.text)); },
          [](const Code& c) { return fmt::format("Code({}, {}..{})", quoted(c.text), c.content.start, c.content.end); },
          [](const InlineMath& m) { return fmt::format("InlineMath({})", quoted(m.text)); },
          [](const DisplayMath& m) { return fmt::format("DisplayMath({})", quoted(m.text)); },
          [](const Html& h) { return fmt::format("Html({})", quoted(h.text)); },
          [](const InlineHtml& h) { return fmt::format("InlineHtml({})", quoted(h.text)); },
          [](const FootnoteReference& f) { return fmt::format("FootnoteReference({})", quoted(f.label)); },
          [](const SoftBreak&) { return std::string("SoftBreak"); },
          [](const HardBreak&) { return std::string("HardBreak"); },
          [](const Rule&) { return std::string("Rule"); },
          [](const TaskListMarker& t) { return fmt::format("TaskListMarker({})", t.checked); },
      },
      event.body);
  // The range follows the body, as in Text("a") 0..1.
  return fmt::format("{} {}..{}", body, event.range.start, event.range.end);
}

}  // namespace xmarkdown
