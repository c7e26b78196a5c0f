/*
 * Turns a stream of events into HTML in one pass, appending to a single string. Each event goes to
 * the overload of on() for its body; Starts write opening tags, Ends the closing ones, and the
 * rest write content. What an End needs beyond its kind, such as the heading level or whether a
 * list is ordered, is kept in members by the matching Start, so the stream must be well nested.
 * Images are the special case: between their Start and End all output goes into the alt attribute,
 * where tags are not allowed.
 */
#include "xmarkdown/testing/html.h"

#include <fmt/format.h>

#include <string_view>
#include <vector>

#include "xstd/overloaded.h"

namespace xmarkdown::testing {

namespace {

// Quotes are escaped as well, so the result fits both element content and a double-quoted
// attribute value.
void escape_html(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

// A link destination as an attribute value: bytes outside the characters
// URLs keep are percent-encoded (a "%" stays), then HTML-escaped.
void escape_href(std::string& out, std::string_view url) {
  // "%" is in the list so that escapes already present in the URL are not encoded twice: "%20"
  // stays "%20".
  static constexpr std::string_view kSafe = "-_.!~*'();/?:@&=+$,%#";
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (alphanumeric || (byte < 0x80 && kSafe.find(c) != std::string_view::npos)) {
      // "&" and the apostrophe are legal in a URL but are written as character references for the
      // attribute.
      if (c == '&')
        out += "&amp;";
      else if (c == '\'')
        out += "&#x27;";
      else
        out += c;
    } else {
      // Works byte by byte, so a multibyte character gives several escapes: "é" becomes "%C3%A9".
      out += fmt::format("%{:02X}", byte);
    }
  }
}

class Renderer {
 public:
  std::string run(std::span<const Event> events) {
    // Overload resolution on the body's type picks the handler.
    for (const Event& event : events) std::visit([this](const auto& body) { on(body); }, event.body);
    // Moves the output away, so a Renderer is good for one run; render_html makes a new one for
    // each call.
    return std::move(out_);
  }

 private:
  // A line break unless the output is empty or already at a line's start.
  void cr() {
    // Lets block tags start on their own line without leaving blank ones. After "<li>" a paragraph
    // gets a newline before "<p>", while plain text follows the tag directly.
    if (!out_.empty() && out_.back() != '\n') out_ += '\n';
  }

  void text(std::string_view text) {
    // The text of a metadata block is dropped, as it is not part of the page.
    if (in_metadata_) return;
    escape_html(out_, text);
  }

