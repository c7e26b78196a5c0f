#pragma once

// Files built into the program. cmake/Embed.cmake turns a folder into a table
// of EmbeddedFile records sorted by path in byte order, and generates the
// function that returns it; the bytes stay in the program image for the life
// of the process and are read in place, never copied.
//
//   for (const xstd::EmbeddedFile& file : theme_files()) parse(file.text());
//   if (auto font = xstd::find_embedded_file(font_files(), "fonts\\a.ttf")) add(font->bytes());
//
// A table built with DIGESTS also keeps each file's SHA-256 and times, and is
// reached as an EmbeddedAssetTable, whose lookups give EmbeddedAsset records.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ranges>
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

// What a DIGESTS table keeps beside each file, written only by the generated
// assembler: the SHA-256 of the bytes, then two times in seconds since the
// Unix epoch (both the file's modification time when the table was built;
// the build has no portable creation time to read).
struct EmbeddedFileStamp {
  std::array<std::uint8_t, 32> sha256;
  std::uint64_t last_modified;
  std::uint64_t created;
};
static_assert(sizeof(EmbeddedFileStamp) == 48 && alignof(EmbeddedFileStamp) == 8);

// A file of a DIGESTS table as a lookup returns it: the bytes are borrowed
// from the program image, the rest copied.
struct EmbeddedAsset {
  std::span<const std::uint8_t> data;
  std::array<std::uint8_t, 32> hash;
  std::optional<std::uint64_t> last_modified;
  std::optional<std::uint64_t> created;
};

// A DIGESTS table: its files (sorted by path) and their stamps, index by index.
class EmbeddedAssetTable {
 public:
  EmbeddedAssetTable(std::span<const EmbeddedFile> files, std::span<const EmbeddedFileStamp> stamps)
      : files_(files), stamps_(stamps) {}

  std::span<const EmbeddedFile> files() const { return files_; }
  // The asset at `path`, with every backslash of `path` read as a slash; none
  // when the table has no such path.
  std::optional<EmbeddedAsset> get(std::string_view path) const;
  // Every path, in table order, borrowed from the program image.
  auto iter() const { return files_ | std::views::transform(&EmbeddedFile::path); }

 private:
  std::span<const EmbeddedFile> files_;
  std::span<const EmbeddedFileStamp> stamps_;
};

}  // namespace xstd
