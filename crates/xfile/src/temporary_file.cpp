/*
 * Implements writing by rename: a file is created beside the target, filled, flushed and renamed
 * over it, so a reader of the target sees the old content or the new, not a part. The stored name
 * stays set until the rename succeeds, and while it is set the destructor unlinks the file.
 * commit_to comes last, because it closes the descriptor.
 */
#include "temporary_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "xstd/shared_string.h"

namespace xfile::detail {

namespace fs = std::filesystem;

xstd::Error io_error(std::string_view action, const fs::path& path, int error) {
  return xstd::Error::format("{} {}: {}", action, xstd::debug_quoted(path.native()), std::strerror(error));
}

xstd::Result<TemporaryFile> TemporaryFile::beside(const fs::path& path) {
  // A bare file name has no parent path, so the current folder stands in for it.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::string name = (folder / ("." + path.filename().native() + ".XXXXXX")).native();
  // Replaces the six X characters in place, so `name` holds the real path afterwards.
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(io_error("creating", path, errno));
  return TemporaryFile(zuda::platform::FileDescriptor(fd), std::move(name));
}

TemporaryFile::~TemporaryFile() {
  if (!name_.empty()) ::unlink(name_.c_str());
}

xstd::Result<void> TemporaryFile::write(std::string_view bytes, const fs::path& target) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(file_.get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return std::unexpected(io_error("writing", target, errno));
    if (written == 0) return xstd::fail("writing {}: failed to write whole buffer", xstd::debug_quoted(target.native()));
    // A write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

xstd::Result<void> TemporaryFile::commit_to(const fs::path& path) {
  if (::fsync(file_.get()) != 0) return std::unexpected(io_error("flushing", path, errno));
  file_.reset();
  if (::rename(name_.c_str(), path.c_str()) != 0) return std::unexpected(io_error("renaming into", path, errno));
  name_.clear();
  return {};
}

}  // namespace xfile::detail
