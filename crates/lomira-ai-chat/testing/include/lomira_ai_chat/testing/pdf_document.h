#pragma once

// A one-page PDF document showing one line of text, written byte by byte.
// Its font is one of the standard fonts every reader knows by name, so
// neither writing it nor reading its text looks up a font on the system.
//
//   std::ofstream(folder / "notes.pdf", std::ios::binary) << pdf_document("Bread and milk");

#include <string>
#include <string_view>

namespace lomira_ai_chat::testing {

std::string pdf_document(std::string_view line);

}  // namespace lomira_ai_chat::testing
