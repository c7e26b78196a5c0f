#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace zuda_secret::testing {

// The prompter's half of the keyring daemon's secret exchange ("sx-aes-1"),
// through which a prompter hands it what the user typed: a Diffie-Hellman
// agreement in the 1536-bit MODP group (generator 2), the shared value
// through HKDF-SHA256 to an AES-128 key, and the secret AES-CBC encrypted
// (PKCS#7 padding) under a fresh IV. Each side sends its public value with
// every message; the daemon agrees on the key once, from the first it gets.
class SecretExchange {
 public:
  SecretExchange();
  ~SecretExchange();
  SecretExchange(const SecretExchange&) = delete;
  SecretExchange& operator=(const SecretExchange&) = delete;

  // What to answer the daemon's `request` (the exchange text it sent with
  // its prompt) to hand it `secret`.
  std::string answer(std::string_view request, std::string_view secret);

 private:
  struct Keys;
  std::unique_ptr<Keys> keys_;
};

}  // namespace zuda_secret::testing
