#pragma once

// Helpers for tests that run against a real Secret Service: a private D-Bus
// session with an unlocked default collection and no prompter, such as the
// one crates/xkeychain/testing/secret-service-session starts for each test.
// The looks and changes below talk to the service directly, blocking the
// calling thread; each stops the program when the service cannot be reached.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "zuda/testing/test_platform.h"

namespace zuda_secret::testing {

// Serves `platform`'s credential operations from a SecretService.
void use_secret_service(zuda::testing::TestPlatform& platform);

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

// Starts the keyring daemon again the way a login without the keyring's
// password does: the default collection is loaded from disk, locked, its
// items showing only hashed attributes. Unlocking it prompts, as above.
void restart_keyring_locked();

}  // namespace zuda_secret::testing
