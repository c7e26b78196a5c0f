/*
 * Reads and writes complete files with blocking calls. Writing fills a temporary file that
 * replaces the target in its last step, so an earlier failure leaves an existing file as it was.
 */
#include "xfile/whole_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "temporary_file.h"
#include "zuda/platform/linux/file_descriptor.h"

namespace xfile {

namespace fs = std::filesystem;
using detail::io_error;

xstd::Result<void> write_whole_file(const fs::path& path, std::string_view bytes) {
  auto file = XTRY(detail::TemporaryFile::beside(path));
  XTRY(file.write(bytes, path));
  return file.commit_to(path);
}

// Reads until the end of the file instead of relying on its size, and sets no upper limit on what
// it holds in memory.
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
