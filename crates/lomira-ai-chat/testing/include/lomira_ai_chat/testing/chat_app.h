#pragma once

// A chat application for tests of the record operations: a real Linux main
// loop with the async runtime (xruntime::testing::LoopApp), a fresh data
// folder ($XDG_DATA_HOME) and MAIN_DB open in it, on a real SQLite file, and
// a fresh configuration folder ($XDG_CONFIG_HOME).
//
//   ChatApp f;                                       // MAIN_DB is open
//   auto state = open_chat_window(f).state;          // chat_window.h
//   f.update([&](App& app) { delete_conversation(7, state, app); });
//   ASSERT_TRUE(f.serve_until([&](App& app) { return ...; }));
//   ASSERT_TRUE(f.serve_until_stored(rows_are({...})));
//
// serve_until runs the main loop - where the operations' continuations run -
// until the condition holds, checking it after each round of work and at
// least every millisecond; it gives up, false, after a generous bound that
// only stops a test that would hang. Nothing here measures time.
//
// MAIN_DB, the data folder and the configuration folder are computed once
// per process, so each test runs in a process of its own, as ctest runs
// them, and makes one ChatApp: a second stops the process, saying so. Cases
// that each need a fresh application are parameters of a TEST_P.

#include <chrono>
#include <filesystem>
#include <functional>
#include <utility>

#include "xdirs/testing/temp_dir.h"
#include "xruntime/testing/loop_app.h"
#include "zuda/app/app.h"
#include "zuda/app/weak_app.h"
#include "zuda/future/future.h"

namespace lomira_ai_chat::testing {

// $XDG_DATA_HOME and $XDG_CONFIG_HOME point into a fresh folder for the
// object's life.
struct DataHome {
  DataHome();
  // The application's data folder in it.
  std::filesystem::path app_dir() const { return temp.path() / "Lomira-AI-Chat"; }
  // The application's configuration file in it.
  std::filesystem::path config_file() const { return temp.path() / "config" / "lomira-ai-chat" / "app_config.json"; }

  xdirs::testing::TempDir temp;
};

class ChatApp : public xruntime::testing::LoopApp {
 public:
  // A condition checked on the main thread, between updates.
  using Condition = std::function<bool(zuda::App&)>;
  // A condition that needs the runtime (a database read): the future runs
  // there and yields whether it holds.
  using StoredCondition = std::function<zuda::future::Future<bool>()>;

  static constexpr std::chrono::seconds kBound = xruntime::testing::kHang;

  // Opens MAIN_DB in a fresh data folder and waits until it is open.
  ChatApp();
  // Runs `before_opening` on the fresh data folder - the files an earlier
  // run of the program left there, whole or broken - then opens MAIN_DB and
  // waits until the opening has ended, failed or not.
  explicit ChatApp(const std::function<void(ChatApp&)>& before_opening);

  [[nodiscard]] bool serve_until(Condition holds, std::chrono::nanoseconds bound = kBound);
  [[nodiscard]] bool serve_until_stored(StoredCondition holds, std::chrono::nanoseconds bound = kBound);

  DataHome home;
};

}  // namespace lomira_ai_chat::testing
