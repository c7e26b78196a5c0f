/*
 * Copies one attachment on a blocking thread, in a single pass from an open descriptor to a
 * temporary file beside the destination. Each piece read feeds both the type detection and the
 * copy, so the content is classified without being held whole. The extension is known only after
 * the last piece, so the final name is set just before the rename. An earlier failure drops the
 * temporary file, whose destructor unlinks it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <utility>

#include "file_io.h"
#include "file_kind.h"
#include "temporary_file.h"
#include "xfile/file_format.h"
#include "xfile/write.h"
#include "xstd/shared_string.h"
#include "xstd/utf8.h"
#include "zuda/platform/linux/file_descriptor.h"

namespace xfile {
namespace {

namespace fs = std::filesystem;

static_assert(kAttachmentLimit % (1024 * 1024) == 0, "the refusal names the limit in MiB");

std::string quoted_name(const fs::path& source) { return xstd::debug_quoted(source.filename().native()); }

xstd::Error too_large(const fs::path& source) {
  return xstd::Error::format("{} is larger than {} MiB, the limit for an attachment", quoted_name(source),
                             kAttachmentLimit / (1024 * 1024));
}

// What the copy learns of the content as it passes: its first bytes, for the
// signature, and whether all of it is text.
class ContentSeen {
 public:
  void take(std::string_view piece) {
    // The head fills across pieces of any length: with 10 bytes still lacking, a 64 KiB piece adds
    // only its first 10.
    if (head_.size() < kSignatureWindow) head_.append(piece.substr(0, kSignatureWindow - head_.size()));
    text_.feed(piece);
  }
  xstd::Result<detail::Kind> kind() const { return detail::kind_of(detect_format(head_), text_.is_valid()); }

 private:
  std::string head_;
  xstd::utf8::StreamValidator text_;
};

// Blocking: the whole copy, on one descriptor of the source.
xstd::Result<WrittenFile> copy_attachment(const fs::path& source, fs::path destination) {
  // Without blocking: a FIFO would wait for a writer before open returned.
  const zuda::platform::FileDescriptor file(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file) return std::unexpected(detail::io_error("opening", source, errno));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return std::unexpected(detail::io_error("reading", source, errno));
  if (!S_ISREG(status.st_mode)) return xstd::fail("{} is not a regular file", quoted_name(source));
  // Refuses an oversized source before a temporary file is created for it.
  if (static_cast<std::uintmax_t>(status.st_size) > kAttachmentLimit) return std::unexpected(too_large(source));

  auto copy = XTRY(detail::TemporaryFile::beside(destination));
  ContentSeen seen;
  std::uintmax_t total = 0;
  std::array<char, 64 * 1024> buffer;
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::unexpected(detail::io_error("reading", source, errno));
    if (count == 0) break;
    // The file may have grown since it was measured.
    total += static_cast<std::uintmax_t>(count);
    // Tested before the piece is written, so the copy on disk stays within the limit; a total of
    // exactly 20 MiB passes.
    if (total > kAttachmentLimit) return std::unexpected(too_large(source));
    const std::string_view piece(buffer.data(), static_cast<std::size_t>(count));
    seen.take(piece);
    XTRY(copy.write(piece, destination));
  }
  // Asked only at the end of the input, since one invalid byte in the last piece still turns text
  // into refused content.
  const detail::Kind kind = XTRY(seen.kind());
  // Replaces everything from the last dot of the file name, so the destination should come without
  // an extension or a dot.
  destination.replace_extension(kind.extension);
  XTRY(copy.commit_to(destination));
  return WrittenFile{std::move(destination), kind.file_type};
}

}  // namespace

WriteFuture copy_file(fs::path source, fs::path destination) {
  auto copying = detail::run_blocking([source = std::move(source), destination = std::move(destination)] {
    return copy_attachment(source, destination);
  });
  co_return co_await std::move(copying);
}

}  // namespace xfile
