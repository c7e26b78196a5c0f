#pragma once

// The per-file marks of xdb/damage.h, as the connections' threads use them.

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>

#include "xdb/damage.h"

namespace xdb::detail {

class FileMark {
 public:
  Damage damage() const { return damage_.load(); }
  // Marks the file damaged unless it is marked already; true for the first mark.
  bool mark_damaged(Damage found);

  void begin_check();
  void end_check();
  // Returns once no check runs.
  void wait_for_checks() const;

 private:
  std::atomic<Damage> damage_{Damage::None};
  mutable std::mutex lock_;
  mutable std::condition_variable checks_ended_;
  int checks_ = 0;  // guarded by lock_
};

// The mark of `path`, made on first use and kept for the process; every
// connection to the file shares it.
std::shared_ptr<FileMark> file_mark(const std::filesystem::path& path);

}  // namespace xdb::detail
