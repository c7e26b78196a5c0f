// What only the real Secret Service can show: items as it stores them, items
// other programs leave, a locked collection, and no service at all.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "keychain_fixture.h"
#include "zuda_secret/secret_service.h"
#include "zuda_secret/testing/secret_service_session.h"

namespace xkeychain::tests {
namespace {

using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Pair;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

constexpr std::string_view kItemKey = "https://api.example.com/v1#lomira-ai-chat";

class SecretServiceStore : public KeychainFixture {
 protected:
  SecretServiceStore() : KeychainFixture(Backend::SecretService) {}
};

TEST_F(SecretServiceStore, AnItemIsLabelledWithItsKeyAndHoldsTheAccount) {
  ASSERT_TRUE(save(kUrl, "sk-LABEL-CHECK").has_value());
  const auto items = zuda_secret::testing::items_of(kItemKey);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].label, kItemKey);
  EXPECT_THAT(items[0].attributes,
              UnorderedElementsAre(Pair("server", kItemKey), Pair("account", "Bearer"),
                                   Pair("xdg:schema", std::string(zuda_secret::SecretService::kSchemaName))));
}

TEST_F(SecretServiceStore, AnItemWithoutAccountReadsAsAFailure) {
  zuda_secret::testing::store_without_account(kItemKey, "sk-foreign");
  const auto read = this->read(kUrl);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().message(), "account was missing from keychain item");

  // A save gives it its account back.
  ASSERT_TRUE(save(kUrl, "sk-ours").has_value());
  EXPECT_EQ(this->read(kUrl), stored("Bearer", "sk-ours"));
  EXPECT_EQ(zuda_secret::testing::items_of(kItemKey).size(), 1u);
}

TEST_F(SecretServiceStore, AUrlThatIsNotTextFailsAndStoresNothing) {
  const std::string_view with_nul("https://api.example.com/v1\0evil", 31);
  const auto saved = save(with_nul, "sk-key");
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().message(), "updating password failed: the URL is not UTF-8 text");
  EXPECT_THAT(zuda_secret::testing::items_of(kUrl), IsEmpty()) << "the text before the NUL is another item";
}

// How a keyring comes to be locked: during the session, or at a login that
// did not unlock it, which loads it from disk locked with only hashed
// attributes to show.
struct Locking {
  std::string_view name;
  void (*lock)();
};

void PrintTo(const Locking& locking, std::ostream* out) { *out << locking.name; }

class LockedSecretServiceStore : public SecretServiceStore, public ::testing::WithParamInterface<Locking> {};

