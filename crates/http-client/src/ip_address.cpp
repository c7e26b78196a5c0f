/*
 * Holds IPv4 and IPv6 addresses in one 16-byte array plus a family tag, and sorts them into
 * address ranges. The range checks first go through as_v4, so an IPv4 address written in
 * IPv6-mapped form is judged by the IPv4 rules. IPv6 rules apply only when that conversion gives
 * nothing.
 */
#include "http_client/ip_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <string>

#include <fmt/core.h>

namespace http_client {

namespace {

constexpr std::array<std::uint8_t, 12> kMappedPrefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

}  // namespace

IpAddress IpAddress::v4(std::array<std::uint8_t, 4> bytes) {
  std::array<std::uint8_t, 16> all{};
  std::ranges::copy(bytes, all.begin());
  return IpAddress(Family::V4, all);
}

IpAddress IpAddress::v6(std::array<std::uint8_t, 16> bytes) { return IpAddress(Family::V6, bytes); }

std::optional<IpAddress> IpAddress::parse(std::string_view text) {
  // inet_pton needs a terminating NUL, which a string_view does not promise.
  const std::string terminated(text);
  std::array<std::uint8_t, 16> bytes{};
  if (::inet_pton(AF_INET, terminated.c_str(), bytes.data()) == 1) return IpAddress(Family::V4, bytes);
  if (::inet_pton(AF_INET6, terminated.c_str(), bytes.data()) == 1) return IpAddress(Family::V6, bytes);
  return std::nullopt;
}

std::span<const std::uint8_t> IpAddress::bytes() const {
  // An IPv4 address occupies the first 4 bytes; the other 12 are padding and stay out of the span.
  return std::span(bytes_).first(family_ == Family::V4 ? 4 : 16);
}

std::string IpAddress::text() const {
  char text[INET6_ADDRSTRLEN] = {};
  ::inet_ntop(family_ == Family::V4 ? AF_INET : AF_INET6, bytes_.data(), text, sizeof text);
  return text;
}

std::optional<IpAddress> IpAddress::as_v4() const {
  if (family_ == Family::V4) return *this;
  if (!std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), bytes_.begin())) return std::nullopt;
  return v4({bytes_[12], bytes_[13], bytes_[14], bytes_[15]});
}

bool IpAddress::is_loopback() const {
  if (const auto four = as_v4()) return four->bytes_[0] == 127;
  return *this == v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
}

bool IpAddress::is_private() const {
  const auto four = as_v4();
  if (!four) return false;
  const auto& b = four->bytes_;
  // The mask keeps the high four bits, so 172.16 to 172.31 match: 20 & 0xf0 is 16, while 32 & 0xf0
  // is 32.
  return b[0] == 10 || (b[0] == 172 && (b[1] & 0xf0) == 16) || (b[0] == 192 && b[1] == 168);
}

bool IpAddress::is_link_local() const {
  if (const auto four = as_v4()) return four->bytes_[0] == 169 && four->bytes_[1] == 254;
  // Only the top two bits of the second byte count, so fe80 to febf match.
  return bytes_[0] == 0xfe && (bytes_[1] & 0xc0) == 0x80;
}

bool IpAddress::is_unique_local() const { return !as_v4() && (bytes_[0] & 0xfe) == 0xfc; }

bool IpAddress::is_multicast() const {
  if (const auto four = as_v4()) return (four->bytes_[0] & 0xf0) == 224;
  return bytes_[0] == 0xff;
}

bool IpAddress::is_unspecified() const {
  if (const auto four = as_v4()) return four->bytes_[0] == 0;
  return *this == v6({});
}

std::string SocketAddress::text() const {
  // Brackets keep the port apart from the colons of the address, as in [::1]:80.
  if (ip.family() == IpAddress::Family::V6) return fmt::format("[{}]:{}", ip.text(), port);
  return fmt::format("{}:{}", ip.text(), port);
}

}  // namespace http_client
