/*
 * Runs the provider entities inside a test application with a client that isn't meant to reach a
 * network. Each test creates the entities, changes them through the free functions inside an
 * update, and reads the result once the update is over. Counting observers show which writes
 * notify, and a log capture shows what happens to bad configuration. The tests address entities by
 * position, so they rest on the creation order that the first test pins.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/provider/provider_entity.h"
#include "http_client/noop_http_client.h"
#include "xlog/testing/log_capture.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/asset/asset_manager.h"
#include "zuda/testing/test_platform.h"

namespace ai::provider {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using xstd::SharedString;
using zuda::App;
using zuda::AppManager;

// Holds one application and one client per test. Work that needs the application goes through
// `update`; `read` borrows the cell for itself, so it is called between updates and not from
// inside one.
class ProviderEntityTest : public ::testing::Test {
 protected:
  // One entry into the application, then the flushes.
  template <typename F>
  decltype(auto) update(F&& f) {
    return cell->borrow_mut()->update_app([&](AppManager& manager) { return f(manager.app()); });
  }

  // Reads outside any update, as a view would while drawing.
  const Provider& read(const ProviderEntity& entity) { return entity.read(cell->borrow_mut()->app()); }

  // Without an argument no base is configured and the entities start from their defaults.
  std::vector<ProviderEntity> start(const ConfiguredApiBases& configured = {}) {
    return update([&](App& app) { return create_provider_entities(app, client, configured); });
  }

  // Counts the notifications of `entity` from the next update on.
  zuda::Subscription count_notifications(const ProviderEntity& entity, int& count) {
    return update([&](App& app) {
      return app.on_notify_entity(entity, [&count](AppManager&) {
        ++count;
        // True keeps the observer in place; one of the tests counts as far as 3 with a single
        // subscription.
        return true;
      });
    });
  }

  std::shared_ptr<zuda::app::AppCell> cell = AppManager::create(std::make_shared<zuda::asset::EmptyAssetManager>(),
                                                                std::make_shared<zuda::testing::TestPlatform>());
  std::shared_ptr<http_client::HttpClient> client = std::make_shared<http_client::NoopHttpClient>();
};

// Positions 0, 3, 9 and 10 are used by the tests below. The order isn't quite that of the
// descriptors: here Vercel comes before LM Studio.
TEST_F(ProviderEntityTest, StartUpCreatesElevenEntitiesInOrderWithDefaults) {
  const auto entities = start();
  std::vector<std::string> ids;
  for (const ProviderEntity& entity : entities) {
    const Provider& provider = read(entity);
    ids.push_back(provider.id().to_string());
    EXPECT_EQ(provider.api_key(), std::nullopt) << provider.id().view();
    EXPECT_EQ(provider.api_base(), provider.descriptor().default_api_base) << provider.id().view();
    // Compares pointers, so the entities share the one client they were given.
    EXPECT_EQ(provider.http_client(), client) << provider.id().view();
  }
  EXPECT_THAT(ids, ElementsAre("open-ai", "hugging-face", "stability", "open-router", "anthropic", "google-ai",
                               "public-ai-co", "x-ai", "vercel", "lm-studio", "ollama"));
  EXPECT_EQ(read(entities[9]).models()[0].name(), "LM Studio Models");
  EXPECT_EQ(read(entities[10]).models()[0].name(), "Ollama Models");
}

// One bad and one good base in the same configuration: the bad one falls back to its default
// without keeping the good one from being used.
TEST_F(ProviderEntityTest, ConfiguredBasesReachTheEntitiesWhenTheyAreValidUrls) {
  // Has to exist before the entities do, since the warning is written while they are created.
  xlog::testing::LogCapture capture;
  const auto entities = start({
      .lm_studio_api_base = SharedString("lm studio at home"),
      .ollama_api_base = SharedString("http://127.0.0.1:11500"),
  });
  const Provider& ollama = read(entities[10]);
  EXPECT_EQ(ollama.api_base(), "http://127.0.0.1:11500");
  ASSERT_TRUE(ollama.ollama_address());
  EXPECT_EQ(ollama.ollama_address()->port(), 11500);
  EXPECT_EQ(read(entities[9]).api_base(), "http://localhost:1234");

  const auto warnings = capture.messages(xlog::Level::Warn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0], HasSubstr("lm_studio_api_base in the configuration is ignored: "
                                     "API base should be a valid URL"));
  EXPECT_THAT(warnings[0], HasSubstr("using http://localhost:1234"));
  // The warning names the setting, the reason and the default, but leaves out the rejected value.
  EXPECT_THAT(warnings[0], ::testing::Not(HasSubstr("at home")));
}

// Base and address have to stay in step: when a configured base is refused, both are still those
// of the default. The address has a trailing slash that the base lacks.
TEST_F(ProviderEntityTest, AnInvalidOllamaBaseKeepsTheDefaultAndItsAddress) {
  xlog::testing::LogCapture capture;
  const auto entities = start({.ollama_api_base = SharedString("")});
  const Provider& ollama = read(entities[10]);
  EXPECT_EQ(ollama.api_base(), "http://localhost:11434");
  EXPECT_EQ(ollama.ollama_address()->text(), "http://localhost:11434/");
  EXPECT_EQ(capture.messages(xlog::Level::Warn).size(), 1u);
}

// One counter runs through the whole test, so each number is the total so far: 1 after the key, 2
// after the base, still 2 after the reset and 3 after the models.
TEST_F(ProviderEntityTest, WritesNotifyOnceExceptTheBaseReset) {
  const auto entities = start();
  const ProviderEntity& lm_studio = entities[9];
  int notified = 0;
  const auto subscription = count_notifications(lm_studio, notified);

  update([&](App& app) { save_api_key(app, lm_studio, SharedString("k")); });
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(read(lm_studio).api_key(), "k");

  update([&](App& app) { save_api_base(app, lm_studio, SharedString("http://127.0.0.1:9")); });
  EXPECT_EQ(notified, 2);

  // The reset notifies nobody. The caller learns the restored base from the return value, so a
  // caller that needs others to see it must tell them itself.
  const auto restored = update([&](App& app) { return reset_api_base(app, lm_studio); });
  EXPECT_EQ(restored, "http://localhost:1234");
  EXPECT_EQ(read(lm_studio).api_base(), "http://localhost:1234");
  EXPECT_EQ(notified, 2);

  update([&](App& app) { save_models(app, lm_studio, {}); });
  EXPECT_EQ(notified, 3);
  // A saved empty list counts as a list: the placeholder is gone and nothing takes its place.
  EXPECT_THAT(read(lm_studio).models(), IsEmpty());
}

// The key and the list are saved before the observer is set up, so the counter sees the deletion
// alone.
TEST_F(ProviderEntityTest, DeletingAKeyNotifiesReturnsTheBaseAndBringsBackThePlaceholder) {
  const auto entities = start();
  const ProviderEntity& open_router = entities[3];
  update([&](App& app) {
    save_api_key(app, open_router, SharedString("k"));
    save_models(app, open_router, {api::LanguageModel{.id = "a/b", .name = "B"}});
  });
  EXPECT_EQ(read(open_router).models()[0].id(), "a/b");

  int notified = 0;
  const auto subscription = count_notifications(open_router, notified);
  const auto base = update([&](App& app) { return delete_api_key(app, open_router); });
  EXPECT_EQ(base, "https://openrouter.ai");
  EXPECT_EQ(notified, 1);
  // Without a key the entity shows its placeholder again, whose id is that of the provider,
  // instead of the fetched "a/b".
  EXPECT_EQ(read(open_router).models()[0].id(), "open-router");
}

// A copy can be taken in two ways: inside an update, which can't fail, or through a weak handle
// from outside, which returns a result. Both are made before the key is deleted and must still
// hold "old" afterwards.
TEST_F(ProviderEntityTest, ACopyKeepsTheKeyItWasTakenWith) {
  const auto entities = start();
  const ProviderEntity& open_ai = entities[0];
  update([&](App& app) { save_api_key(app, open_ai, SharedString("old")); });

  const Provider copy = update([&](App& app) { return provider_copy(app, open_ai); });
  const zuda::WeakApp weak = update([](App& app) { return app.downgrade(); });
  // Called outside any update, as a task would do it.
  const auto from_task = provider_copy(weak, open_ai);
  ASSERT_TRUE(from_task) << from_task.error().message();
  update([&](App& app) { delete_api_key(app, open_ai); });

  EXPECT_EQ(read(open_ai).api_key(), std::nullopt);
  EXPECT_EQ(copy.api_key(), "old");
  EXPECT_EQ(from_task->api_key(), "old");
}

}  // namespace
}  // namespace ai::provider