// The session has no prompter: every unlock prompt ends as if the user
// declined it.
TEST_P(LockedSecretServiceStore, ALockedCollectionFailsToReadSayingSoAndRefusesChanges) {
  ASSERT_TRUE(save(kUrl, "sk-locked-away").has_value());
  GetParam().lock();

  const auto read_locked = read(kUrl);
  ASSERT_FALSE(read_locked.has_value()) << "the key is there: not none";
  EXPECT_TRUE(zuda::platform::is_credentials_locked(read_locked.error()));
  EXPECT_EQ(read_locked.error().message(), "reading password failed: the keyring is locked");
  EXPECT_EQ(read("https://api.never-saved.com"), (xstd::Result<std::optional<Credentials>>(std::nullopt)))
      << "a key never saved is still none";

  const auto updated = save(kUrl, "sk-new");
  ASSERT_FALSE(updated.has_value());
  EXPECT_THAT(updated.error().message(), StartsWith("updating password failed: "))
      << "the item is found to update, so no second one is made";

  const auto created = save("https://api.other.com", "sk-new");
  ASSERT_FALSE(created.has_value());
  EXPECT_THAT(created.error().message(), StartsWith("creating password failed: "));

  const auto deleted = remove(kUrl);
  ASSERT_FALSE(deleted.has_value()) << "a locked item is still there: not a missing one";
  EXPECT_THAT(deleted.error().message(), StartsWith("delete password failed: "));
  EXPECT_EQ(zuda_secret::testing::items_of(kItemKey).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Ways, LockedSecretServiceStore,
                         ::testing::Values(Locking{"InTheSession", zuda_secret::testing::lock_default_collection},
                                           Locking{"AtLogin", zuda_secret::testing::restart_keyring_locked}),
                         [](const ::testing::TestParamInfo<Locking>& info) { return std::string(info.param.name); });

// Waits that would never end by themselves: an unlock prompt the user never
// answers, a service that keeps its name and never replies. Each ends at its
// bound, small here, saying what did not come; the calls made together fail
// alike instead of waiting in turn.
struct NeverEnding {
  std::string_view name;
  std::function<std::shared_ptr<void>()> begin;
  std::string_view reason;
};

void PrintTo(const NeverEnding& wait, std::ostream* out) { *out << wait.name; }

constexpr zuda_secret::SecretServiceBounds kSmallBounds{std::chrono::milliseconds(200), std::chrono::milliseconds(300)};

class NeverEndingWait : public SecretServiceStore, public ::testing::WithParamInterface<NeverEnding> {};

TEST_P(NeverEndingWait, EndsAtItsBoundNamingWhatDidNotComeForTheCallsMadeTogether) {
  ASSERT_TRUE(save(kUrl, "sk-waiting").has_value());
  const std::shared_ptr<void> waiting = GetParam().begin();
  zuda_secret::testing::use_secret_service(*f.platform, kSmallBounds);

  std::vector<zuda::future::Task<xstd::Result<std::optional<Credentials>>>> reads;
  f.update([&](zuda::App& app) {
    for (const char* url : {kUrl.data(), "https://b.example.com", "https://c.example.com"}) {
      reads.push_back(app.global<Keychain>().read(app, xstd::SharedString(std::string_view(url))));
    }
  });
  auto save_made_with_them = f.update([](zuda::App& app) {
    return app.global<Keychain>().create_or_update(app, xstd::SharedString(kUrl), "Bearer",
                                                   xstd::SharedString(std::string_view("sk-TOGETHER")));
  });
  const std::string reason(GetParam().reason);
  for (auto& read : reads) {
    const auto result = await(std::move(read));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "reading password failed: " + reason);
  }
  const auto saved = await(std::move(save_made_with_them));
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().message(), "updating password failed: " + reason);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, NeverEndingWait,
    ::testing::Values(
        NeverEnding{"UnansweredUnlockPrompt",
                    [] {
                      auto prompts = std::make_shared<zuda_secret::testing::UnansweredPrompts>();
                      zuda_secret::testing::lock_default_collection();
                      return std::shared_ptr<void>(prompts);
                    },
                    "the keyring is locked and its unlock prompt was not answered within 300 milliseconds"},
        NeverEnding{"ServiceThatNeverAnswers",
                    [] { return std::shared_ptr<void>(std::make_shared<zuda_secret::testing::SilentService>()); },
                    "the Secret Service did not answer within 200 milliseconds"}),
    [](const ::testing::TestParamInfo<NeverEnding>& info) { return std::string(info.param.name); });

// Closing the program while an unlock prompt waits for the user: the prompt
// is given up at once, long before its own bound, and no other is shown.
TEST_F(SecretServiceStore, APromptWaitingWhenTheServiceGoesIsGivenUp) {
  ASSERT_TRUE(save(kUrl, "sk-waiting").has_value());
  zuda_secret::testing::UnansweredPrompts prompts;
  zuda_secret::testing::lock_default_collection();
  zuda_secret::testing::use_secret_service(*f.platform, {std::chrono::hours(1), std::chrono::hours(1)});
  auto waiting = f.update([](zuda::App& app) { return app.global<Keychain>().read(app, xstd::SharedString(kUrl)); });
  auto made_after = f.update([](zuda::App& app) {
    return app.global<Keychain>().read(app, xstd::SharedString(std::string_view("https://b.example.com")));
  });

  zuda_secret::testing::use_secret_service(*f.platform);
  const auto read = await(std::move(waiting));
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().message(),
            "reading password failed: the keyring is locked and the program closed before it was unlocked");
  EXPECT_FALSE(await(std::move(made_after)).has_value());
}

// A keyring without a default collection: storing a key creates one, and the
// service asks the user for its password. However that prompt ends, the save
// fails saying why, nothing is stored, and the keys not saved still read as
// none.
struct Creation {
  std::string_view name;
  std::function<std::shared_ptr<void>()> prompter;
  std::string_view reason;
  // A bound only the unanswered prompt is meant to meet: a declined one comes
  // after the keyring has tried to start a prompter, which a busy machine can
  // slow past a small bound.
  zuda_secret::SecretServiceBounds bounds;
};

