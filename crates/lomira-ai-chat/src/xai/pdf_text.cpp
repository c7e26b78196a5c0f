/*
 * Extracts the text of a PDF through a reader module loaded on first use, collecting the pieces it
 * hands to a callback.
 */
#include "xai/pdf_text.h"

#include <string>

#include "pdf_reader.h"
#include "xstd/lazy_library.h"

namespace lomira_ai_chat::xai {

namespace {

// The PDF reader's module, opened at the first PDF.
const xstd::Result<decltype(&lomira_pdf_text)>& pdf_reader() {
  // Initialised once, even with several threads calling; a failed load is kept too and not tried
  // again.
  static const auto read = []() -> xstd::Result<decltype(&lomira_pdf_text)> {
    const xstd::LazyLibrary module = XTRY(xstd::LazyLibrary::open(LOMIRA_PDF_READER));
    return XSTD_LAZY_FUNCTION(module, lomira_pdf_text);
  }();
  return read;
}

}  // namespace

xstd::Result<std::string> pdf_text(std::string_view bytes) {
  const auto& read = pdf_reader();
  if (!read) return xstd::fail("the PDF reader cannot be loaded: {}", read.error().message());
  std::string text;
  // Captures nothing, so it converts to a plain function pointer; the string travels through
  // `context`.
  const auto append = [](void* context, const char* utf8, std::size_t size) {
    static_cast<std::string*>(context)->append(utf8, size);
  };
  // A non-null return is the failure's message, and any text collected so far is discarded.
  if (const char* failure = (*read)(bytes.data(), bytes.size(), append, &text)) return xstd::fail(std::string(failure));
  return text;
}

}  // namespace lomira_ai_chat::xai
