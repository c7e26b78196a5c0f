// The test platform's credential store: in memory, or the backend it was given.

#include "zuda/testing/test_platform.h"

#include <utility>

namespace zuda::testing {

// A given backend takes over completely and the in-memory map stays untouched. Without one, a
// second write for the same URL replaces both the username and the password.
future::Task<xstd::Result<void>> TestPlatform::write_credentials(std::string url, std::string username,
                                                                 std::vector<std::uint8_t> password) {
  if (credential_backend_) {
    return credential_backend_->write_credentials(std::move(url), std::move(username), std::move(password));
  }
  credentials_.insert_or_assign(std::move(url), platform::Credentials{std::move(username), std::move(password)});
  return future::Task<xstd::Result<void>>::ready(xstd::Result<void>{});
}

// An unknown URL is a successful read with an empty optional, not an error. A found entry is
// copied, so the stored one stays as it was.
future::Task<xstd::Result<std::optional<platform::Credentials>>> TestPlatform::read_credentials(std::string url) {
  if (credential_backend_) return credential_backend_->read_credentials(std::move(url));
  std::optional<platform::Credentials> found;
  if (const auto it = credentials_.find(url); it != credentials_.end()) found = it->second;
  return future::Task<xstd::Result<std::optional<platform::Credentials>>>::ready(std::move(found));
}

// Stricter than reading: deleting a URL with no entry gives a not-found error, so deleting the
// same entry twice fails the second time.
future::Task<xstd::Result<void>> TestPlatform::delete_credentials(std::string url) {
  if (credential_backend_) return credential_backend_->delete_credentials(std::move(url));
  xstd::Result<void> deleted;
  if (credentials_.erase(url) == 0) deleted = std::unexpected(platform::credentials_not_found());
  return future::Task<xstd::Result<void>>::ready(std::move(deleted));
}

}  // namespace zuda::testing
