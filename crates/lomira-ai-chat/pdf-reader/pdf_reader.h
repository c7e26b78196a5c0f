#pragma once

// The PDF reader: a shared module of its own (lomira-pdf-reader.so) that links
// poppler and gives the text of a PDF file through one C function. The
// application opens it at the first PDF attachment (xstd::LazyLibrary):
// poppler, with the NSS, image and colour libraries under it, would otherwise
// be loaded and relocated by every start.

#include <cstddef>

extern "C" {

// Receives a piece of the document's text, in UTF-8.
using LomiraPdfTextSink = void (*)(void* context, const char* utf8, std::size_t size);

// Gives the text of each page to `sink`, pages parted by a line break. Returns
// null, or why the file cannot be read (a string that lives as long as the
// module).
const char* lomira_pdf_text(const char* bytes, std::size_t size, LomiraPdfTextSink sink, void* context);

}  // extern "C"