  void on(const Start& start) {
    // Inside an image's alt text an element writes no tag and is only counted, so that on(End) can
    // tell the image's own End from those nested in it.
    if (alt_depth_ > 0) {
      ++alt_depth_;
      return;
    }
    std::visit(xstd::Overloaded{
                   [&](const Paragraph&) {
                     cr();
                     out_ += "<p>";
                   },
                   [&](const Heading& h) {
                     cr();
                     // Kept for the closing tag, which on(End) writes from this member.
                     heading_level_ = static_cast<int>(h.level);
                     out_ += fmt::format("<h{}", heading_level_);
                     // An empty set stands in when the heading has no attributes, so the code
                     // below needs no second path.
                     const HeadingAttributes none;
                     const HeadingAttributes& attributes = h.attributes ? *h.attributes : none;
                     if (attributes.id) {
                       out_ += " id=\"";
                       escape_html(out_, *attributes.id);
                       out_ += '"';
                     }
                     if (!attributes.classes.empty()) {
                       out_ += " class=\"";
                       for (std::size_t i = 0; i < attributes.classes.size(); ++i) {
                         if (i) out_ += ' ';
                         escape_html(out_, attributes.classes[i]);
                       }
                       out_ += '"';
                     }
                     for (const HeadingAttribute& a : attributes.attributes) {
                       out_ += ' ';
                       escape_html(out_, a.key);
                       // A key without a value is written bare; one with an empty value still gets
                       // its "=\"\"".
                       if (a.value) {
                         out_ += "=\"";
                         escape_html(out_, *a.value);
                         out_ += '"';
                       }
                     }
                     out_ += '>';
                   },
                   [&](const BlockQuote& q) {
                     cr();
                     // Indexed by the alert's enumerator value, so the names must stay in the
                     // order of that enumeration.
                     static constexpr std::string_view kAlerts[] = {"note", "tip", "important", "warning", "caution"};
                     if (q.alert)
                       out_ += fmt::format("<blockquote class=\"markdown-alert-{}\">\n",
                                           kAlerts[static_cast<int>(*q.alert)]);
                     else
                       out_ += "<blockquote>\n";
                   },
                   [&](const CodeBlock& c) {
                     cr();
                     out_ += "<pre><code";
                     const std::string_view info = c.info;
                     // Only the first word of the info string names the language: "rust ignore"
                     // gives "rust". Without a space or tab the whole string is taken, as substr
                     // accepts npos for its length.
                     const std::string_view language = info.substr(0, info.find_first_of(" \t"));
                     if (!language.empty()) {
                       out_ += " class=\"language-";
                       escape_html(out_, language);
                       out_ += '"';
                     }
                     out_ += '>';
                     in_code_block_ = true;
                     // Marks where the code begins, so the End can tell an empty block from one
                     // with content.
                     code_start_ = out_.size();
                   },
                   [&](const HtmlBlock&) { cr(); },
                   [&](const List& l) {
                     cr();
                     // A list without a start number is a bullet list. The start attribute is left
                     // out for 1, the default in HTML.
                     if (!l.start)
                       out_ += "<ul>\n";
                     else if (*l.start == 1)
                       out_ += "<ol>\n";
                     else
                       out_ += fmt::format("<ol start=\"{}\">\n", *l.start);
                     // Pushed for each list and popped at its End, so a bullet list inside a
                     // numbered one does not change the outer closing tag.
                     ordered_.push_back(l.start.has_value());
                   },
                   [&](const Item&) {
                     cr();
                     out_ += "<li>";
                   },
                   [&](const FootnoteDefinition& f) {
                     cr();
                     out_ += "<div class=\"footnote-definition\" id=\"";
                     escape_html(out_, f.label);
                     out_ += "\"><sup class=\"footnote-definition-label\">";
                     escape_html(out_, f.label);
                     out_ += "</sup>\n";
                   },
                   [&](const DefinitionList&) {
                     cr();
                     out_ += "<dl>\n";
                   },
                   [&](const DefinitionListTitle&) {
                     cr();
                     out_ += "<dt>";
                   },
                   [&](const DefinitionListDefinition&) {
                     cr();
                     out_ += "<dd>";
                   },
                   [&](const Table& t) {
                     cr();
                     out_ += "<table>\n";
                     alignments_ = t.alignments;
                     // The body is opened by the first row rather than here, so a table with only
                     // a head gets no "<tbody>".
                     body_open_ = false;
                   },
                   [&](const TableHead&) {
                     out_ += "<thead>\n<tr>\n";
                     // Decides between "<th>" and "<td>" for the cells until the head's End clears
                     // it.
                     in_head_ = true;
                     column_ = 0;
                   },
                   [&](const TableRow&) {
                     if (!body_open_) out_ += "<tbody>\n";
                     body_open_ = true;
                     out_ += "<tr>\n";
                     // Columns count from 0 again in each row, as the cells find their alignment
                     // by position.
                     column_ = 0;
                   },
                   [&](const TableCell&) {
                     out_ += in_head_ ? "<th" : "<td";
                     // Indexed by the Alignment value, so the order must match that enumeration.
                     // The first entry only fills the place of None, which the test below leaves
                     // out.
                     static constexpr std::string_view kAlign[] = {"", "left", "center", "right"};
                     if (column_ < alignments_.size() && alignments_[column_] != Alignment::None)
                       out_ += fmt::format(" style=\"text-align: {}\"", kAlign[static_cast<int>(alignments_[column_])]);
                     out_ += '>';
                   },
                   [&](const Emphasis&) { out_ += "<em>"; },
                   [&](const Strong&) { out_ += "<strong>"; },
                   [&](const Strikethrough&) { out_ += "<del>"; },
                   [&](const Link& l) {
                     out_ += "<a href=\"";
                     if (l.type == LinkType::Email) out_ += "mailto:";
                     escape_href(out_, l.destination);
                     out_ += '"';
                     if (!l.title.empty()) {
                       out_ += " title=\"";
                       escape_html(out_, l.title);
                       out_ += '"';
                     }
                     out_ += '>';
                   },
                   [&](const Image& i) {
                     out_ += "<img src=\"";
                     escape_href(out_, i.destination);
                     out_ += "\" alt=\"";
                     // The title comes after the alt text in the tag, so it is kept until the
                     // image ends.
                     image_title_ = std::string(i.title.view());
                     // Set to 1 for the image itself. This is reached only outside other images,
                     // since a nested one is counted at the top of the function.
                     alt_depth_ = 1;
                   },
                   [&](const MetadataBlock&) { in_metadata_ = true; },
               },
               start.tag);
  }

