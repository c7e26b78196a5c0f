/*
 * Builds a one-page PDF in memory that shows a single line of text, noting each object's byte
 * offset as it is appended so that the cross-reference table agrees with the bytes.
 */
#include "lomira_ai_chat/testing/pdf_document.h"

#include <cstddef>
#include <vector>

#include <fmt/format.h>

namespace lomira_ai_chat::testing {
namespace {

// The line as a PDF literal string: parentheses and backslashes escaped.
std::string literal_string(std::string_view text) {
  std::string literal = "(";
  for (const char c : text) {
    if (c == '(' || c == ')' || c == '\\') literal += '\\';
    literal += c;
  }
  return literal + ")";
}

}  // namespace

std::string pdf_document(std::string_view line) {
  const std::string page_text = fmt::format("BT /F1 12 Tf 10 50 Td {} Tj ET", literal_string(line));
  // An object's number is its place in this list plus one, and "4 0 R" refers to the fourth entry,
  // so reordering the list breaks the links.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      fmt::format("<< /Length {} >>\nstream\n{}\nendstream", page_text.size(), page_text),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  std::string document = "%PDF-1.4\n";
  std::string offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before the object is appended: the first is 9, the length of the header
    // line. Each table entry must be exactly 20 bytes, hence the space before the newline.
    offsets += fmt::format("{:010} 00000 n \n", document.size());
    document += fmt::format("{} 0 obj\n{}\nendobj\n", i + 1, objects[i]);
  }
  const std::size_t xref = document.size();
  document += fmt::format("xref\n0 {}\n0000000000 65535 f \n{}", objects.size() + 1, offsets);
  document += fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", objects.size() + 1, xref);
  return document;
}

}  // namespace lomira_ai_chat::testing
