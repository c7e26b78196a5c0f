/*
 * Parses a piece of HTML into a tree, walks the tree in document order and appends markups to the
 * caller's list. compute_html runs one HtmlConversion per call, which handles a node before its
 * children and closes a div after them. Element markups take their tag-text offsets from the range
 * of the whole piece, not from the place of the element in it. The rich offset is the caller's own
 * variable, so line feeds met in the walk also shift what the caller converts next. Image sizes
 * given as attributes go through length_from_string.
 */
#include "html.h"

#include <utility>

#include <fmt/core.h>

#include "class_style.h"
#include "number.h"
#include "xhtml/bound.h"
#include "xhtml/document.h"
#include "xlog/xlog.h"
#include "xstd/truncate.h"

namespace headless::rich_text {

namespace {

constexpr std::string_view kHtmlLogTarget = "headless::rich_text::html";

using xhtml::Node;

// Nullopt stands for an absent attribute only; one that is present with an empty value still gives
// a string.
std::optional<xstd::SharedString> attribute_value(Node element, std::string_view name) {
  const auto value = element.attribute(name);
  if (!value) return std::nullopt;
  return xstd::SharedString(*value);
}

// Holds references to the caller's offset and list, so it must not outlive the call that made it.
class HtmlConversion {
 public:
  HtmlConversion(std::size_t start, std::size_t end, std::size_t& rich_offset, std::vector<RichTextMarkup>& markups)
      : start_(start), end_(end), rich_offset_(rich_offset), markups_(markups) {}

  // Visits `root` and everything below it in document order, with its own
  // stack: a div's end comes after its children.
  void convert(Node root) {
    // One level of the walk: the children of a node already entered, and the index of the next one
    // to visit.
    struct Open {
      std::vector<Node> children;
      std::size_t next = 0;
      bool closes_div = false;
    };
    std::vector<Open> open;
    // The root goes in as the only child of a first level, so it passes through enter() like other
    // nodes.
    open.push_back({{root}});
    while (!open.empty()) {
      Open& top = open.back();
      if (top.next == top.children.size()) {
        // The offset is read now, after the children. With r = 5 at the start of a div that holds
        // a lone line feed, its start is at (start, 5) and its end at (end, 6).
        if (top.closes_div) markups_.emplace_back(RichTextTagEnd(RichTextTagEnd::Div{here_at_end()}));
        open.pop_back();
        continue;
      }
      // The node is taken out and the index moved on before the push below, which may reallocate
      // `open` and leave `top` dangling.
      const Node node = top.children[top.next++];
      const Visit visit = enter(node);
      // A div without children still gets a level, because its end is emitted when that level runs
      // out.
      if (visit != Visit::Nothing) open.push_back({node.children(), 0, visit == Visit::ChildrenThenDivEnd});
    }
  }

 private:
  RichTextIx here_at_start() const { return {start_, rich_offset_}; }
  RichTextIx here_at_end() const { return {end_, rich_offset_}; }

  enum class Visit { Nothing, Children, ChildrenThenDivEnd };

  // Emits what `node` makes before its children; says what comes after.
  Visit enter(Node node) {
    switch (node.kind()) {
      case Node::Kind::Document: return Visit::Children;
      case Node::Kind::Comment: return Visit::Nothing;
      case Node::Kind::Text: text(node.text()); return Visit::Nothing;
      case Node::Kind::Element: break;
    }
    const std::string name = node.tag_name();
    if (name == "img") {
      // Without a source neither the start nor the end is emitted, so the two stay paired.
      if (auto tag = image_tag(node)) {
        markups_.emplace_back(RichTextTag(std::move(*tag)));
        markups_.emplace_back(RichTextTagEnd(RichTextTagEnd::Image{here_at_end()}));
      }
      return Visit::Nothing;
    }
    if (name == "div") {
      markups_.emplace_back(RichTextTag(div_tag(node)));
      return Visit::ChildrenThenDivEnd;
    }
    if (name == "embed") {
      if (auto tag = embed_tag(node)) {
        markups_.emplace_back(RichTextTag(std::move(*tag)));
        markups_.emplace_back(RichTextTagEnd(RichTextTagEnd::Embed{here_at_end()}));
      }
      return Visit::Nothing;
    }
    if (name == "audio") {
      markups_.emplace_back(RichTextTag(AudioTag{{}, here_at_start()}));
      markups_.emplace_back(RichTextTagEnd(RichTextTagEnd::Audio{here_at_end()}));
      return Visit::Nothing;
    }
    // An image nested in a paragraph or a link is still reached this way.
    return Visit::Children;
  }

