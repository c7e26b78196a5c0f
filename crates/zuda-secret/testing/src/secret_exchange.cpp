/*
 * Builds the text that hands the keyring daemon a secret. The first answer reads the daemon's
 * public value from its request, agrees on an AES key and keeps the key and our public value in
 * keys_. Later answers leave the request unread and reuse both, so one object belongs to one
 * exchange with one daemon. Each answer is a small key file with base64 values. A step that fails
 * stops the program through need().
 */
#include "secret_exchange.h"

#include <glib.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <vector>

#include "xlog/fatal.h"
#include "zuda_secret/glib_ptr.h"

namespace zuda_secret::testing {
namespace {

constexpr const char* kProtocol = "sx-aes-1";

struct BnFree {
  void operator()(BIGNUM* number) const { BN_clear_free(number); }
};
struct BnCtxFree {
  void operator()(BN_CTX* context) const { BN_CTX_free(context); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using Bytes = std::vector<unsigned char>;

void need(bool done, std::string_view doing) {
  if (!done) xlog::fatal("secret exchange: " + std::string(doing));
}

// Big-endian, with zeros in front up to `width`: 258 at width 4 gives 0, 0, 1, 2. A number too
// large for `width` makes the call return -1, which stops the program.
Bytes bytes_of(const BIGNUM* number, int width) {
  Bytes bytes(static_cast<std::size_t>(width));
  need(BN_bn2binpad(number, bytes.data(), width) == width, "writing a number");
  return bytes;
}

std::string base64(const Bytes& bytes) {
  const GCharPtr text(g_base64_encode(bytes.data(), bytes.size()));
  return text.get();
}

Bytes hkdf_sha256(const Bytes& input, std::size_t length) {
  const std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> context(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr));
  Bytes key(length);
  // Goes in as the room in `key` and comes out as the bytes derived; the two must agree.
  std::size_t written = length;
  need(context && EVP_PKEY_derive_init(context.get()) > 0 &&
           EVP_PKEY_CTX_set_hkdf_md(context.get(), EVP_sha256()) > 0 &&
           EVP_PKEY_CTX_set1_hkdf_key(context.get(), input.data(), static_cast<int>(input.size())) > 0 &&
           EVP_PKEY_derive(context.get(), key.data(), &written) > 0 && written == length,
       "deriving the key");
  return key;
}

Bytes aes_128_cbc(const Bytes& key, const Bytes& iv, std::string_view plain) {
  const std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> context(EVP_CIPHER_CTX_new());
  // Padding adds 1 to 16 bytes, so 16 spare ones are enough. A 17-byte secret gets a 33-byte
  // buffer: the update writes 16 bytes, the final step 16 more, and the resize below leaves 32.
  Bytes sealed(plain.size() + 16);
  int written = 0;
  int last = 0;
  need(context && EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data()) > 0 &&
           EVP_EncryptUpdate(context.get(), sealed.data(), &written,
                             reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) > 0 &&
           EVP_EncryptFinal_ex(context.get(), sealed.data() + written, &last) > 0,
       "encrypting the secret");
  sealed.resize(static_cast<std::size_t>(written + last));
  return sealed;
}

}  // namespace

struct SecretExchange::Keys {
  Bytes ours;  // our public value
  Bytes key;   // the AES key agreed
};

// Defined here, where Keys is complete, as unique_ptr needs it to delete one.
SecretExchange::SecretExchange() = default;
SecretExchange::~SecretExchange() = default;

std::string SecretExchange::answer(std::string_view request, std::string_view secret) {
  if (!keys_) {
    const std::unique_ptr<GKeyFile, decltype(&g_key_file_free)> parsed(g_key_file_new(), &g_key_file_free);
    const std::string text(request);
    need(g_key_file_load_from_data(parsed.get(), text.c_str(), text.size(), G_KEY_FILE_NONE, nullptr),
         "reading the daemon's request");
    const GCharPtr theirs_text(g_key_file_get_value(parsed.get(), kProtocol, "public", nullptr));
    need(theirs_text != nullptr, "the daemon's request has no public value");
    gsize length = 0;
    // The decoded bytes can hold zeros, so `length` and not a terminator tells where they end.
    const GCharPtr theirs_bytes(reinterpret_cast<gchar*>(g_base64_decode(theirs_text.get(), &length)));

    const std::unique_ptr<BN_CTX, BnCtxFree> context(BN_CTX_new());
    const Bn prime(BN_get_rfc3526_prime_1536(nullptr));
    const Bn generator(BN_new());
    const Bn theirs(BN_bin2bn(reinterpret_cast<const unsigned char*>(theirs_bytes.get()), static_cast<int>(length),
                              nullptr));
    need(context && prime && generator && theirs && BN_set_word(generator.get(), 2), "setting the group up");
    // 192 bytes for the 1536-bit prime; a shared value of 191 bytes sends the loop below round
    // again.
    const int width = BN_num_bytes(prime.get());
    const Bn exponent(BN_new());
    const Bn ours(BN_new());
    const Bn shared(BN_new());
    need(exponent && ours && shared, "making numbers");
    // A shared value with a leading zero byte would be hashed with or without
    // it depending on the daemon's version; a new exponent avoids asking.
    do {
      need(BN_rand(exponent.get(), 256, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY) &&
               BN_mod_exp(ours.get(), generator.get(), exponent.get(), prime.get(), context.get()) &&
               BN_mod_exp(shared.get(), theirs.get(), exponent.get(), prime.get(), context.get()),
           "agreeing on a key");
    } while (BN_num_bytes(shared.get()) != width);
    // The shared value is hashed as bytes, so it is written at the full width; 16 is the length of
    // an AES-128 key.
    keys_ = std::make_unique<Keys>(Keys{bytes_of(ours.get(), BN_num_bytes(ours.get())),
                                        hkdf_sha256(bytes_of(shared.get(), width), 16)});
  }
  // The key stays the same between answers, so a new IV is what makes the same secret encrypt
  // differently each time.
  Bytes iv(16);
  need(RAND_bytes(iv.data(), static_cast<int>(iv.size())) == 1, "making an IV");
  return "[" + std::string(kProtocol) + "]\npublic=" + base64(keys_->ours) +
         "\nsecret=" + base64(aes_128_cbc(keys_->key, iv, secret)) + "\niv=" + base64(iv) + "\n";
}

}  // namespace zuda_secret::testing
