// The chat window opening on keys an earlier run stored in a real Secret
// Service (each test runs in a private session with a keyring of its own)
// whose keyring is locked: the user is told in a lasting toast that the keys
// could not be read and why, and the providers stay without them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "../ai_chat/chat_window_support.h"
#include "ai/provider/provider.h"
#include "ai/provider/provider_entity.h"
#include "lomira_ai_chat/xai_chat/toaster.h"
#include "xkeychain/keychain.h"
#include "zuda/future/future.h"
#include "zuda/future/task.h"
#include "zuda_secret/testing/secret_service_session.h"

namespace lomira_ai_chat::ai_chat {
namespace {

using testing_support::ChatWindowScene;
using zuda::App;

zuda::future::Future<void> await_write(zuda::future::Task<xstd::Result<void>> write) {
  const xstd::Result<void> written = co_await std::move(write);
  EXPECT_TRUE(written.has_value()) << written.error().message();
}

// Keys stored under each provider's default API base, as Save stores them.
void store_keys(testing::ChatApp& f, const std::vector<std::pair<ai::provider::Member, std::string>>& keys) {
  const xkeychain::Keychain keychain(ChatWindowScene::kKeychainPrefix);
  for (const auto& [member, key] : keys) {
    const std::string item = keychain.item_key(ai::provider::descriptor(member).default_api_base);
    ASSERT_TRUE(zuda_secret::testing::items_of(item).empty());
    f.update([&](App& app) {
      app.spawn([task = f.platform->write_credentials(item, "Bearer", std::vector<std::uint8_t>(key.begin(), key.end()))](
                    zuda::WeakApp) mutable { return await_write(std::move(task)); })
          .detach();
    });
    ASSERT_TRUE(f.serve_until([&](App&) { return !zuda_secret::testing::items_of(item).empty(); }));
  }
}

std::vector<std::string> toasts(ChatWindowScene& w) {
  return w.f.update([&](App& app) {
    std::vector<std::string> shown;
    for (const auto& toast : w.state->read(app).toaster.read(app).toast_entities().entities(app)) {
      shown.push_back(std::string(toast.read(app).state_ref()->message.view()));
    }
    return shown;
  });
}

std::size_t keyed_providers(ChatWindowScene& w) {
  return w.f.update([&](App& app) {
    std::size_t keyed = 0;
    for (const auto& provider : w.app_state->read(app).provider_vec_entity.entities(app)) {
      if (provider.read(app).api_key()) ++keyed;
    }
    return keyed;
  });
}

// The keyring locked after the keys were stored: the items are there,
// their secrets locked, and no prompt can be shown to unlock them. The
// providers with a stored key are the ones whose read fails.
TEST(LockedKeyring, TheChatWindowSaysInALastingToastThatTheStoredKeysCouldNotBeRead) {
  ChatWindowScene w([](testing::ChatApp& f) {
    zuda_secret::testing::use_secret_service(*f.platform);
    store_keys(f, {{ai::provider::Member::OpenAI, "sk-open"}, {ai::provider::Member::Anthropic, "sk-ant"}});
    zuda_secret::testing::lock_default_collection();
  });
  ASSERT_TRUE(w.serve_until([&] { return !toasts(w).empty(); }));
  w.settle();
  const std::size_t providers =
      w.f.update([&](App& app) { return w.app_state->read(app).provider_vec_entity.entities(app).size(); });
  EXPECT_THAT(toasts(w), ::testing::ElementsAre(fmt::format(
                             "The API keys of 2 of {} providers could not be read from the keyring: "
                             "reading password failed: the keyring is locked",
                             providers)));
  EXPECT_EQ(keyed_providers(w), 0u) << "no provider has a key it could not read";
}

// Locked at login on a desktop whose user never answers the unlock prompt:
// the reads end at the prompt's bound, small here, instead of never, and the
// toast says why. The service's replies keep their usual bound: storing the
// keys first may take a while on a busy machine.
TEST(LockedKeyring, AnUnlockPromptNobodyAnswersEndsTheReadsWithALastingToast) {
  const zuda_secret::testing::UnansweredPrompts prompts;
  ChatWindowScene w([](testing::ChatApp& f) {
    zuda_secret::testing::use_secret_service(*f.platform, {.prompt = std::chrono::milliseconds(300)});
    store_keys(f, {{ai::provider::Member::OpenAI, "sk-open"}});
    zuda_secret::testing::lock_default_collection();
  });
  ASSERT_TRUE(w.serve_until([&] { return !toasts(w).empty(); }));
  w.settle();
  EXPECT_THAT(toasts(w), ::testing::ElementsAre(::testing::AllOf(
                             ::testing::StartsWith("The API keys of "),
                             ::testing::EndsWith(" providers could not be read from the keyring: reading password "
                                                 "failed: the keyring is locked and its unlock prompt was not "
                                                 "answered within 300 milliseconds"))));
  EXPECT_EQ(keyed_providers(w), 0u);
}

}  // namespace
}  // namespace lomira_ai_chat::ai_chat
