/*
 * Checks on which threads a ThreadPool runs its jobs and how many threads it starts. `make_job`
 * splits a coroutine into a runnable and a task: scheduling the runnable hands it to the pool
 * through the push callback, while the test thread polls the task and parks between polls. Each
 * park ends after 30 seconds at the latest, so a lost wake-up fails the test instead of hanging
 * it. Threads are counted from outside the pool, through /proc.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "zuda/future/parker.h"
#include "zuda/future/task.h"
#include "zuda/platform/linux/thread_pool.h"

namespace zuda::platform {
namespace {

struct Seen {
  bool on_pool_thread = false;
  std::string name;
};

future::Future<Seen> look_around(const ThreadPool* pool) {
  // Linux thread names hold at most 15 characters and a terminating zero, so 16 bytes always
  // suffice.
  std::array<char, 16> name{};
  ::pthread_getname_np(::pthread_self(), name.data(), name.size());
  co_return Seen{pool->is_pool_thread(), name.data()};
}

TEST(ThreadPool, NamesItsThreadsAndKnowsThem) {
  ThreadPool pool(2, "a-rather-long-pool-name");
  EXPECT_FALSE(pool.is_pool_thread());

  auto parker = std::make_shared<future::Parker>();
  auto [runnable, task] = future::make_job(look_around(&pool), [&pool](future::Runnable next) { pool.push(std::move(next)); });
  std::move(runnable).schedule();
  std::optional<Seen> seen;
  // Polls before parking, since the job may have finished already. A poll that finds no result
  // leaves the waker behind to end the park.
  while (!(seen = task.poll(future::Waker(parker)))) {
    ASSERT_TRUE(parker->park_until(std::chrono::steady_clock::now() + std::chrono::seconds(30)));
  }
  EXPECT_TRUE(seen->on_pool_thread);
  EXPECT_EQ(seen->name, "a-rather-long-p");  // the first 15 characters
}

// The threads of this process named `name`. Counted by name, since a
// sanitizer's runtime starts threads of its own beside the test's.
std::ptrdiff_t threads_named(std::string_view name) {
  std::ptrdiff_t count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    // A thread can exit between being listed and being read. Its name then can't be read, and it
    // isn't counted.
    if (std::getline(comm, line) && line == name) ++count;
  }
  return count;
}

TEST(ThreadPool, StartsAThreadOnlyWhenWorkFindsNoneWaiting) {
  ThreadPool pool(8, "idle-pool");
  EXPECT_EQ(threads_named("idle-pool"), 0) << "a pool with nothing to do has no threads";

  // The first runnable holds its thread until the second has run: the
  // second needs a thread of its own.
  auto parker = std::make_shared<future::Parker>();
  std::atomic<bool> second_ran = false;
  std::atomic<bool> first_done = false;
  auto [first, first_task] = future::make_job(
      [](std::atomic<bool>* ran, std::atomic<bool>* done) -> future::Future<void> {
        while (!ran->load()) ran->wait(false);
        done->store(true);
        co_return;
      }(&second_ran, &first_done),
      [&pool](future::Runnable next) { pool.push(std::move(next)); });
  auto [second, second_task] = future::make_job(
      [](std::atomic<bool>* ran) -> future::Future<void> {
        ran->store(true);
        // Wakes the first job, which blocks its pool thread until `ran` is true. On a single
        // thread the second job would never get its turn.
        ran->notify_all();
        co_return;
      }(&second_ran),
      [&pool](future::Runnable next) { pool.push(std::move(next)); });
  std::move(first).schedule();
  std::move(second).schedule();
  while (!first_task.poll(future::Waker(parker))) {
    ASSERT_TRUE(parker->park_until(std::chrono::steady_clock::now() + std::chrono::seconds(30)));
  }
  EXPECT_TRUE(first_done.load());
  // Two jobs overlap, so two threads are enough, though the pool may start eight.
  EXPECT_LE(threads_named("idle-pool"), 2);
}

}  // namespace
}  // namespace zuda::platform
