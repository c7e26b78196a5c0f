#pragma once

// WriterPreferringMutex: a read-write lock whose writer never starves.
//
// std::shared_mutex (a reader-preferring rwlock on glibc) lets new readers in
// while a writer waits, so under steady read traffic on other threads the
// writer can wait for as long as the traffic lasts. Here a writer that asks
// for the lock closes it to readers at once and waits only for the readers
// already inside; the readers that arrive meanwhile wait for the writer.
//
// Rules:
// - Meets the standard SharedMutex requirements that std::unique_lock and
//   std::shared_lock use: lock/unlock, lock_shared/unlock_shared.
// - Not recursive in either mode. A thread that holds the shared mode must
//   not ask for it again: a writer arriving in between would wait for the
//   first hold while the second waits for the writer.
// - Writers take turns on a plain mutex among themselves; readers never touch
//   it, so a shared hold is one compare-and-swap in and one subtraction out
//   while no writer is about.

#include <atomic>
#include <cstdint>
#include <mutex>

namespace zuda::util {

class WriterPreferringMutex {
 public:
  WriterPreferringMutex() = default;
  WriterPreferringMutex(const WriterPreferringMutex&) = delete;
  WriterPreferringMutex& operator=(const WriterPreferringMutex&) = delete;

  void lock();
  void unlock();
  void lock_shared();
  void unlock_shared();

 private:
  // Set while a writer holds the lock or waits for the readers inside.
  static constexpr std::uint32_t kWriter = 1u << 31;

  // kWriter, or-ed with the number of readers inside.
  std::atomic<std::uint32_t> state_{0};
  std::mutex writers_;
};

}  // namespace zuda::util
