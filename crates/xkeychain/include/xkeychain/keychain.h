#pragma once

// The credential store of provider API keys. Keys never go to a file: each is
// one item of the system's credential store, reached through the App's
// credential operations (zuda/platform/credentials.h), under the item key
//
//   <url> "#" <prefix>          e.g. "https://api.example.com/v1#lomira-ai-chat"
//
// with the user name the caller gives ("Bearer" for API keys). The store
// keeps no cache: every read asks the system.
//
// The application installs one Keychain as a global at start-up (init) and
// callers reach it through that global, on the main thread:
//
//   auto saved = cx.global<xkeychain::Keychain>().create_or_update(cx, url, "Bearer", key);
//
// Each operation starts its platform call before it returns, so calls take
// effect in the order they are made, however their tasks are awaited.

#include <optional>
#include <string>
#include <string_view>

#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/future/task.h"
#include "zuda/platform/credentials.h"

namespace xkeychain {

using Credentials = zuda::platform::Credentials;

class KeychainLike {
 public:
  virtual ~KeychainLike() = default;

  // Stores (username, password's bytes) for `url`, replacing what it held.
  virtual zuda::future::Task<xstd::Result<void>> create_or_update(zuda::App& cx, xstd::SharedString url,
                                                                  std::string username,
                                                                  xstd::SharedString password) const = 0;
  // What `url` holds; none when it holds nothing. A keyring that stays locked
  // fails with zuda::platform::credentials_locked() (is_credentials_locked):
  // the key may be there, so callers tell the user the keyring is locked,
  // not that no key was saved.
  virtual zuda::future::Task<xstd::Result<std::optional<Credentials>>> read(zuda::App& cx,
                                                                            xstd::SharedString url) const = 0;
  // Removes what `url` holds; nothing to remove is no failure.
  virtual zuda::future::Task<xstd::Result<void>> delete_(zuda::App& cx, xstd::SharedString url) const = 0;
};

class Keychain final : public KeychainLike {
 public:
  static constexpr std::string_view type_name = "xkeychain::Keychain";

  explicit Keychain(std::string_view prefix) : prefix_(prefix) {}

  // `url`, "#", then the prefix.
  std::string item_key(std::string_view url) const;

  zuda::future::Task<xstd::Result<void>> create_or_update(zuda::App& cx, xstd::SharedString url,
                                                          std::string username,
                                                          xstd::SharedString password) const override;
  zuda::future::Task<xstd::Result<std::optional<Credentials>>> read(zuda::App& cx,
                                                                    xstd::SharedString url) const override;
  zuda::future::Task<xstd::Result<void>> delete_(zuda::App& cx, xstd::SharedString url) const override;

 private:
  std::string prefix_;
};

// Installs the Keychain global with `prefix`, replacing one installed before.
void init(std::string_view prefix, zuda::App& cx);

}  // namespace xkeychain
