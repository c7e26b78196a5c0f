#include "xfile/whole_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "xstd/shared_string.h"
#include "zuda/platform/linux/file_descriptor.h"

namespace xfile {
namespace {

namespace fs = std::filesystem;

xstd::Error io_error(std::string_view action, const fs::path& path, int error) {
  return xstd::Error::format("{} {}: {}", action, xstd::debug_quoted(path.native()), std::strerror(error));
}

// A temporary file that is removed unless it was renamed into place.
class TemporaryFile {
 public:
  // Creates ".<name>.XXXXXX" beside `path`, mode 0600.
  static xstd::Result<TemporaryFile> beside(const fs::path& path) {
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::string name = (folder / ("." + path.filename().native() + ".XXXXXX")).native();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return std::unexpected(io_error("creating", path, errno));
    return TemporaryFile(zuda::platform::FileDescriptor(fd), std::move(name));
  }

  TemporaryFile(TemporaryFile&&) noexcept = default;
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  ~TemporaryFile() {
    if (!name_.empty()) ::unlink(name_.c_str());
  }

  int fd() const { return file_.get(); }

  // Closes the file and renames it to `path`.
  xstd::Result<void> rename_to(const fs::path& path) {
    file_.reset();
    if (::rename(name_.c_str(), path.c_str()) != 0) return std::unexpected(io_error("renaming into", path, errno));
    name_.clear();
    return {};
  }

 private:
  TemporaryFile(zuda::platform::FileDescriptor file, std::string name)
      : file_(std::move(file)), name_(std::move(name)) {}

  zuda::platform::FileDescriptor file_;
  std::string name_;  // empty once renamed
};

}  // namespace

xstd::Result<void> write_whole_file(const fs::path& path, std::string_view bytes) {
  auto file = XTRY(TemporaryFile::beside(path));
  while (!bytes.empty()) {
    const ssize_t written = ::write(file.fd(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return std::unexpected(io_error("writing", path, errno));
    if (written == 0) return xstd::fail("writing {}: failed to write whole buffer", xstd::debug_quoted(path.native()));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  if (::fsync(file.fd()) != 0) return std::unexpected(io_error("flushing", path, errno));
  return file.rename_to(path);
}

xstd::Result<std::string> read_whole_file(const fs::path& path) {
  const zuda::platform::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return std::unexpected(io_error("opening", path, errno));
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::unexpected(io_error("reading", path, errno));
    if (count == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
}

}  // namespace xfile
