#include "lomira_ai_chat/testing/chat_app.h"

#include <cstdlib>
#include <utility>

#include "lomira_ai_chat/chat_db/main_db.h"
#include "xlog/fatal.h"
#include "xruntime/spawn_runtime.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"

namespace lomira_ai_chat::testing {

using zuda::future::Future;
using Clock = std::chrono::steady_clock;
using Check = std::function<Future<bool>(zuda::WeakApp)>;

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

Future<bool> check_now(const ChatApp::Condition* holds, zuda::WeakApp app) {
  auto held = app.update([&](zuda::AppManager& manager) { return (*holds)(manager.app()); });
  co_return held && *held;
}

Future<bool> check_stored(const ChatApp::StoredCondition* holds, zuda::WeakApp app) {
  auto task = app.update([&](zuda::AppManager& manager) { return xruntime::spawn_runtime(manager.app(), (*holds)()); });
  if (!task) co_return false;
  auto held = co_await std::move(*task);
  co_return held && *held;
}

Future<void> watch(Check check, zuda::WeakApp app, zuda::platform::LinuxDispatcher* loop, bool* held,
                   Clock::time_point deadline) {
  for (;;) {
    const bool holds = co_await check(app);  // bound first: see future.h
    *held = holds;
    if (holds || Clock::now() >= deadline) break;
    co_await app.background_executor().timer(std::chrono::milliseconds(1));
  }
  loop->stop();
}

bool serve(ChatApp& chat, Check check, std::chrono::nanoseconds bound) {
  bool held = false;
  const auto deadline = Clock::now() + bound;
  chat.update([&](zuda::App& app) {
    app.spawn([&, check = std::move(check)](zuda::WeakApp weak) mutable {
         return watch(std::move(check), std::move(weak), &chat.loop, &held, deadline);
       })
        .detach();
  });
  chat.loop.run();
  return held;
}

}  // namespace

DataHome::DataHome() {
  ::setenv("XDG_DATA_HOME", temp.path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (temp.path() / "config").c_str(), 1);
}

ChatApp::ChatApp() {
  claim_the_process();
  update([](zuda::App& app) { chat_db::init(app); });
  wait(opened(true));
}

ChatApp::ChatApp(const std::function<void(ChatApp&)>& before_opening) {
  claim_the_process();
  before_opening(*this);
  update([](zuda::App& app) { chat_db::init(app); });
  wait(opened(false));
}

bool ChatApp::serve_until(Condition holds, std::chrono::nanoseconds bound) {
  return serve(*this, [&holds](zuda::WeakApp app) { return check_now(&holds, std::move(app)); }, bound);
}

bool ChatApp::serve_until_stored(StoredCondition holds, std::chrono::nanoseconds bound) {
  return serve(*this, [&holds](zuda::WeakApp app) { return check_stored(&holds, std::move(app)); }, bound);
}

}  // namespace lomira_ai_chat::testing
