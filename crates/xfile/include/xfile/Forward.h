#pragma once

// Forward declarations of the file services' types, for headers that only
// name them.

#include <cstdint>

namespace xfile {

enum class FileType : std::uint8_t;  // the kind of content a file holds, as the program acts on it
struct FileFormat;                   // a format told from a file's first bytes: its name and extension
struct WrittenFile;                  // a file written into the files folder: its path and what it holds

}  // namespace xfile
