#pragma once

// What the database tests share: a runtime to run their flows on, a
// temporary folder for their files, and short ways to run statements.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "xdb/connection.h"
#include "xdb/pool.h"
#include "xdirs/testing/temp_dir.h"
#include "xlog/fatal.h"
#include "xruntime/runtime.h"
#include "xruntime/testing/loop_app.h"
#include "xstd/error.h"
#include "zuda/future/call_owned.h"
#include "zuda/future/future.h"

namespace xdb::tests {

using namespace std::chrono_literals;
using zuda::future::call_owned;
using zuda::future::Future;

struct Fixture {
  xruntime::testing::MainLoop loop;
  xruntime::Runtime runtime{2};
  xdirs::testing::TempDir temp;

  std::filesystem::path file(const char* name = "test.sqlite") const { return temp.path() / name; }
  ConnectOptions options(const char* name = "test.sqlite") const {
    return ConnectOptions{.path = file(name), .create_if_missing = true};
  }

  // Runs `flow` as a runtime task and waits for it on the test's thread.
  template <typename T>
  T run(Future<T> flow) {
    auto joined = loop.wait(xruntime::testing::join(runtime.spawn(std::move(flow))));
    if (!joined) xlog::fatal(joined.error().report());
    if constexpr (!std::is_void_v<T>) return std::move(*joined);
  }
};

// The value of a result a test relies on; the test fails at its first
// missing one.
template <typename T>
T ok(xstd::Result<T> result) {
  if (!result) xlog::fatal(result.error().report());
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// The one INTEGER of a statement's first row.
inline Future<std::int64_t> count(const Queries* queries, std::string sql) {
  auto row = ok(co_await queries->fetch_one(Statement(std::move(sql))));
  co_return ok(decode<std::int64_t>(row.value(0)));
}

}  // namespace xdb::tests
