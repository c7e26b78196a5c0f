#pragma once

// A file written beside its target and renamed into place once whole: the
// writers' way of never leaving a half-written file behind (whole_file.h).

#include <filesystem>
#include <string>
#include <string_view>

#include "xstd/error.h"
#include "zuda/platform/linux/file_descriptor.h"

namespace xfile::detail {

// "<action> "<path>": <the system's text for `error`>".
xstd::Error io_error(std::string_view action, const std::filesystem::path& path, int error);

// A temporary file that is removed unless it was renamed into place.
class TemporaryFile {
 public:
  // Creates ".<name>.XXXXXX" beside `path`, mode 0600.
  static xstd::Result<TemporaryFile> beside(const std::filesystem::path& path);

  TemporaryFile(TemporaryFile&&) noexcept = default;
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  ~TemporaryFile();

  // Appends all of `bytes`; errors name `target`, the file being written.
  xstd::Result<void> write(std::string_view bytes, const std::filesystem::path& target);

  // Flushes the file to the disk, closes it and renames it to `path`.
  xstd::Result<void> commit_to(const std::filesystem::path& path);

 private:
  TemporaryFile(zuda::platform::FileDescriptor file, std::string name)
      : file_(std::move(file)), name_(std::move(name)) {}

  zuda::platform::FileDescriptor file_;
  std::string name_;  // empty once renamed
};

}  // namespace xfile::detail
