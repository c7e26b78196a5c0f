// The kit's keychain functions against a real Secret Service (each test runs
// in a private session with a keyring of its own).

#include "lomira_ui/xkeychain/api_key.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ai/provider/provider.h"
#include "ai/provider/provider_entity.h"
#include "xkeychain/keychain.h"
#include "xlog/testing/log_capture.h"
#include "xruntime/testing/loop_app.h"
#include "zuda/platform/linux/linux_dispatcher.h"
#include "zuda/app/app_templates.h"
#include "zuda_secret/testing/secret_service_session.h"

namespace lomira_ui::xkeychain::tests {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;
using zuda::App;

// Checks the keychain functions by their effects in three places: the items in the service, the
// key on the provider entity and the captured log. Each operation is a task, started inside
// f.update and handed to await, which runs the main loop until the result is in. The steps of a
// test share one provider and one log, so later steps see what earlier ones left. This value has
// to reach the provider but must not show up in the log.
constexpr std::string_view kKey = "sk-SECRET-0123456789";

// GoogleTest builds a new fixture for each test, so no provider key or log line carries over from
// one to the next.
struct StoredKeys : ::testing::Test {
  // OpenAI's entity, the Keychain installed over the session's service.
  ai::provider::ProviderEntity open() {
    // Comes before init, so that the Keychain finds the session's service on the platform.
    zuda_secret::testing::use_secret_service(*f.platform);
    return f.update([](App& app) {
      ::xkeychain::init("lomira-ai-chat", app);
      return ai::provider::open_ai_provider_entity(nullptr, app);
    });
  }

  // Serves the main loop until `task`, which may need it, has ended.
  xstd::Result<void> await(zuda::future::Task<xstd::Result<void>> task) {
    // Filled by finish through a pointer. It can be a local because await does not return before
    // the loop has stopped.
    std::optional<xstd::Result<void>> ended;
    f.update([&](App& app) {
      app.spawn([&, task = std::move(task)](zuda::WeakApp) mutable {
           return finish(std::move(task), &ended, &f.loop);
         })
          .detach();
    });
    // Returns once finish has called stop, and finish stores the result before that, so the
    // optional can be dereferenced below.
    f.loop.run();
    return std::move(*ended);
  }
  // Takes the task by value, so the coroutine's own frame owns it and it does not depend on the
  // lambda that started it.
  static zuda::future::Future<void> finish(zuda::future::Task<xstd::Result<void>> task,
                                           std::optional<xstd::Result<void>>* ended,
                                           zuda::platform::LinuxDispatcher* loop) {
    *ended = co_await std::move(task);
    loop->stop();
  }
  xstd::SharedString base() {
    return f.update([&](App& app) { return provider.read(app).api_base(); });
  }
  std::optional<xstd::SharedString> key() {
    return f.update([&](App& app) { return provider.read(app).api_key(); });
  }
  // Every log line so far, joined.
  std::string log_text() const {
    std::string text;
    // The line feed keeps a search from matching across two messages.
    for (const std::string& message : capture.messages()) text += message + "\n";
    return text;
  }

  xlog::testing::LogCapture capture;
  xruntime::testing::LoopApp f;
  // Must stay below `f`: members are built in declaration order, and open() uses the app.
  ai::provider::ProviderEntity provider = open();
};

TEST_F(StoredKeys, ASavedKeyIsAnItemAtTheBaseForBearerAndReadsBackOntoItsProvider) {
  const xstd::SharedString url = base();
  ASSERT_TRUE(await(f.update([&](App& app) {
    return create_api_key(url, xstd::SharedString(std::string(kKey)), app);
  })).has_value());
  // The part after the hash sign is the name passed to init in open(); the two must stay the same.
  const std::string item = std::string(url) + "#lomira-ai-chat";
  const auto items = zuda_secret::testing::items_of(item);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_THAT(items[0].attributes, ::testing::Contains(Pair("account", "Bearer")));
  // Saving writes to the service alone; the provider gets the key from read_api_key.
  EXPECT_FALSE(key());

  ASSERT_TRUE(await(f.update([&](App& app) { return read_api_key(provider, app); })).has_value());
  EXPECT_EQ(key(), std::optional(xstd::SharedString(std::string(kKey))));
  EXPECT_THAT(log_text(), HasSubstr("set_api_key, api_url=https://api.openai.com"));
  EXPECT_THAT(log_text(), Not(HasSubstr(kKey)));

  ASSERT_TRUE(await(f.update([&](App& app) { return delete_api_key(url, app); })).has_value());
  EXPECT_TRUE(zuda_secret::testing::items_of(item).empty());
}

TEST_F(StoredKeys, NoItemLeavesTheProviderAndASecretThatIsNotTextClearsItsKey) {
  // Without a key in place, a read that cleared it would look the same as one that left it alone.
  f.update([&](App& app) { ai::provider::save_api_key(app, provider, xstd::SharedString("sk-in-memory")); });
  ASSERT_TRUE(await(f.update([&](App& app) { return read_api_key(provider, app); })).has_value());
  EXPECT_EQ(key(), std::optional(xstd::SharedString("sk-in-memory"))) << "nothing stored: nothing changes";

  const xstd::SharedString url = base();
  ASSERT_TRUE(await(f.update([&](App& app) {
    // The bytes FF and FE cannot occur in UTF-8, so this secret can be stored but does not read
    // back as text.
    return create_api_key(url, xstd::SharedString(std::string("sk-\xff\xfe")), app);
  })).has_value());
  // The read still reports success, but unlike the missing item above it drops the key held in
  // memory.
  ASSERT_TRUE(await(f.update([&](App& app) { return read_api_key(provider, app); })).has_value());
  EXPECT_FALSE(key());
  EXPECT_THAT(log_text(), Not(HasSubstr("sk-\xff")));
}

}  // namespace
}  // namespace lomira_ui::xkeychain::tests