  void text(std::string_view contents) {
    XLOG_TRACE_T(kHtmlLogTarget, "contents={}", xstd::log_preview(contents));
    // Only a text of exactly one line feed counts. Two in a row, or a line feed with spaces, take
    // the path below and leave the rich offset as it is.
    if (contents == "\n") {
      ++rich_offset_;
      return;
    }
    const RichTextIx origin{};
    markups_.emplace_back(RichTextTag(RichTextTag::Paragraph{origin}));
    markups_.emplace_back(RichTextMarkup::Text{{origin, origin}});
    markups_.emplace_back(RichTextTagEnd(RichTextTagEnd::Paragraph{origin}));
  }

  std::optional<ImageTag> image_tag(Node element) const {
    auto url = attribute_value(element, "src");
    if (!url) return std::nullopt;
    // The style functions and size attributes below refine this tag; it is returned only once they
    // have all been applied.
    ImageTag tag = rich_text_image_tag(std::move(*url), attribute_value(element, "title"), here_at_start());
    tag.alt_text = attribute_value(element, "alt");
    auto class_attribute = attribute_value(element, "class");
    zuda::style::StyleRefinement style = style_from_class(class_attribute);
    zuda::components::ImageStyle image_style = image_style_from_class(class_attribute);
    // The class style is already in place, so a height that does not parse leaves the height from
    // the class standing.
    if (const auto height = attribute_value(element, "height")) {
      if (const auto length = length_from_string(*height)) style.size.height = *length;
    }
    if (const auto width = attribute_value(element, "width")) {
      if (const auto length = length_from_string(*width)) style.size.width = *length;
    }
    tag.style = std::move(style);
    tag.image_style = std::move(image_style);
    // Moved last, since both style functions above read it.
    tag.class_attribute = std::move(class_attribute);
    return tag;
  }

  DivTag div_tag(Node element) const {
    // The class text itself is not kept.
    return DivTag{.rich_text_ix = here_at_start(),
                  .style = style_from_class(attribute_value(element, "class")),
                  .class_attribute = std::nullopt};
  }

  std::optional<EmbedTag> embed_tag(Node element) const {
    auto url = attribute_value(element, "src");
    if (!url) return std::nullopt;
    EmbedTag tag = rich_text_embed_tag(std::move(*url), here_at_start());
    tag.name = attribute_value(element, "name");
    tag.mime_type = attribute_value(element, "type");
    tag.style = style_from_class(attribute_value(element, "class"));
    return tag;
  }

  std::size_t start_;
  std::size_t end_;
  std::size_t& rich_offset_;
  std::vector<RichTextMarkup>& markups_;
};

}  // namespace

// Each call parses its text on its own. An opening div tag passed alone therefore gives both a
// start and an end, because the parser closes the element at the end of the input.
void compute_html(std::size_t start, std::size_t end, std::size_t& rich_offset, std::string_view html,
                  std::vector<RichTextMarkup>& markups) {
  XLOG_TRACE_T(kHtmlLogTarget, "html={}, utf8_range={}..{}", xstd::log_preview(html), start, end);
  const auto document =
      xhtml::Document::parse(xhtml::bounded_page(html, xhtml::kMaxPageBytes, xhtml::kMaxPageNesting));
  HtmlConversion(start, end, rich_offset, markups).convert(document.root());
}

// The suffix picks the unit before the number is read: "40%" becomes 40 / 100 = 0.4 of the parent,
// while "40px" loses its suffix and gives 40 pixels, as a bare "40" does. A repeated suffix is
// stripped whole, so "40%%" reads like "40%".
std::optional<geometry::DefiniteLength> length_from_string(const xstd::SharedString& text) {
  std::string_view number = text;
  if (number.ends_with('%')) {
    while (number.ends_with('%')) number.remove_suffix(1);
    const auto value = read_number(number);
    if (!value) return std::nullopt;
    return geometry::relative(*value / 100.0f);
  }
  while (number.ends_with("px")) number.remove_suffix(2);
  const auto value = read_number(number);
  if (!value) return std::nullopt;
  return geometry::DefiniteLength(geometry::px(*value));
}

}  // namespace headless::rich_text
