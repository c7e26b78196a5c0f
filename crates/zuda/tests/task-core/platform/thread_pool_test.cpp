#include <gtest/gtest.h>
#include <pthread.h>

#include <array>
#include <string>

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
  while (!(seen = task.poll(future::Waker(parker)))) {
    ASSERT_TRUE(parker->park_until(std::chrono::steady_clock::now() + std::chrono::seconds(30)));
  }
  EXPECT_TRUE(seen->on_pool_thread);
  EXPECT_EQ(seen->name, "a-rather-long-p");  // the first 15 characters
}

}  // namespace
}  // namespace zuda::platform
