#pragma once

// An application on a real main loop whose platform keeps credentials in
// memory or in the session's Secret Service, with the Keychain installed as
// the application does it. The helpers start an operation on the main thread
// and wait for its task.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "xkeychain/keychain.h"
#include "xruntime/testing/loop_app.h"
#include "xstd/shared_string.h"
#include "zuda_secret/testing/secret_service_session.h"

namespace xkeychain::tests {

// The provider address every test keeps its key under.
inline constexpr std::string_view kUrl = "https://api.example.com/v1";

enum class Backend { InMemory, SecretService };

inline std::string_view backend_name(Backend backend) {
  return backend == Backend::InMemory ? "InMemory" : "SecretService";
}
inline void PrintTo(Backend backend, std::ostream* out) { *out << backend_name(backend); }

class KeychainFixture : public ::testing::Test {
 protected:
  explicit KeychainFixture(Backend backend) {
    if (backend == Backend::SecretService) zuda_secret::testing::use_secret_service(*f.platform);
    f.update([](zuda::App& app) { init("lomira-ai-chat", app); });
  }

  template <typename T>
  T await(zuda::future::Task<T> task) {
    return f.wait(xruntime::testing::await_task(std::move(task)));
  }

  xstd::Result<void> save(std::string_view url, xstd::SharedString key, std::string username = "Bearer") {
    return await(f.update([&](zuda::App& app) {
      return app.global<Keychain>().create_or_update(app, xstd::SharedString(url), std::move(username), key);
    }));
  }
  xstd::Result<std::optional<Credentials>> read(std::string_view url) {
    return await(f.update([&](zuda::App& app) { return app.global<Keychain>().read(app, xstd::SharedString(url)); }));
  }
  xstd::Result<void> remove(std::string_view url) {
    return await(
        f.update([&](zuda::App& app) { return app.global<Keychain>().delete_(app, xstd::SharedString(url)); }));
  }

  // A read that found (username, password).
  static xstd::Result<std::optional<Credentials>> stored(std::string_view username, std::string_view password) {
    return Credentials{std::string(username), std::vector<std::uint8_t>(password.begin(), password.end())};
  }

  xruntime::testing::LoopApp f;
};

}  // namespace xkeychain::tests