  void on(const End& end) {
    if (alt_depth_ > 0) {
      // For an image holding emphasis the depth goes 1, 2, 1, 0; only the step to 0 closes the alt
      // attribute and the tag.
      if (--alt_depth_ == 0) {
        out_ += '"';
        if (!image_title_.empty()) {
          out_ += " title=\"";
          escape_html(out_, image_title_);
          out_ += '"';
        }
        out_ += " />";
      }
      return;
    }
    switch (end.kind) {
      case TagKind::Paragraph: out_ += "</p>\n"; break;
      case TagKind::Heading: out_ += fmt::format("</h{}>\n", heading_level_); break;
      case TagKind::BlockQuote:
        cr();
        out_ += "</blockquote>\n";
        break;
      case TagKind::CodeBlock:
        // Adds the final newline when the code lacks one. The size test keeps an empty block as
        // "<pre><code></code></pre>", where the last character is the tag's ">" and not a newline.
        if (out_.size() > code_start_ && out_.back() != '\n') out_ += '\n';
        out_ += "</code></pre>\n";
        in_code_block_ = false;
        break;
      case TagKind::HtmlBlock: cr(); break;
      case TagKind::List:
        cr();
        out_ += ordered_.back() ? "</ol>\n" : "</ul>\n";
        ordered_.pop_back();
        break;
      case TagKind::Item: out_ += "</li>\n"; break;
      case TagKind::FootnoteDefinition:
        cr();
        out_ += "</div>\n";
        break;
      case TagKind::DefinitionList:
        cr();
        out_ += "</dl>\n";
        break;
      case TagKind::DefinitionListTitle: out_ += "</dt>\n"; break;
      case TagKind::DefinitionListDefinition: out_ += "</dd>\n"; break;
      case TagKind::Table:
        // Closed only if a row opened it.
        if (body_open_) out_ += "</tbody>\n";
        out_ += "</table>\n";
        break;
      case TagKind::TableHead:
        out_ += "</tr>\n</thead>\n";
        in_head_ = false;
        break;
      case TagKind::TableRow: out_ += "</tr>\n"; break;
      case TagKind::TableCell:
        out_ += in_head_ ? "</th>\n" : "</td>\n";
        // Advances after the cell is closed, so its Start saw its own column.
        ++column_;
        break;
      case TagKind::Emphasis: out_ += "</em>"; break;
      case TagKind::Strong: out_ += "</strong>"; break;
      case TagKind::Strikethrough: out_ += "</del>"; break;
      case TagKind::Link: out_ += "</a>"; break;
      // The image's own End is handled by the alt text branch above, where its tag is closed.
      case TagKind::Image: break;
      case TagKind::MetadataBlock: in_metadata_ = false; break;
    }
  }

  void on(const Text& t) { text(t.text); }
  void on(const Code& c) {
    // Alt text keeps the words of code and math but not their tags.
    if (alt_depth_ > 0) {
      escape_html(out_, c.text);
      return;
    }
    out_ += "<code>";
    escape_html(out_, c.text);
    out_ += "</code>";
  }
  void on(const InlineMath& m) {
    if (alt_depth_ > 0) return escape_html(out_, m.text);
    out_ += "<span class=\"math math-inline\">";
    escape_html(out_, m.text);
    out_ += "</span>";
  }
  void on(const DisplayMath& m) {
    if (alt_depth_ > 0) return escape_html(out_, m.text);
    out_ += "<span class=\"math math-display\">";
    escape_html(out_, m.text);
    out_ += "</span>";
  }
  // Raw HTML is written as it stands, without escaping.
  void on(const Html& h) { out_ += h.text; }
  void on(const InlineHtml& h) {
    // Tags cannot stand in an attribute value, so raw inline HTML is left out of alt text, and
    // footnote references likewise.
    if (alt_depth_ > 0) return;
    out_ += h.text;
  }
  void on(const FootnoteReference& f) {
    if (alt_depth_ > 0) return;
    out_ += "<sup class=\"footnote-reference\"><a href=\"#";
    escape_html(out_, f.label);
    out_ += "\">";
    escape_html(out_, f.label);
    out_ += "</a></sup>";
  }
  void on(const SoftBreak&) { out_ += '\n'; }
  // In alt text the break shrinks to its newline.
  void on(const HardBreak&) { out_ += alt_depth_ > 0 ? "\n" : "<br />\n"; }
  void on(const Rule&) {
    cr();
    out_ += "<hr />\n";
  }
  void on(const TaskListMarker& t) {
    out_ += t.checked ? "<input type=\"checkbox\" disabled=\"\" checked=\"\" /> "
                      : "<input type=\"checkbox\" disabled=\"\" /> ";
  }

  std::string out_;
  // 0 outside images; otherwise the image plus the elements open inside it.
  int alt_depth_ = 0;
  int heading_level_ = 1;  // headings do not nest
  std::string image_title_;
  bool in_code_block_ = false;
  std::size_t code_start_ = 0;
  bool in_metadata_ = false;
  // One entry per open list, innermost last; true for numbered lists.
  std::vector<bool> ordered_;
  std::vector<Alignment> alignments_;
  std::size_t column_ = 0;
  bool in_head_ = false;
  bool body_open_ = false;
};

}  // namespace

std::string render_html(std::span<const Event> events) { return Renderer().run(events); }

}  // namespace xmarkdown::testing
