#pragma once

// IpAddress: an IPv4 or IPv6 address as a value, with the questions a
// connection check asks of it (is it this machine, a private network, a
// link-local address?). SocketAddress adds the port.
//
// An IPv6 address that carries an IPv4 address in the mapped form
// ("::ffff:127.0.0.1") reaches that IPv4 host, so the questions answer for
// the IPv4 address it carries.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace http_client {

class IpAddress {
 public:
  enum class Family { V4, V6 };

  // From the address's bytes in network order.
  static IpAddress v4(std::array<std::uint8_t, 4> bytes);
  static IpAddress v6(std::array<std::uint8_t, 16> bytes);
  // "192.0.2.1", "2001:db8::1" (without brackets); none for anything else.
  static std::optional<IpAddress> parse(std::string_view text);

  Family family() const { return family_; }
  // 4 bytes for V4, 16 for V6, in network order.
  std::span<const std::uint8_t> bytes() const;

  // The usual text form: "127.0.0.1", "::1" (no brackets).
  std::string text() const;

  // The IPv4 address this one reaches: itself, or the one an IPv4-mapped
  // IPv6 address carries.
  std::optional<IpAddress> as_v4() const;

  // 127.0.0.0/8, ::1.
  bool is_loopback() const;
  // 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16.
  bool is_private() const;
  // 169.254.0.0/16 (where cloud machines find their metadata), fe80::/10.
  bool is_link_local() const;
  // fc00::/7.
  bool is_unique_local() const;
  // 224.0.0.0/4, ff00::/8.
  bool is_multicast() const;
  // 0.0.0.0/8, ::.
  bool is_unspecified() const;

  friend bool operator==(const IpAddress&, const IpAddress&) = default;

 private:
  IpAddress(Family family, std::array<std::uint8_t, 16> bytes) : family_(family), bytes_(bytes) {}

  Family family_;
  std::array<std::uint8_t, 16> bytes_;  // V4 uses the first 4
};

// Where a connection goes: an address and a port.
struct SocketAddress {
  IpAddress ip;
  std::uint16_t port = 0;

  // "127.0.0.1:8080", "[::1]:8080".
  std::string text() const;

  friend bool operator==(const SocketAddress&, const SocketAddress&) = default;
};

}  // namespace http_client
