#pragma once

// One running copy of the program per data folder.
//
// Two copies on one folder would each keep their own view of the history:
// they drift apart, and a send into a conversation the other copy deleted
// loses what was typed. So the program holds a lock for its whole life: an
// exclusive flock(2) on "main.sqlite.lock" beside the database, a file
// holding the holder's process id as text. The kernel lets go of the lock
// when the process ends, however it ends, so a crash leaves no stale lock;
// the file itself stays.
//
//   auto lock = DataFolderLock::take(MAIN_DB_PATH());
//   if (lock && lock->held_by()) { ... raise the running copy's window, exit 0 ... }
//
// A folder in which the lock file cannot be made (a read-only data folder)
// gets no lock: such a folder is only read, so the copies cannot drift.

#include <filesystem>
#include <optional>

#include <sys/types.h>

#include "xstd/error.h"

namespace lomira_ai_chat {

class DataFolderLock {
 public:
  // Takes the lock of the database at `db_path`, without waiting. Errors
  // only for a path whose folder cannot be made (MAIN_DB_PATH's own error).
  static xstd::Result<DataFolderLock> take(const xstd::Result<std::filesystem::path>& db_path);

  DataFolderLock(DataFolderLock&& other) noexcept;
  DataFolderLock& operator=(DataFolderLock&&) = delete;
  DataFolderLock(const DataFolderLock&) = delete;
  ~DataFolderLock();

  // Another process holds the lock: the process id it wrote (0 when the
  // file names none). None when this process holds it, or when the folder
  // allows no lock.
  std::optional<pid_t> held_by() const { return held_by_; }

  // The lock file's path.
  static std::filesystem::path lock_path(const std::filesystem::path& db_path);

 private:
  DataFolderLock(int fd, std::optional<pid_t> held_by) : fd_(fd), held_by_(held_by) {}

  int fd_ = -1;  // open while this process holds the lock
  std::optional<pid_t> held_by_;
};

}  // namespace lomira_ai_chat
