#pragma once

// SecretService: the credential backend over the desktop's Secret Service
// (D-Bus, through libsecret). It keeps the contract of
// zuda/platform/credentials.h with one item per URL in the default
// collection: schema kSchemaName, attributes "server" (the URL) and
// "account" (the user name), the URL as its label, and the password's bytes
// as they are as its secret. Items are found by their server alone, not by
// their schema, which a keyring loaded locked does not show.
//
//   write  - finds the server's items (unlocking them, which may prompt) and
//            replaces their account and secret; with none, stores one in the
//            default collection, unlocking it first or, where there is none,
//            creating it (the service prompts for its password). An account
//            change never adds a second item.
//   read   - finds one item of the server and unlocks it; none when there is
//            none or the user declined to unlock it.
//   delete - deletes every item of the server; credentials_not_found() when
//            there is none.
//
// Threads: libsecret blocks its caller, so every call runs on one thread of
// the service's own, in the order the calls were made, and the task the
// caller awaits is woken when its call ends: neither the main thread nor a
// runtime worker ever waits on D-Bus. Destroying the service finishes the
// calls already made, then stops its thread.
//
// Waits are bounded (SecretServiceBounds): the service must answer each
// D-Bus call within `reply`, and the user a prompt (unlocking a keyring or
// creating the default collection) within `prompt`. Those prompts are shown
// by our own calls, never by libsecret's, whose prompts cannot be given up.
// Past its bound a call fails naming what did not come ("reading password
// failed: the keyring is locked and its unlock prompt was not answered within
// 1 minute"), and so do the calls made before it failed, as for a service that
// cannot be reached below: one prompt nobody answers is waited for once, not
// once per call. Once the service is being destroyed a prompt being shown is
// dismissed and none is shown any more, so closing the program never waits
// on the user.
//
// Failures carry the step and the Secret Service's own text ("reading
// password failed: …"). Without a session bus, a service or an unlocked
// collection every call fails; nothing ever falls back to a file.
//
// Reaching the service is tried once for the calls waiting together: when it
// fails, the calls already made when it failed fail with the same reason
// instead of trying again each (without a session bus GLib tries to launch
// one from a fork of this whole process, per attempt). A call made after the
// failure tries again.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xstd/error.h"
#include "zuda/future/task.h"
#include "zuda/platform/credentials.h"

namespace zuda_secret {

namespace detail {
class CallThread;
class Reach;
}

// How long a call waits; the defaults are for people, tests set them small.
struct SecretServiceBounds {
  // For the service's reply to one D-Bus call, its start included (D-Bus
  // activation of the keyring daemon).
  std::chrono::milliseconds reply = std::chrono::seconds(10);
  // For the user to answer a prompt: time to read it and type a password.
  std::chrono::milliseconds prompt = std::chrono::minutes(1);
};

class SecretService final : public zuda::platform::CredentialBackend {
 public:
  // The schema our items name (xdg:schema).
  static constexpr std::string_view kSchemaName = "zuda.Credential";

  // Starts the thread; the service itself is reached at the first call.
  SecretService() : SecretService(SecretServiceBounds{}) {}
  explicit SecretService(SecretServiceBounds bounds);
  ~SecretService() override;
  SecretService(const SecretService&) = delete;
  SecretService& operator=(const SecretService&) = delete;

  zuda::future::Task<xstd::Result<void>> write_credentials(std::string url, std::string username,
                                                           std::vector<std::uint8_t> password) override;
  zuda::future::Task<xstd::Result<std::optional<zuda::platform::Credentials>>> read_credentials(
      std::string url) override;
  zuda::future::Task<xstd::Result<void>> delete_credentials(std::string url) override;

 private:
  // Shared with the calls, each of which holds it while it runs.
  std::shared_ptr<detail::Reach> reach_;
  std::unique_ptr<detail::CallThread> calls_;
};

}  // namespace zuda_secret
