#include "xstd/utf8.h"

#include <cstdint>

namespace xstd::utf8 {
namespace {

// What stands at one position of the input.
struct Step {
  std::size_t length;  // bytes of the character, or of the maximal invalid subsequence
  bool valid;
  bool truncated;  // invalid only because the input ends inside a character
};

Step step_at(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return {1, true, false};

  // The range allowed for the second byte excludes overlong forms, surrogates
  // and code points above U+10FFFF; later bytes are plain continuation bytes.
  std::size_t continuation = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuation = 1;
  } else if (lead == 0xE0) {
    continuation = 2;
    low = 0xA0;
  } else if (lead == 0xED) {
    continuation = 2;
    high = 0x9F;
  } else if (lead >= 0xE1 && lead <= 0xEF) {
    continuation = 2;
  } else if (lead == 0xF0) {
    continuation = 3;
    low = 0x90;
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    continuation = 3;
  } else if (lead == 0xF4) {
    continuation = 3;
    high = 0x8F;
  } else {
    return {1, false, false};
  }

  for (std::size_t k = 1; k <= continuation; ++k) {
    if (at + k >= bytes.size()) return {k, false, true};
    const std::uint8_t next = byte(at + k);
    const bool fits = k == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
    if (!fits) return {k, false, false};
  }
  return {continuation + 1, true, false};
}

}  // namespace

std::size_t valid_up_to(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    // ASCII runs are the common case.
    if (static_cast<std::uint8_t>(bytes[at]) < 0x80) {
      ++at;
      continue;
    }
    const Step step = step_at(bytes, at);
    if (!step.valid) return at;
    at += step.length;
  }
  return at;
}

Result<std::string_view> validate(std::string_view bytes) {
  const std::size_t valid = valid_up_to(bytes);
  if (valid == bytes.size()) return bytes;
  const Step step = step_at(bytes, valid);
  if (step.truncated) return fail("incomplete utf-8 byte sequence from index {}", valid);
  return fail("invalid utf-8 sequence of {} bytes from index {}", step.length, valid);
}

void append_lossy(std::string& out, std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t valid = valid_up_to(bytes.substr(at));
    out.append(bytes.substr(at, valid));
    at += valid;
    if (at == bytes.size()) break;
    out.append(replacement_character);
    at += step_at(bytes, at).length;
  }
}

bool StreamValidator::feed(std::string_view piece) {
  if (!valid_) return false;
  // First the character the last piece ended inside, one byte at a time.
  while (pending_size_ > 0 && !piece.empty()) {
    pending_[pending_size_++] = piece.front();
    piece.remove_prefix(1);
    const Step step = step_at(std::string_view(pending_.data(), pending_size_), 0);
    if (step.truncated) continue;
    if (!step.valid) return valid_ = false;
    pending_size_ = 0;
  }
  const std::size_t valid = valid_up_to(piece);
  if (valid == piece.size()) return true;
  if (!step_at(piece, valid).truncated) return valid_ = false;
  // Fewer bytes than a character holds, so they fit.
  const std::string_view rest = piece.substr(valid);
  rest.copy(pending_.data(), rest.size());
  pending_size_ = static_cast<std::uint8_t>(rest.size());
  return true;
}

std::string lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  append_lossy(out, bytes);
  return out;
}

void append(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace xstd::utf8