void PrintTo(const Creation& creation, std::ostream* out) { *out << creation.name; }

class NoDefaultCollection : public SecretServiceStore, public ::testing::WithParamInterface<Creation> {};

TEST_P(NoDefaultCollection, SavingAKeyFailsSayingWhyTheCollectionWasNotCreated) {
  zuda_secret::testing::delete_default_collection();
  const std::shared_ptr<void> prompter = GetParam().prompter();
  zuda_secret::testing::use_secret_service(*f.platform, GetParam().bounds);

  const auto saved = save(kUrl, "sk-NO-COLLECTION");
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().message(), "creating password failed: " + std::string(GetParam().reason));
  EXPECT_THAT(zuda_secret::testing::items_of(kItemKey), IsEmpty());
  EXPECT_EQ(read(kUrl), (xstd::Result<std::optional<Credentials>>(std::nullopt)));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, NoDefaultCollection,
    ::testing::Values(
        // Without a prompter in the session the service dismisses the prompt
        // itself, as a user declining it.
        Creation{"PromptDeclined", [] { return std::shared_ptr<void>(); }, "the keyring has no default collection",
                 zuda_secret::SecretServiceBounds{}},
        Creation{"PromptUnanswered",
                 [] { return std::shared_ptr<void>(std::make_shared<zuda_secret::testing::UnansweredPrompts>()); },
                 "the keyring has no default collection and the prompt creating one was not answered within 300 "
                 "milliseconds",
                 kSmallBounds}),
    [](const ::testing::TestParamInfo<Creation>& info) { return std::string(info.param.name); });

TEST_F(SecretServiceStore, SavingAKeyCreatesTheDefaultCollectionWhenTheUserGivesItAPassword) {
  zuda_secret::testing::delete_default_collection();
  zuda_secret::testing::AnsweredPrompts prompts;

  ASSERT_TRUE(save(kUrl, "sk-NEW-COLLECTION").has_value());
  EXPECT_EQ(read(kUrl), stored("Bearer", "sk-NEW-COLLECTION"));
  EXPECT_EQ(zuda_secret::testing::items_of(kItemKey).size(), 1u);

  // The key lives in the default collection, the one created with the
  // password the user gave: locked, it unlocks with that password.
  zuda_secret::testing::lock_default_collection();
  EXPECT_EQ(read(kUrl), stored("Bearer", "sk-NEW-COLLECTION"));
}

TEST_F(SecretServiceStore, APromptCreatingTheDefaultCollectionWhenTheServiceGoesIsGivenUp) {
  zuda_secret::testing::delete_default_collection();
  zuda_secret::testing::UnansweredPrompts prompts;
  zuda_secret::testing::use_secret_service(*f.platform, {std::chrono::hours(1), std::chrono::hours(1)});
  auto waiting = f.update([](zuda::App& app) {
    return app.global<Keychain>().create_or_update(app, xstd::SharedString(kUrl), "Bearer",
                                                   xstd::SharedString(std::string_view("sk-CLOSING")));
  });

  zuda_secret::testing::use_secret_service(*f.platform);
  const auto saved = await(std::move(waiting));
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().message(),
            "creating password failed: the keyring has no default collection and the program closed before one was "
            "created");
}

TEST_F(SecretServiceStore, CallsMadeBeforeTheServiceGoesStillTakeEffect) {
  f.update([](zuda::App& app) {
    for (const char* key : {"sk-1", "sk-2", "sk-3", "sk-4", "sk-last"}) {
      app.global<Keychain>()
          .create_or_update(app, xstd::SharedString(kUrl), "Bearer", xstd::SharedString(std::string_view(key)))
          .detach();
    }
  });
  // A new service replaces the old one, which first finishes what it was given.
  zuda_secret::testing::use_secret_service(*f.platform);
  EXPECT_EQ(read(kUrl), stored("Bearer", "sk-last"));
}

std::vector<std::filesystem::path> files_under(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) files.push_back(entry.path());
  return files;
}

