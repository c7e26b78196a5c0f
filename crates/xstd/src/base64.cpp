/*
 * Converts bytes to padded Base64 text and back. Both directions share one alphabet: encoding
 * indexes it, and decoding uses a reverse table built from it at compile time. Decoding checks
 * symbols, padding and spare bits before it produces a byte, so bad input gives an error and no
 * partial output.
 */
#include "xstd/base64.h"

#include <array>

namespace xstd::base64 {
namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t not_a_symbol = 0xFF;

constexpr std::array<std::uint8_t, 256> symbol_values = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(not_a_symbol);
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    values[static_cast<std::uint8_t>(alphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return values;
}();

// The cast keeps bytes from 0x80 up from becoming negative indices where char is signed.
std::uint8_t value_of(char symbol) { return symbol_values[static_cast<std::uint8_t>(symbol)]; }

}  // namespace

std::string encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Each started group of three bytes takes four symbols: 4 bytes need (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const std::uint32_t group = (bytes[at] << 16) | (bytes[at + 1] << 8) | bytes[at + 2];
    out += alphabet[(group >> 18) & 63];
    out += alphabet[(group >> 12) & 63];
    out += alphabet[(group >> 6) & 63];
    out += alphabet[group & 63];
  }
  const std::size_t rest = bytes.size() - at;
  if (rest == 1) {
    const std::uint32_t group = bytes[at] << 16;
    out += alphabet[(group >> 18) & 63];
    out += alphabet[(group >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    const std::uint32_t group = (bytes[at] << 16) | (bytes[at + 1] << 8);
    out += alphabet[(group >> 18) & 63];
    out += alphabet[(group >> 12) & 63];
    out += alphabet[(group >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string encode(std::string_view bytes) {
  return encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

Result<std::vector<std::uint8_t>> decode(std::string_view text) {
  // The data symbols run up to the first "="; only "=" may follow them.
  std::size_t symbols = 0;
  while (symbols < text.size() && text[symbols] != '=') {
    if (value_of(text[symbols]) == not_a_symbol) {
      return fail("Invalid symbol {}, offset {}.", static_cast<std::uint8_t>(text[symbols]), symbols);
    }
    ++symbols;
  }
  for (std::size_t at = symbols; at < text.size(); ++at) {
    if (text[at] != '=') return fail("Invalid symbol {}, offset {}.", static_cast<std::uint8_t>('='), symbols);
  }

  const std::size_t partial = symbols % 4;
  // One leftover symbol holds 6 bits, too few for a byte.
  if (partial == 1) return fail("Invalid input length.");
  const std::size_t padding = text.size() - symbols;
  // Two leftover symbols need two signs and three need one; the outer % 4 turns 4 into 0 for a
  // full last group.
  if (padding != (4 - partial) % 4) return fail("Invalid padding");

  if (partial != 0) {
    // Two symbols carry one byte and four spare bits, three carry two bytes and two.
    const std::uint8_t spare_mask = partial == 2 ? 0x0F : 0x03;
    const char last = text[symbols - 1];
    // Nonzero spare bits would let several texts stand for the same bytes: "TQ==" passes, but
    // "TR==" fails, as R is 17 and 17 & 0x0F is 1.
    if ((value_of(last) & spare_mask) != 0) {
      return fail("Invalid last symbol {}, offset {}.", static_cast<std::uint8_t>(last), symbols - 1);
    }
  }

  std::vector<std::uint8_t> bytes;
  bytes.reserve(symbols / 4 * 3 + 2);
  std::uint32_t group = 0;
  int bits = 0;
  for (std::size_t at = 0; at < symbols; ++at) {
    group = (group << 6) | value_of(text[at]);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // For "TQ==", 19 and 16 make 1232 in 12 bits; shifted right by 4 that is 77, the byte M.
      bytes.push_back(static_cast<std::uint8_t>(group >> bits));
      group &= (1u << bits) - 1;
    }
  }
  return bytes;
}

}  // namespace xstd::base64
