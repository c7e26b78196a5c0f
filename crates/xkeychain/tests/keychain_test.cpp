// The store's contract, run over the test platform's in-memory credentials
// and over the session's real Secret Service.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "keychain_fixture.h"
#include "xlog/testing/log_capture.h"
#include "zuda_secret/testing/secret_service_session.h"

namespace xkeychain::tests {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::SizeIs;

// Each test body runs once per backend: the parameter picks the platform's credential store, the
// fixture installs the Keychain over it, and the tests then go through save, read and remove, each
// of which starts its operation inside f.update and waits for the task outside it. The
// expectations are shared, so a difference between the two stores shows as a failure in one run
// only.
class KeychainContract : public KeychainFixture, public ::testing::WithParamInterface<Backend> {
 protected:
  // GetParam is static and set before the test object is built, so it can already be used to
  // initialise the base class.
  KeychainContract() : KeychainFixture(GetParam()) {}

  // For the Secret Service only: how many items the URL's key holds.
  void expect_items(std::string_view url, std::size_t count) {
    if (GetParam() == Backend::SecretService) {
      // Spells the key as item_key builds it from the prefix the fixture passes to init; the two
      // must change together.
      EXPECT_THAT(zuda_secret::testing::items_of(std::string(url) + "#lomira-ai-chat"), SizeIs(count)) << url;
    }
  }
};

TEST_P(KeychainContract, AUrlNeverStoredReadsAsNone) {
  // The local variable hides the member of the same name from its own initialiser on, hence
  // this->.
  const auto read = this->read(kUrl);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(*read, std::nullopt);
}

TEST_P(KeychainContract, ASecondSaveReplacesTheFirstInOneItem) {
  ASSERT_TRUE(save(kUrl, "sk-first", "Bearer").has_value());
  EXPECT_EQ(read(kUrl), stored("Bearer", "sk-first"));

  // Another account as well: a store that matched on every attribute would
  // add a second item here.
  ASSERT_TRUE(save(kUrl, "sk-second", "Other").has_value());
  EXPECT_EQ(read(kUrl), stored("Other", "sk-second"));
  expect_items(kUrl, 1);
}

TEST_P(KeychainContract, EachUrlAndPrefixIsItsOwnItem) {
  // Built directly, not through init, so the global Keychain keeps its own prefix.
  const Keychain other_app("other-app");
  ASSERT_TRUE(save(kUrl, "sk-ours").has_value());
  ASSERT_TRUE(save("https://api.other.com", "sk-other-url").has_value());
  ASSERT_TRUE(await(f.update([&](zuda::App& app) {
                return other_app.create_or_update(app, xstd::SharedString(kUrl), "Bearer", "sk-other-app");
              })).has_value());

  EXPECT_EQ(read(kUrl), stored("Bearer", "sk-ours"));
  EXPECT_EQ(read("https://api.other.com"), stored("Bearer", "sk-other-url"));
  EXPECT_EQ(await(f.update([&](zuda::App& app) { return other_app.read(app, xstd::SharedString(kUrl)); })),
            stored("Bearer", "sk-other-app"));
  // The platform sees the URL first, then "#" and the prefix.
  EXPECT_EQ(await(f.update([](zuda::App& app) {
              // The key is written out in full: a change to its format would leave keys already
              // saved unreachable, and must fail here.
              return app.read_credentials("https://api.example.com/v1#lomira-ai-chat");
            })),
            stored("Bearer", "sk-ours"));
  expect_items(kUrl, 1);
}

TEST_P(KeychainContract, PasswordsKeepTheirExactBytes) {
  // The NUL case passes its length, 4, because a view made from the bare literal would end at the
  // NUL and hold only "a". The literal is split since "\xffb" would be read as one hex escape.
  const struct {
    std::string_view name;
    std::string_view password;
  } cases[] = {
      {"empty", ""},
      {"NUL and 0xFF", std::string_view("a\0\xff" "b", 4)},
      {"not UTF-8", "\xc3\x28\x80"},
      {"UTF-8", "cl\xc3\xa9-\xe2\x82\xac"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(save(kUrl, xstd::SharedString(c.password)).has_value()) << c.name;
    // The empty password must come back as a stored credential without bytes, not as none.
    EXPECT_EQ(read(kUrl), stored("Bearer", c.password)) << c.name;
  }
}

TEST_P(KeychainContract, DeletingRemovesTheItemAndAKeyNeverSavedIsNoFailure) {
  ASSERT_TRUE(save(kUrl, "sk-gone").has_value());
  const auto deleted = remove(kUrl);
  ASSERT_TRUE(deleted.has_value()) << deleted.error().message();
  EXPECT_EQ(read(kUrl), (xstd::Result<std::optional<Credentials>>(std::nullopt)));
  expect_items(kUrl, 0);

  // The item is gone by now, so this success comes from forgive_missing turning the platform's
  // not-found failure into one.
  const auto again = remove(kUrl);
  EXPECT_TRUE(again.has_value()) << again.error().message();
  const auto never = remove("https://never.example.com");
  EXPECT_TRUE(never.has_value()) << never.error().message();
}

TEST_P(KeychainContract, ThePlatformReportsDeletingNothingAsNotFound) {
  // Calls the platform directly, past forgive_missing, to pin the failure that delete_ relies on
  // recognising.
  const auto deleted = await(f.update([](zuda::App& app) { return app.delete_credentials("https://nothing#here"); }));
  ASSERT_FALSE(deleted.has_value());
  EXPECT_EQ(deleted.error().message(), zuda::platform::kCredentialsNotFound);
}

// Takes the vector by value so the tasks live in the coroutine across its suspensions. Results
// come back reversed: the first belongs to the last task.
zuda::future::Future<std::vector<xstd::Result<void>>> last_first(
    std::vector<zuda::future::Task<xstd::Result<void>>> tasks) {
  std::vector<xstd::Result<void>> done;
  for (auto task = tasks.rbegin(); task != tasks.rend(); ++task) done.push_back(co_await std::move(*task));
  co_return done;
}

// Saves and deletes issued back to back, without awaiting, act in the order
// they were made; the tasks are awaited last first to show that awaiting
// orders nothing.
TEST_P(KeychainContract, CallsTakeEffectInTheOrderTheyAreMade) {
  struct Step {
    std::optional<std::string_view> save;  // none: delete
  };
  const struct {
    std::string_view name;
    std::vector<Step> steps;
    std::optional<std::string_view> reads;
  } cases[] = {
      {"save, save", {{"sk-a"}, {"sk-b"}}, "sk-b"},
      {"save, save, delete", {{"sk-a"}, {"sk-b"}, {std::nullopt}}, std::nullopt},
      {"save, delete, save", {{"sk-a"}, {std::nullopt}, {"sk-b"}}, "sk-b"},
  };
  for (const auto& c : cases) {
    std::vector<zuda::future::Task<xstd::Result<void>>> tasks;
    // Every step and the read start within one update, with nothing awaited between them, so the
    // read has to see all the steps before it.
    auto read = f.update([&](zuda::App& app) {
      for (const Step& step : c.steps) {
        const Keychain& keychain = app.global<Keychain>();
        if (step.save) {
          tasks.push_back(
              keychain.create_or_update(app, xstd::SharedString(kUrl), "Bearer", xstd::SharedString(*step.save)));
        } else {
          tasks.push_back(keychain.delete_(app, xstd::SharedString(kUrl)));
        }
      }
      return app.global<Keychain>().read(app, xstd::SharedString(kUrl));
    });
    const auto expected = c.reads ? stored("Bearer", *c.reads) : xstd::Result<std::optional<Credentials>>();
    EXPECT_EQ(await(std::move(read)), expected) << c.name;
    for (const auto& done : f.wait(last_first(std::move(tasks)))) {
      EXPECT_TRUE(done.has_value()) << c.name << ": " << done.error().message();
    }
    // Empties the key for the next case. After "save, save, delete" there is nothing left to
    // remove, which still counts as success.
    ASSERT_TRUE(remove(kUrl).has_value());
  }
}

TEST_P(KeychainContract, NoLogLineOfARoundTripCarriesTheKey) {
  xlog::testing::LogCapture capture;
  ASSERT_TRUE(save(kUrl, "sk-LOGGED-NOWHERE").has_value());
  // A second save, so that replacing a key is covered as well as creating one.
  ASSERT_TRUE(save(kUrl, "sk-LOGGED-NOWHERE-2").has_value());
  EXPECT_EQ(read(kUrl), stored("Bearer", "sk-LOGGED-NOWHERE-2"));
  ASSERT_TRUE(remove(kUrl).has_value());
  const auto lines = capture.messages();
  // Without this, a capture that caught nothing would let the loop below pass unchecked.
  EXPECT_THAT(lines, Not(::testing::IsEmpty())) << "the round trip logs at trace level";
  for (const auto& line : lines) EXPECT_THAT(line, Not(HasSubstr("LOGGED-NOWHERE")));
}

// The generator ends each test's name with its backend, as in "/InMemory"; the names must be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Backends, KeychainContract, ::testing::Values(Backend::InMemory, Backend::SecretService),
                         [](const auto& info) { return std::string(backend_name(info.param)); });

}  // namespace
}  // namespace xkeychain::tests
