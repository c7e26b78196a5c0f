/*
 * Answers three yes-or-no questions about a file's bytes and logs what each answer rests on. Two
 * compare the detected signature, while the text one validates the whole input as UTF-8, so an
 * all-ASCII PDF is both PDF and text.
 */
#include "xfile/classify.h"

#include "xfile/file_format.h"
#include "xlog/xlog.h"
#include "xstd/utf8.h"

namespace xfile {

bool is_pdf_file(std::string_view bytes) {
  const FileFormat format = detect_format(bytes);
  XLOG_DEBUG_T("xfile::pdf::is_pdf_file", "file_format={}", format.name);
  return format == formats::kPdf;
}

bool is_image_file(std::string_view bytes) {
  const FileFormat format = detect_format(bytes);
  XLOG_DEBUG_T("xfile::image::is_image_file", "file_format={}", format.name);
  return format == formats::kPng || format == formats::kJpeg;
}

bool is_text_file(std::string_view bytes) {
  const bool is_text = xstd::utf8::is_valid(bytes);
  XLOG_DEBUG_T("xfile::text::is_text_file", "is_text={}", is_text);
  return is_text;
}

}  // namespace xfile
