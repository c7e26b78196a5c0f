#pragma once

// What the application's database tests share: a temporary data folder
// ($XDG_DATA_HOME) and an application with the async runtime on a real main
// loop, to run database flows as runtime tasks.
//
// MAIN_DB is opened once per process and the data folder is computed once
// per process, so each test needs a process of its own, as ctest runs them.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "lomira_ai_chat/chat_db/main_db.h"
#include "lomira_ai_chat/testing/chat_app.h"
#include "xdb/connection.h"
#include "xdb/row.h"
#include "xdirs/testing/temp_dir.h"
#include "xlog/fatal.h"
#include "xruntime/runtime.h"
#include "xruntime/testing/loop_app.h"
#include "xstd/error.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/future/call_owned.h"
#include "zuda/future/future.h"

namespace lomira_ai_chat::tests {

using zuda::future::call_owned;
using zuda::future::Future;

// The value of a result a test relies on; a failure stops the test with its report.
template <typename T>
T ok(xstd::Result<T> result) {
  if (!result) xlog::fatal(result.error().report());
  if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// Each row of `sql` as its first column's text (SQL's quote() of a value
// gives every storage class as text), or "NULL".
inline Future<std::vector<std::string>> column(const xdb::Queries& queries, std::string sql) {
  auto rows = ok(co_await queries.fetch_all(xdb::Statement(std::move(sql))));
  std::vector<std::string> texts;
  for (const auto& row : rows) {
    const auto& value = row.value(0);
    texts.push_back(value.is_null() ? "NULL"
                    : value.storage_class() == xdb::StorageClass::Text ? value.text()
                                                                          : std::to_string(value.integer()));
  }
  co_return texts;
}

// The integer that `sql` selects (a count).
inline Future<std::int64_t> count(const xdb::Queries* queries, std::string sql) {
  auto row = ok(co_await queries->fetch_one(xdb::Statement(std::move(sql))));
  co_return ok(xdb::decode<std::int64_t>(row.value(0)));
}

using testing::DataHome;

struct Fixture {
  DataHome home;
  xruntime::testing::LoopApp app;

  // Starts the opening of MAIN_DB, as start-up does.
  void init_main_db() {
    app.update([](zuda::App& a) { chat_db::init(a); });
  }

  // Spawns `flow` on the application's runtime, to be awaited with finish().
  template <typename T>
  xruntime::JoinHandle<T> spawn(Future<T> flow) {
    return app.update([&](zuda::App& a) { return a.global<xruntime::Runtime>().spawn(std::move(flow)); });
  }
  template <typename T>
  T finish(xruntime::JoinHandle<T> task) {
    if constexpr (std::is_void_v<T>) {
      ok(app.wait(xruntime::testing::join(std::move(task))));
    } else {
      return ok(app.wait(xruntime::testing::join(std::move(task))));
    }
  }
  // Runs `flow` on the runtime and waits for it.
  template <typename T>
  T run(Future<T> flow) {
    return finish(spawn(std::move(flow)));
  }
};

}  // namespace lomira_ai_chat::tests
