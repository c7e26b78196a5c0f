#include "xai/pdf_text.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <climits>
#include <memory>
#include <mutex>

namespace lomira_ai_chat::xai {

namespace {

// The reader writes its complaints about broken files to standard error;
// a broken attachment is reported by the result alone.
void silence_reader() {
  static std::once_flag once;
  std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

}  // namespace

xstd::Result<std::string> pdf_text(std::string_view bytes) {
  silence_reader();
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return xstd::fail("the PDF is too large to read");
  const std::unique_ptr<poppler::document> document(
      poppler::document::load_from_raw_data(bytes.data(), static_cast<int>(bytes.size())));
  if (!document) return xstd::fail("the PDF cannot be read");
  if (document->is_locked()) return xstd::fail("the PDF is locked by a password");
  std::string text;
  for (int index = 0; index < document->pages(); ++index) {
    const std::unique_ptr<poppler::page> page(document->create_page(index));
    if (!page) continue;
    const poppler::byte_array utf8 = page->text().to_utf8();
    if (!text.empty() && !utf8.empty()) text += '\n';
    text.append(utf8.begin(), utf8.end());
  }
  return text;
}

}  // namespace lomira_ai_chat::xai
