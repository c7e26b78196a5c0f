/*
 * Stores, deletes and reads a provider's API key in the system keychain, under the provider's URL.
 * Reading runs as a spawned task that holds the app weakly: it asks the keychain, waits, and then
 * sets the key on the provider entity.
 */
#include "lomira_ui/xkeychain/api_key.h"

#include <optional>
#include <string>
#include <utility>

#include "xkeychain/keychain.h"
#include "xlog/xlog.h"
#include "xstd/co_try.h"
#include "xstd/uri.h"
#include "xstd/utf8.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/weak_app.h"
#include "zuda/entity/context.h"
#include "zuda/future/future.h"

namespace lomira_ui::xkeychain {
namespace {

using zuda::future::Future;
using zuda::future::Task;

constexpr std::string_view kReadTarget = "lomira_ui::xkeychain::read_api_key";

// An address as the log may show it: a URL's password never is.
std::string loggable(std::string_view url) {
  auto uri = xstd::Uri::parse(url);
  return uri ? uri->loggable() : std::string("(not a URL)");
}

Future<xstd::Result<void>> load_api_key(ai::provider::ProviderEntity provider, zuda::WeakApp weak) {
  // The app is borrowed only to start the read; the wait happens outside this closure.
  auto reading = weak.update([&](zuda::AppManager& manager) {
    zuda::App& app = manager.app();
    const xstd::SharedString url = provider.read(app).api_base();
    XLOG_DEBUG_T(kReadTarget, "set_api_key, api_url={}", loggable(url));
    return app.global<::xkeychain::Keychain>().read(app, url);
  });
  XCO_TRY(reading);
  auto read = co_await std::move(*reading);
  XCO_TRY(read);
  // No entry counts as success and leaves the provider's present key alone.
  if (!*read) co_return xstd::Result<void>();

  const std::string secret((*read)->password.begin(), (*read)->password.end());
  std::optional<xstd::SharedString> api_key;
  // A password that is not valid UTF-8 leaves api_key empty, and that empty value is still set on
  // the provider, replacing any earlier key.
  if (xstd::utf8::is_valid(secret)) api_key = xstd::SharedString(secret);
  XLOG_DEBUG_T(kReadTarget, "api_key is_some={}", api_key.has_value());
  // The app is reached through the weak handle again, as it may have gone during the wait.
  auto updated = weak.update_entity(provider, [&](ai::provider::Provider& state, zuda::Context<ai::provider::Provider>& cx) {
    state.set_api_key_(std::move(api_key));
    cx.notify();
  });
  XCO_TRY(updated);
  co_return xstd::Result<void>();
}

}  // namespace

Task<xstd::Result<void>> create_api_key(xstd::SharedString url, xstd::SharedString api_key, zuda::App& app) {
  return app.global<::xkeychain::Keychain>().create_or_update(app, std::move(url), std::string(kApiKeyUsername),
                                                              std::move(api_key));
}

Task<xstd::Result<void>> delete_api_key(xstd::SharedString url, zuda::App& app) {
  return app.global<::xkeychain::Keychain>().delete_(app, std::move(url));
}

Task<xstd::Result<void>> read_api_key(ai::provider::ProviderEntity provider, zuda::App& app) {
  // The lambda is no coroutine itself: it moves provider into load_api_key, whose by-value
  // parameters live in the coroutine's frame across the wait.
  return app.spawn([provider = std::move(provider)](zuda::WeakApp weak) mutable {
    return load_api_key(std::move(provider), std::move(weak));
  });
}

}  // namespace lomira_ui::xkeychain
