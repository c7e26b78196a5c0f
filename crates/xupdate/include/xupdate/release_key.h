#pragma once

// The public half of the project's release key. An update is installed only
// when its archive carries this key's signature: Ed25519 over the archive's
// SHA-256 digest (the 32 bytes, not their hex text). The key is built into
// the program from the file the CMake option LOMIRA_RELEASE_PUBLIC_KEY names;
// a build without one checks for updates but installs none.
//
// Releases are signed with scripts/sign-release, which reads the private
// half from a file outside the checkout.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "xstd/error.h"

namespace xupdate {

// Why a build without a key installs nothing.
inline constexpr std::string_view kNoReleaseKey = "this build has no release key, so it installs no updates";

class ReleaseKey {
 public:
  static constexpr std::size_t kSignatureSize = 64;

  // From a PEM "PUBLIC KEY" text (what `openssl pkey -pubout` writes); fails
  // for anything but an Ed25519 key.
  static xstd::Result<ReleaseKey> from_pem(std::string_view pem);

  // Whether `signature` is this key's signature of `message`.
  bool verifies(std::span<const unsigned char> message, std::span<const unsigned char> signature) const;

  friend bool operator==(const ReleaseKey&, const ReleaseKey&) = default;

 private:
  explicit ReleaseKey(const std::array<unsigned char, 32>& raw) : raw_(raw) {}
  std::array<unsigned char, 32> raw_;
};

// The key this program was built with; kNoReleaseKey when it has none.
xstd::Result<ReleaseKey> built_in_release_key();

}  // namespace xupdate
