#pragma once

// Questions about a file's bytes, asked when a file is picked or attached.
// Each logs its finding at debug level.

#include <string_view>

namespace xfile {

// The signature says PDF.
bool is_pdf_file(std::string_view bytes);
// The signature says PNG or JPEG; no other format counts as an image here.
bool is_image_file(std::string_view bytes);
// All the bytes (not only the signature window) are valid UTF-8; no bytes are text.
bool is_text_file(std::string_view bytes);

}  // namespace xfile
