#pragma once

// Stored credentials: one secret per URL, kept by the system's credential
// store. The Platform offers the three operations below; a platform serves
// them from a CredentialBackend (the Secret Service on Linux, memory in
// tests).
//
// The contract every backend keeps:
// - write stores (user name, password) under the URL, replacing what the URL
//   held, so a URL never holds more than one item;
// - read yields what the URL holds, or none when it holds nothing; a store
//   that stays locked (the user declined to unlock it, or nothing could ask
//   them) fails with exactly credentials_locked(), so a locked keyring never
//   reads as a key that was never saved;
// - delete removes the URL's item; a URL that holds nothing fails with
//   exactly credentials_not_found();
// - calls take effect in the order they are made, whatever order their tasks
//   are awaited in (a task dropped before its call ran may cancel the call,
//   as dropping any task does);
// - the password never reaches a log line or an error message, and a failure
//   never falls back to another store.
// Errors name the step that failed: "updating password failed: …",
// "creating password failed: …", "reading password failed: …",
// "delete password failed: …".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xstd/error.h"
#include "zuda/future/task.h"

namespace zuda::platform {

// A stored secret with the user name it was stored under.
struct Credentials {
  std::string username;
  std::vector<std::uint8_t> password;

  friend bool operator==(const Credentials&, const Credentials&) = default;
};

// The failure of deleting a URL that holds nothing.
inline constexpr std::string_view kCredentialsNotFound = "delete password failed: item not found";

inline xstd::Error credentials_not_found() { return xstd::Error(std::string(kCredentialsNotFound)); }
inline bool is_credentials_not_found(const xstd::Error& error) { return error.message() == kCredentialsNotFound; }

// The failure of reading from a store that stays locked.
inline constexpr std::string_view kCredentialsLocked = "reading password failed: the keyring is locked";

inline xstd::Error credentials_locked() { return xstd::Error(std::string(kCredentialsLocked)); }
inline bool is_credentials_locked(const xstd::Error& error) { return error.message() == kCredentialsLocked; }

class CredentialBackend {
 public:
  virtual ~CredentialBackend() = default;

  virtual future::Task<xstd::Result<void>> write_credentials(std::string url, std::string username,
                                                             std::vector<std::uint8_t> password) = 0;
  virtual future::Task<xstd::Result<std::optional<Credentials>>> read_credentials(std::string url) = 0;
  virtual future::Task<xstd::Result<void>> delete_credentials(std::string url) = 0;
};

}  // namespace zuda::platform
