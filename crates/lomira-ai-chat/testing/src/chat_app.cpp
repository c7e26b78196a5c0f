#include "lomira_ai_chat/testing/chat_app.h"

#include <cstdlib>
#include <optional>
#include <utility>

#include "http_client/async_body.h"
#include "lomira_ai_chat/chat_db/main_db.h"
#include "xlog/fatal.h"
#include "xruntime/runtime.h"
#include "xruntime/spawn_runtime.h"
#include "xruntime/testing/loop_app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"

namespace lomira_ai_chat::testing {

using zuda::future::Future;
using Clock = std::chrono::steady_clock;

namespace {

// MAIN_DB opens once per process, in the data folder of the first ChatApp,
// which goes with it: a second one would share its rows, then fail its
// reads once the folder is gone.
void claim_the_process() {
  static bool claimed = false;
  if (std::exchange(claimed, true)) {
    xlog::fatal("a second ChatApp in this process: each needs a process of its own, as ctest runs the tests");
  }
}

Future<bool> opened(bool must_succeed) {
  auto pool = co_await chat_db::MAIN_DB;
  if (!pool && must_succeed) xlog::fatal(pool.error().report());
  co_return true;
}

Future<void> check_stored(ChatApp::StoredCondition holds, zuda::WeakApp app, std::optional<bool>* held) {
  auto task = app.update([&](zuda::AppManager& manager) { return xruntime::spawn_runtime(manager.app(), holds()); });
  if (!task) co_return;
  auto result = co_await std::move(*task);
  *held = result && *result;
}

// On real time: checks, then again at least every millisecond, until the
// check holds or the deadline passes.
using Check = std::function<Future<bool>(zuda::WeakApp)>;

Future<bool> check_now(const ChatApp::Condition* holds, zuda::WeakApp app) {
  auto held = app.update([&](zuda::AppManager& manager) { return (*holds)(manager.app()); });
  co_return held && *held;
}

Future<bool> check_stored_now(const ChatApp::StoredCondition* holds, zuda::WeakApp app) {
  std::optional<bool> held;
  co_await check_stored(*holds, app, &held);
  co_return held.value_or(false);
}

Future<void> watch(Check check, zuda::WeakApp app, bool* held, bool* ended, Clock::time_point deadline) {
  for (;;) {
    const bool holds = co_await check(app);  // bound first: see future.h
    *held = holds;
    if (holds || Clock::now() >= deadline) break;
    co_await app.background_executor().timer(std::chrono::milliseconds(1));
  }
  *ended = true;
}

bool watch_on_real_time(ChatApp& chat, Check check, std::chrono::nanoseconds bound) {
  bool held = false;
  bool ended = false;
  const auto deadline = Clock::now() + bound;
  chat.update([&](zuda::App& app) {
    app.spawn([&, check = std::move(check)](zuda::WeakApp weak) mutable {
         return watch(std::move(check), std::move(weak), &held, &ended, deadline);
       })
        .detach();
  });
  (void)chat.loop.run_until([&] { return ended; }, bound + xruntime::testing::kHang);
  return held;
}

}  // namespace

DataHome::DataHome() {
  ::setenv("XDG_DATA_HOME", temp.path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (temp.path() / "config").c_str(), 1);
}

ChatApp::ChatApp(Time time) : xruntime::testing::SettlingApp(time), time_(time) {
  claim_the_process();
  update([](zuda::App& app) { chat_db::init(app); });
  wait(opened(true));
}

ChatApp::ChatApp(const std::function<void(ChatApp&)>& before_opening, Time time)
    : xruntime::testing::SettlingApp(time), time_(time) {
  claim_the_process();
  before_opening(*this);
  update([](zuda::App& app) { chat_db::init(app); });
  wait(opened(false));
}

bool ChatApp::serve_until(Condition holds, std::chrono::nanoseconds bound) {
  if (time_ == Time::Real) {
    return watch_on_real_time(*this, [&holds](zuda::WeakApp app) { return check_now(&holds, std::move(app)); }, bound);
  }
  return loop.run_until([&] { return update([&](zuda::App& app) { return holds(app); }); }, bound);
}

// The stored state is read once the program is idle, and again each time
// time has passed, so a read never races the writes it waits for.
bool ChatApp::serve_until_stored(StoredCondition holds, std::chrono::nanoseconds bound) {
  if (time_ == Time::Real) {
    return watch_on_real_time(
        *this, [&holds](zuda::WeakApp app) { return check_stored_now(&holds, std::move(app)); }, bound);
  }
  const auto give_up = Clock::now() + bound;
  for (;;) {
    if (!loop.run_until_idle()) return false;
    std::optional<bool> held;
    update([&](zuda::App& app) {
      app.spawn([&](zuda::WeakApp weak) { return check_stored(holds, std::move(weak), &held); }).detach();
    });
    if (!loop.run_until([&] { return held.has_value(); }, give_up - Clock::now())) return false;
    if (*held) return true;
    if (Clock::now() >= give_up || !loop.pass_time()) return false;
  }
}

void ChatApp::start_http_client(const http_client::HttpClient& client) {
  const xruntime::Handle runtime = update([](zuda::App& app) { return app.global<xruntime::Runtime>().handle(); });
  // Nothing listens on port 1 of the loopback: the connection is refused.
  loop.start_uncounted([&] {
    (void)wait(xruntime::testing::await_task(
        xruntime::spawn_runtime(runtime, client.get("http://127.0.0.1:1/", http_client::AsyncBody(), false))));
  });
}

}  // namespace lomira_ai_chat::testing
