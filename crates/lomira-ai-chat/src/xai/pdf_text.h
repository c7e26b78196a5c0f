#pragma once

// The text of a PDF document, page after page.

#include <string>
#include <string_view>

#include "xstd/error.h"

namespace lomira_ai_chat::xai {

// Fails when the bytes are no PDF the reader can open, or the document is
// locked by a password.
xstd::Result<std::string> pdf_text(std::string_view bytes);

}  // namespace lomira_ai_chat::xai