TEST_F(SecretServiceStore, WithoutASessionBusEveryCallFailsAndNothingFallsBackToAFile) {
  // A home of its own, so that a fallback file would show; and a bus
  // address where nothing listens. Nothing has reached for either yet.
  const std::filesystem::path home = std::filesystem::path(std::getenv("HOME")) / "nowhere";
  std::filesystem::create_directories(home);
  for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
    ASSERT_EQ(::setenv(name, home.c_str(), 1), 0);
  }
  const std::string nowhere = "unix:path=" + (home / "no-bus").string();
  ASSERT_EQ(::setenv("DBUS_SESSION_BUS_ADDRESS", nowhere.c_str(), 1), 0);

  const auto saved = save(kUrl, "sk-NOWHERE");
  ASSERT_FALSE(saved.has_value());
  EXPECT_THAT(saved.error().message(), StartsWith("updating password failed: "));
  EXPECT_THAT(saved.error().message(), Not(HasSubstr("sk-NOWHERE")));

  const auto read = this->read(kUrl);
  ASSERT_FALSE(read.has_value());
  EXPECT_THAT(read.error().message(), StartsWith("reading password failed: "));

  const auto deleted = remove(kUrl);
  ASSERT_FALSE(deleted.has_value()) << "no service is not the same as no item";
  EXPECT_THAT(deleted.error().message(), StartsWith("delete password failed: "));
  EXPECT_NE(deleted.error().message(), zuda::platform::kCredentialsNotFound);

  EXPECT_THAT(files_under(home), IsEmpty());
}

// Without a session bus GLib tries to launch one (dbus-launch, from a fork of
// the whole process) each time the service is reached. Here the launcher is a
// stand-in that counts its runs and fails.
TEST_F(SecretServiceStore, CallsMadeTogetherTryToReachAMissingBusOnce) {
  const std::filesystem::path bin = std::filesystem::path(std::getenv("HOME")) / "bin";
  const std::filesystem::path runs = bin / "runs";
  std::filesystem::create_directories(bin);
  std::ofstream(bin / "dbus-launch") << "#!/bin/sh\necho run >> '" << runs.string() << "'\nexit 1\n";
  std::filesystem::permissions(bin / "dbus-launch", std::filesystem::perms::owner_all);
  const auto launches = [&] {
    std::ifstream lines(runs);
    int count = 0;
    for (std::string line; std::getline(lines, line);) ++count;
    return count;
  };
  ASSERT_EQ(::unsetenv("DBUS_SESSION_BUS_ADDRESS"), 0);
  ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", bin.c_str(), 1), 0);  // no bus socket there
  ASSERT_EQ(::setenv("DISPLAY", ":99", 1), 0);  // launching a bus needs one
  ASSERT_EQ(::setenv("PATH", (bin.string() + ":" + std::getenv("PATH")).c_str(), 1), 0);

  std::vector<zuda::future::Task<xstd::Result<std::optional<Credentials>>>> reads;
  f.update([&](zuda::App& app) {
    for (const char* url : {"https://a.example.com", "https://b.example.com", "https://c.example.com"}) {
      reads.push_back(app.global<Keychain>().read(app, xstd::SharedString(std::string_view(url))));
    }
  });
  auto save_made_with_them = f.update([](zuda::App& app) {
    return app.global<Keychain>().create_or_update(app, xstd::SharedString(kUrl), "Bearer",
                                                   xstd::SharedString(std::string_view("sk-TOGETHER")));
  });
  std::vector<std::string> failures;
  for (auto& read : reads) {
    const auto result = await(std::move(read));
    ASSERT_FALSE(result.has_value());
    failures.push_back(result.error().message());
  }
  constexpr std::string_view kReadStep = "reading password failed: ";
  ASSERT_THAT(failures[0], StartsWith(kReadStep));
  EXPECT_THAT(failures, Each(failures[0])) << "the waiting calls fail with the first one's reason";
  const auto saved = await(std::move(save_made_with_them));
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error().message(), "updating password failed: " + failures[0].substr(kReadStep.size()));
  EXPECT_EQ(launches(), 1);

  EXPECT_FALSE(read(kUrl).has_value());
  EXPECT_EQ(launches(), 2) << "a call made after the failure tries again";
}

}  // namespace
}  // namespace xkeychain::tests
