#include "xkeychain/keychain.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/future/future.h"

namespace xkeychain {
namespace {

// The platform reports deleting an item that does not exist as a failure;
// for the store, a key that was never saved is already removed.
zuda::future::Future<xstd::Result<void>> forgive_missing(zuda::future::Task<xstd::Result<void>> deleting) {
  auto deleted = co_await std::move(deleting);
  if (!deleted && zuda::platform::is_credentials_not_found(deleted.error())) co_return xstd::Result<void>{};
  co_return deleted;
}

}  // namespace

std::string Keychain::item_key(std::string_view url) const {
  std::string key;
  key.reserve(url.size() + 1 + prefix_.size());
  key.append(url).append("#").append(prefix_);
  return key;
}

zuda::future::Task<xstd::Result<void>> Keychain::create_or_update(zuda::App& cx, xstd::SharedString url,
                                                                  std::string username,
                                                                  xstd::SharedString password) const {
  XLOG_TRACE("create_or_update");
  std::vector<std::uint8_t> bytes(password.view().begin(), password.view().end());
  return cx.write_credentials(item_key(url), std::move(username), std::move(bytes));
}

zuda::future::Task<xstd::Result<std::optional<Credentials>>> Keychain::read(zuda::App& cx,
                                                                            xstd::SharedString url) const {
  XLOG_TRACE("read");
  return cx.read_credentials(item_key(url));
}

zuda::future::Task<xstd::Result<void>> Keychain::delete_(zuda::App& cx, xstd::SharedString url) const {
  XLOG_TRACE("delete");
  // Started here, not in the coroutine, so it keeps its place among the calls.
  auto deleting = cx.delete_credentials(item_key(url));
  return cx.background_executor().spawn(forgive_missing(std::move(deleting)));
}

void init(std::string_view prefix, zuda::App& cx) { cx.set_global(Keychain(prefix)); }

}  // namespace xkeychain
