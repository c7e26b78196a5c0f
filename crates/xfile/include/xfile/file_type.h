#pragma once

// FileType: the kind of an attachment or a generated file, detected from its
// content and stored with it (in message content and in the database). The
// numbers are part of the stored form's history: never reorder them.

#include <cstdint>

#include <fmt/core.h>

namespace xfile {

enum class FileType : std::uint8_t {
  Pdf = 0,
  Jpg = 1,
  Wav = 2,
  Png = 3,
  Txt = 4,
  // Never produced by the writers; a stored value may still say so.
  Unknown = 5,
};

// Jpg or Png.
constexpr bool is_image(FileType type) { return type == FileType::Jpg || type == FileType::Png; }
constexpr bool is_pdf(FileType type) { return type == FileType::Pdf; }

}  // namespace xfile

// "{:?}" writes the value's name: "Pdf", "Jpg", …
template <>
struct fmt::formatter<xfile::FileType> {
  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it == '?') ++it;
    return it;
  }
  fmt::format_context::iterator format(xfile::FileType type, fmt::format_context& ctx) const;
};
