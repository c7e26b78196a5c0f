#pragma once

// Files built into the program. cmake/Embed.cmake turns a folder into a table
// of EmbeddedFile records sorted by path in byte order, and generates the
// function that returns it; the bytes stay in the program image for the life
// of the process and are read in place, never copied.
//
//   for (const xstd::EmbeddedFile& file : theme_files()) parse(file.text());
//   if (auto font = xstd::find_embedded_file(font_files(), "fonts\\a.ttf")) add(font->bytes());

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace xstd {

class EmbeddedFile {
 public:
  // Its path in the table, "/" between folders.
  std::string_view path() const { return {path_, path_size_}; }
  std::span<const std::uint8_t> bytes() const { return {bytes_, bytes_size_}; }
  // The same bytes, as text.
  std::string_view text() const { return {reinterpret_cast<const char*>(bytes_), bytes_size_}; }

 private:
  // Written only by the generated assembler, which places these four fields
  // in this order, eight bytes each.
  const char* path_;
  std::size_t path_size_;
  const std::uint8_t* bytes_;
  std::size_t bytes_size_;

  // Checked where the class is complete and its fields are in reach.
  static void check_layout() {
    static_assert(sizeof(EmbeddedFile) == 32 && offsetof(EmbeddedFile, path_) == 0 &&
                  offsetof(EmbeddedFile, path_size_) == 8 && offsetof(EmbeddedFile, bytes_) == 16 &&
                  offsetof(EmbeddedFile, bytes_size_) == 24);
  }
};

// The entry of `table` (sorted by path) whose path is `path`, with every
// backslash of `path` read as a slash; none when there is no such entry.
std::optional<EmbeddedFile> find_embedded_file(std::span<const EmbeddedFile> table, std::string_view path);

}  // namespace xstd
