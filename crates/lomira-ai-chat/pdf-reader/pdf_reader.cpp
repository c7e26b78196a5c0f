#include "pdf_reader.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <climits>
#include <memory>
#include <string>

namespace {

// The reader writes its complaints about broken files to standard error; a
// broken attachment is reported by the result alone. Set once, when the
// module is loaded.
[[maybe_unused]] const bool reader_silenced = [] {
  poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
  return true;
}();

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* lomira_pdf_text(const char* bytes, std::size_t size,
                                                                              LomiraPdfTextSink sink, void* context) {
  if (size > static_cast<std::size_t>(INT_MAX)) return "the PDF is too large to read";
  try {
    const std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(bytes, static_cast<int>(size)));
    if (!document) return "the PDF cannot be read";
    if (document->is_locked()) return "the PDF is locked by a password";
    bool any_text = false;
    for (int index = 0; index < document->pages(); ++index) {
      const std::unique_ptr<poppler::page> page(document->create_page(index));
      if (!page) continue;
      const poppler::byte_array utf8 = page->text().to_utf8();
      if (utf8.empty()) continue;
      if (any_text) sink(context, "\n", 1);
      sink(context, utf8.data(), utf8.size());
      any_text = true;
    }
    return nullptr;
  } catch (const std::bad_alloc&) {
    return "the PDF is too large to read";
  } catch (...) {
    // No exception may cross the C boundary.
    return "the PDF cannot be read";
  }
}
