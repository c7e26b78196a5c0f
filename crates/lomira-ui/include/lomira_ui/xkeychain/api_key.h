#pragma once

// The providers' API keys in the system's credential store, through the
// application's Keychain global (xkeychain/keychain.h): one item per
// provider, addressed by the provider's API base, user name "Bearer", the
// key's UTF-8 bytes as its secret. A key never goes to the log: the lines
// here name the address and whether a key was found.
//
// Each call starts its store operation before it returns, so operations
// take effect in the order they are made. Main thread only; a missing
// Keychain global stops the program.

#include <string_view>

#include "ai/provider/provider_entity.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/future/task.h"

namespace lomira_ui::xkeychain {

inline constexpr std::string_view kApiKeyUsername = "Bearer";

// Stores `api_key` under `url`, replacing what the item held.
zuda::future::Task<xstd::Result<void>> create_api_key(xstd::SharedString url, xstd::SharedString api_key,
                                                      zuda::App& app);

// Removes what `url` holds; nothing to remove is no failure.
zuda::future::Task<xstd::Result<void>> delete_api_key(xstd::SharedString url, zuda::App& app);

// Loads the key stored under `provider`'s API base into the provider and
// notifies it. No item leaves the provider as it is; a secret that is not
// UTF-8 text clears its key. A failed read (a locked keyring, no service)
// is the task's failure, the provider unchanged: callers log it.
zuda::future::Task<xstd::Result<void>> read_api_key(ai::provider::ProviderEntity provider, zuda::App& app);

}  // namespace lomira_ui::xkeychain
