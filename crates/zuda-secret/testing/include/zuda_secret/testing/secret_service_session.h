#pragma once

// Helpers for tests that run against a real Secret Service: a private D-Bus
// session with an unlocked default collection and no prompter, such as the
// one crates/xkeychain/testing/secret-service-session starts for each test.
// The looks and changes below talk to the service directly, blocking the
// calling thread; each stops the program when the service cannot be reached.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zuda/testing/test_platform.h"
#include "zuda_secret/secret_service.h"

namespace zuda_secret::testing {

// Serves `platform`'s credential operations from a SecretService.
void use_secret_service(zuda::testing::TestPlatform& platform, SecretServiceBounds bounds = {});

// An item as the service holds it, secret aside.
struct StoredItem {
  std::string label;
  std::map<std::string, std::string> attributes;
};

// Every item whose server is `server`, locked or not.
std::vector<StoredItem> items_of(std::string_view server);

// Adds an item of our schema that has a server and a secret but no account,
// as another program could leave one.
void store_without_account(std::string_view server, std::string_view secret);

// Locks the default collection. With no prompter in the session, nothing can
// unlock it again: every prompt ends as if the user declined.
void lock_default_collection();

// Deletes the default collection and its items, leaving the keyring with
// none, as on a desktop where nobody ever stored a password. Storing one then
// creates it again, which prompts for its password.
void delete_default_collection();

// Starts the keyring daemon again the way a login without the keyring's
// password does: the default collection is loaded from disk, locked, its
// items showing only hashed attributes. Unlocking it prompts, as above.
void restart_keyring_locked();

namespace detail {
class Prompter;
}

// While it lives, the keyring daemon's prompts go to a prompter that takes
// them and never shows them: an unlock prompt stays unanswered, as one on a
// desktop whose user is away.
class UnansweredPrompts {
 public:
  UnansweredPrompts();
  ~UnansweredPrompts();
  UnansweredPrompts(const UnansweredPrompts&) = delete;
  UnansweredPrompts& operator=(const UnansweredPrompts&) = delete;

 private:
  std::unique_ptr<detail::Prompter> prompter_;
};

// While it lives, the keyring daemon's prompts go to a prompter that answers
// each at once as a user would: it accepts, typing kPromptPassword wherever a
// password is asked. A collection created meanwhile gets that password, and
// unlocks with it.
class AnsweredPrompts {
 public:
  static constexpr std::string_view kPromptPassword = "typed-by-the-test";

  AnsweredPrompts();
  ~AnsweredPrompts();
  AnsweredPrompts(const AnsweredPrompts&) = delete;
  AnsweredPrompts& operator=(const AnsweredPrompts&) = delete;

 private:
  std::unique_ptr<detail::Prompter> prompter_;
};

// While it lives, the keyring daemon is stopped (SIGSTOP): the service keeps
// its name on the bus and never answers.
class SilentService {
 public:
  SilentService();
  ~SilentService();
  SilentService(const SilentService&) = delete;
  SilentService& operator=(const SilentService&) = delete;

 private:
  int daemon_;
};

}  // namespace zuda_secret::testing
