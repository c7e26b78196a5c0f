#include "lomira_ai_chat/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <utility>

#include "xlog/xlog.h"

namespace lomira_ai_chat {
namespace {

constexpr std::string_view kDataFolderLockLogTarget = "lomira_ai_chat::data_folder_lock";

// The process id the holder wrote; 0 when the file holds none.
pid_t written_pid(int fd) {
  char text[32] = {};
  const ssize_t read = ::pread(fd, text, sizeof text - 1, 0);
  if (read <= 0) return 0;
  pid_t pid = 0;
  std::from_chars(text, text + read, pid);
  return pid;
}

}  // namespace

std::filesystem::path DataFolderLock::lock_path(const std::filesystem::path& db_path) {
  return db_path.parent_path() / (db_path.filename().string() + ".lock");
}

xstd::Result<DataFolderLock> DataFolderLock::take(const xstd::Result<std::filesystem::path>& db_path) {
  if (!db_path) return std::unexpected(db_path.error());
  const std::filesystem::path path = lock_path(*db_path);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // A lock file left in a folder that is read-only now still locks.
  if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    XLOG_WARN_T(kDataFolderLockLogTarget, "no lock on the data folder: {} cannot be made ({})", path.string(),
                std::strerror(errno));
    return DataFolderLock(-1, std::nullopt);
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const pid_t holder = written_pid(fd);
    ::close(fd);
    return DataFolderLock(-1, holder);
  }
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Only a hint for whoever looks: the lock is the flock, not the text.
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size())) {
    XLOG_DEBUG_T(kDataFolderLockLogTarget, "the lock file {} does not name this process", path.string());
  }
  return DataFolderLock(fd, std::nullopt);
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), held_by_(other.held_by_) {}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace lomira_ai_chat
