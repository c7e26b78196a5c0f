#pragma once

// The JSON form of FileType: one of the strings "PDF", "JPG", "WAV", "PNG",
// "TXT" and "UNKNOWN", compared byte for byte.

#include <type_traits>

#include "xfile/file_type.h"
#include "xstd/json/schema.h"

namespace xfile {

constexpr auto json_schema(std::type_identity<FileType>) {
  using namespace xstd::json;
  return enumeration<FileType>({
      {FileType::Pdf, "PDF"},
      {FileType::Jpg, "JPG"},
      {FileType::Wav, "WAV"},
      {FileType::Png, "PNG"},
      {FileType::Txt, "TXT"},
      {FileType::Unknown, "UNKNOWN"},
  });
}

}  // namespace xfile
