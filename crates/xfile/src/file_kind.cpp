/*
 * Maps a detected format to a written file's extension and type, testing the four signatures
 * before the text flag so that an all-ASCII PDF stays a PDF.
 */
#include "file_kind.h"

namespace xfile::detail {

xstd::Result<Kind> kind_of(const FileFormat& format, bool is_text) {
  if (format == formats::kPng) return Kind{"png", FileType::Png};
  if (format == formats::kJpeg) return Kind{"jpg", FileType::Jpg};
  if (format == formats::kPdf) return Kind{"pdf", FileType::Pdf};
  if (format == formats::kWav) return Kind{"wav", FileType::Wav};
  if (is_text) return Kind{"txt", FileType::Txt};
  return xstd::fail("Unsupported file format: \"{}\"", format.extension);
}

}  // namespace xfile::detail
