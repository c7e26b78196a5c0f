#pragma once

// A chat application for tests of the record operations, the reply engine
// and the windows: a main loop with the async runtime on its real workers
// (xruntime::testing::SettlingApp), a fresh data folder ($XDG_DATA_HOME) and
// MAIN_DB open in it, on a real SQLite file, and a fresh configuration folder
// ($XDG_CONFIG_HOME).
//
//   ChatApp f(ChatApp::kVirtualTime);                // MAIN_DB is open
//   auto state = open_chat_window(f).state;          // chat_window.h
//   f.update([&](App& app) { delete_conversation(7, state, app); });
//   ASSERT_TRUE(f.settle());                         // the deletion has run to its end
//   ASSERT_TRUE(f.serve_until([&](App& app) { return ...; }));
//   ASSERT_TRUE(f.serve_until_stored(rows_are({...})));
//
// On virtual time - the windows' tests - settle runs the main loop, where
// the operations' continuations run, until the program is idle: nothing
// queued, nothing under way on the background threads or the runtime.
// serve_until runs it until the condition holds, asking after each round of
// work; while the program is idle and the condition does not hold, the
// clock moves to the next timer (the time a user would wait).
// serve_until_stored reads once the program is idle, and again each time
// time has passed.
//
// On real time - the default, for the engine's and the records' tests,
// whose replies stream, stall and pace as they would for a user - timers
// fire when due, and serve_until and serve_until_stored check their
// condition after each round of work and at least every millisecond.
//
// Both give up, false, after a generous bound that only stops a test that
// would hang. Nothing here measures time.
//
// MAIN_DB, the data folder and the configuration folder are computed once
// per process, so each test runs in a process of its own, as ctest runs
// them, and makes one ChatApp: a second stops the process, saying so. Cases
// that each need a fresh application are parameters of a TEST_P.

#include <chrono>
#include <filesystem>
#include <functional>
#include <utility>

#include "http_client/http_client.h"
#include "xdirs/testing/temp_dir.h"
#include "xruntime/testing/settling_app.h"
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

class ChatApp : public xruntime::testing::SettlingApp {
 public:
  // A condition checked on the main thread, between updates.
  using Condition = std::function<bool(zuda::App&)>;
  // A condition that needs the runtime (a database read): the future runs
  // there and yields whether it holds.
  using StoredCondition = std::function<zuda::future::Future<bool>()>;

  static constexpr std::chrono::seconds kBound = xruntime::testing::kHang;

  using Time = xruntime::testing::SettlingLoop::Time;
  static constexpr Time kVirtualTime = Time::Virtual;

  // Opens MAIN_DB in a fresh data folder and waits until it is open.
  explicit ChatApp(Time time = Time::Real);
  // Runs `before_opening` on the fresh data folder - the files an earlier
  // run of the program left there, whole or broken - then opens MAIN_DB and
  // waits until the opening has ended, failed or not.
  explicit ChatApp(const std::function<void(ChatApp&)>& before_opening, Time time = Time::Real);

  // Runs the loop until the program is idle; false when it is still busy
  // after kBound.
  [[nodiscard]] bool settle() { return loop.run_until_idle(); }
  [[nodiscard]] bool serve_until(Condition holds, std::chrono::nanoseconds bound = kBound);
  [[nodiscard]] bool serve_until_stored(StoredCondition holds, std::chrono::nanoseconds bound = kBound);

  // Starts `client`'s socket loop - which waits for work for as long as the
  // client lives - left out of what settle waits for; call it before the
  // program is given the client. One request that fails at once starts it.
  void start_http_client(const http_client::HttpClient& client);

  DataHome home;

 private:
  const Time time_;
};

}  // namespace lomira_ai_chat::testing
