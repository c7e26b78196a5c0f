#include "color/rgba.h"

#include <charconv>
#include <cstddef>
#include <string>

#include "xstd/white_space.h"

namespace color {
namespace {

// The hex forms: a short one with a digit per component, a long one with two.
struct HexForm {
  std::size_t width;      // bytes per component
  std::string_view name;  // as error texts name it
};
constexpr HexForm short_form{1, "#rgb/#rgba"};
constexpr HexForm long_form{2, "#rrggbb/#rrggbbaa"};

// Whether byte `index` of `text` starts a UTF-8 character (or is its end).
bool is_char_boundary(std::string_view text, std::size_t index) {
  if (index == 0 || index >= text.size()) return true;
  return (static_cast<unsigned char>(text[index]) & 0xC0u) != 0x80u;
}

xstd::Error format_error(std::string_view input) {
  return xstd::Error::format("invalid RGBA hex color: '{}'. Expected #rgb, #rgba, #rrggbb, or #rrggbbaa", input);
}

// An unsigned byte in base 16 as unsigned integer parsing reads one: hex
// digits with one optional leading "+".
xstd::Result<std::uint8_t> parse_byte(std::string_view digits) {
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size()) {
    return xstd::fail("invalid digit found in string");
  }
  return static_cast<std::uint8_t>(value);  // at most two digits: never above 0xff
}

// The printed byte of one channel: times 255, truncated, kept within 0..255
// (NaN gives 0).
std::uint32_t printed_byte(float channel) {
  const float product = channel * 255.0f;
  if (!(product > 0.0f)) return 0;
  if (product >= 255.0f) return 255;
  return static_cast<std::uint32_t>(product);
}

}  // namespace

xstd::Result<Rgba> Rgba::try_from(std::string_view input) {
  const std::string_view text = xstd::trim_white_space(input);
  if (text.empty() || text.front() != '#') return std::unexpected(format_error(input));
  const std::string_view digits = text.substr(1);

  HexForm form;
  switch (digits.size()) {
    case 3:
    case 4: form = short_form; break;
    case 6:
    case 8: form = long_form; break;
    default: return std::unexpected(format_error(input));
  }

  // Red, green, blue, then alpha when its digits are there; the alpha's
  // range runs from blue's end to the end of the text.
  constexpr std::string_view component_names = "rgb";
  std::uint8_t bytes[4] = {0, 0, 0, 0xFF};
  const std::size_t components = digits.size() / form.width;
  for (std::size_t i = 0; i < components; ++i) {
    const std::size_t start = i * form.width;
    const std::size_t end = i == 3 ? digits.size() : start + form.width;
    if (!is_char_boundary(digits, start) || !is_char_boundary(digits, end)) {
      return xstd::fail("invalid unicode characters in color: {} component of {} for value: '{}'",
                        component_names[i], form.name, input);
    }
    const auto byte = parse_byte(digits.substr(start, end - start));
    if (!byte) return std::unexpected(byte.error());
    bytes[i] = form.width == 1 ? static_cast<std::uint8_t>(*byte * 17) : *byte;
  }
  return Rgba{bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
}

}  // namespace color

fmt::format_context::iterator fmt::formatter<color::Rgba>::format(const color::Rgba& color,
                                                                   fmt::format_context& ctx) const {
  using color::printed_byte;
  const std::uint32_t packed =
      printed_byte(color.r) << 24 | printed_byte(color.g) << 16 | printed_byte(color.b) << 8 | printed_byte(color.a);
  return fmt::format_to(ctx.out(), "rgba({:#010x})", packed);
}
