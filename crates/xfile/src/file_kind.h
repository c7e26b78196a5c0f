#pragma once

// The kind a written file is given from its content, by the table of
// xfile/write.h: the extension of its name and its FileType.

#include <string_view>

#include "xfile/file_format.h"
#include "xfile/file_type.h"
#include "xstd/error.h"

namespace xfile::detail {

struct Kind {
  std::string_view extension;
  FileType file_type;
};

// `format` is the content's by its signature, `is_text` whether all of it is
// valid UTF-8. Other content is refused: `Unsupported file format: "gif"`.
xstd::Result<Kind> kind_of(const FileFormat& format, bool is_text);

}  // namespace xfile::detail
