/*
 * Checks that IPv4 and IPv6 addresses are parsed, written in one normal form and sorted into the
 * ranges that a connection check asks about. Both tests run tables through IpAddress::parse, and
 * SocketAddress adds the port to the written form.
 */
#include <gtest/gtest.h>

#include "http_client/ip_address.h"

namespace http_client {
namespace {

TEST(IpAddress, ParsesAndWritesBothFamilies) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> written;  // none: not an address
  };
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"::1", "::1"},
      {"2001:DB8:0:0:0:0:0:1", "2001:db8::1"},
      {"::ffff:10.0.0.1", "::ffff:10.0.0.1"},
      {"[::1]", {}},
      {"127.1", {}},
      {"localhost", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const auto address = IpAddress::parse(c.text);
    // Compared before dereferencing, so rejected text never reaches text(). The normal form is
    // lower case with the zero groups shortened, as in 2001:db8::1; brackets and the short form
    // 127.1 are refused.
    ASSERT_EQ(address.has_value(), c.written.has_value()) << c.text;
    if (address) {
      EXPECT_EQ(address->text(), *c.written) << c.text;
    }
  }
  // An IPv6 address is put in brackets here, so that the colon before the port cannot be taken for
  // part of the address.
  EXPECT_EQ((SocketAddress{*IpAddress::parse("::1"), 8080}.text()), "[::1]:8080");
  EXPECT_EQ((SocketAddress{IpAddress::v4({10, 0, 0, 1}), 80}.text()), "10.0.0.1:80");
}

// Each address may match one predicate at most, and "public" rows must match none of the six. The
// rows sit on the edges of the ranges: 172.16 and 172.31 are private while 172.15 and 172.32 are
// not, and febf:: is link-local while fec0:: is not. An IPv4 address written as ::ffff:a.b.c.d is
// judged by the IPv4 address inside it.
TEST(IpAddress, ClassifiesTheRangesAConnectionCheckAsksAbout) {
  struct Case {
    std::string_view text;
    std::string_view kind;  // loopback, private, link-local, unique-local, multicast, unspecified or public
  };
  const Case cases[] = {
      {"127.0.0.1", "loopback"},
      {"127.255.0.9", "loopback"},
      {"::1", "loopback"},
      {"::ffff:127.0.0.1", "loopback"},
      {"10.0.0.1", "private"},
      {"172.16.0.1", "private"},
      {"172.31.255.255", "private"},
      {"192.168.1.1", "private"},
      {"::ffff:192.168.1.1", "private"},
      {"169.254.169.254", "link-local"},
      {"::ffff:169.254.169.254", "link-local"},
      {"fe80::1", "link-local"},
      {"febf::1", "link-local"},
      {"fc00::1", "unique-local"},
      {"fd12:3456::1", "unique-local"},
      {"224.0.0.1", "multicast"},
      {"239.255.255.250", "multicast"},
      {"ff02::1", "multicast"},
      {"0.0.0.0", "unspecified"},
      {"::", "unspecified"},
      {"172.15.0.1", "public"},
      {"172.32.0.1", "public"},
      {"169.253.0.1", "public"},
      {"8.8.8.8", "public"},
      {"2001:db8::1", "public"},
      {"fec0::1", "public"},
  };
  for (const auto& c : cases) {
    const auto address = IpAddress::parse(c.text);
    ASSERT_TRUE(address.has_value()) << c.text;
    EXPECT_EQ(address->is_loopback(), c.kind == "loopback") << c.text;
    EXPECT_EQ(address->is_private(), c.kind == "private") << c.text;
    EXPECT_EQ(address->is_link_local(), c.kind == "link-local") << c.text;
    EXPECT_EQ(address->is_unique_local(), c.kind == "unique-local") << c.text;
    EXPECT_EQ(address->is_multicast(), c.kind == "multicast") << c.text;
    EXPECT_EQ(address->is_unspecified(), c.kind == "unspecified") << c.text;
  }
}

}  // namespace
}  // namespace http_client
