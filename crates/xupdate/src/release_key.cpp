/*
 * Reads an Ed25519 public key from PEM and checks signatures with it. from_pem parses the text
 * once and keeps only the 32 raw bytes; verifies builds an OpenSSL key from them on each call, so
 * no OpenSSL object outlives a call. built_in_release_key feeds the text compiled into the program
 * through the same path.
 */
#include "xupdate/release_key.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <array>
#include <memory>
#include <string>

namespace xupdate {
namespace {

// The PEM text of LOMIRA_RELEASE_PUBLIC_KEY, empty when the build names none.
constexpr std::string_view kBuiltInKey =
#include "built_in_release_key.inc"
    ;

// The freeing function is a template argument, so the deleter has no state of its own.
template <auto Free>
struct Freer {
  template <typename T>
  void operator()(T* pointer) const {
    Free(pointer);
  }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY_free>>;

// Takes the oldest entry of this thread's OpenSSL queue and drops the rest, which would otherwise
// turn up in the message of a later, unrelated failure.
std::string openssl_error() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown error";
  std::array<char, 256> text{};
  ERR_error_string_n(code, text.data(), text.size());
  return text.data();
}

}  // namespace

xstd::Result<ReleaseKey> ReleaseKey::from_pem(std::string_view pem) {
  // The BIO reads the caller's bytes in place, so `pem` has to stay alive as long as it does.
  const std::unique_ptr<BIO, Freer<BIO_free>> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return xstd::fail("reading the release key: {}", openssl_error());
  const Key key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
  if (!key) return xstd::fail("reading the release key: {}", openssl_error());
  if (EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) return xstd::fail("the release key is no Ed25519 key");
  std::array<unsigned char, 32> raw{};
  // Goes in as the room in `raw` and comes back as the length written.
  std::size_t size = raw.size();
  if (EVP_PKEY_get_raw_public_key(key.get(), raw.data(), &size) != 1 || size != raw.size()) {
    return xstd::fail("reading the release key: {}", openssl_error());
  }
  return ReleaseKey(raw);
}

// A wrong length, a failed OpenSSL set-up and a signature that does not match all give false; the
// caller cannot tell them apart.
bool ReleaseKey::verifies(std::span<const unsigned char> message, std::span<const unsigned char> signature) const {
  if (signature.size() != kSignatureSize) return false;
  const Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw_.data(), raw_.size()));
  const std::unique_ptr<EVP_MD_CTX, Freer<EVP_MD_CTX_free>> context(EVP_MD_CTX_new());
  // Ed25519 signs the message itself: no digest is named here.
  const bool verified = key && context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
                        EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(),
                                         message.size()) == 1;
  ERR_clear_error();
  return verified;
}

xstd::Result<ReleaseKey> built_in_release_key() {
  if (kBuiltInKey.empty()) return xstd::fail(std::string(kNoReleaseKey));
  return ReleaseKey::from_pem(kBuiltInKey);
}

}  // namespace xupdate
