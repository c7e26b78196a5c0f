/*
 * Writes floating-point numbers with the fewest digits that read back as the same value. append
 * deals with NaN, infinity, sign and zero itself; for the rest shortest_digits splits the
 * magnitude into digits and a decimal point position, which append_plain or append_exponent lays
 * out. Display style never uses an exponent, while Debug and Json switch to one outside a range of
 * magnitudes.
 */
#include "xstd/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace xstd {
namespace {

// The shortest round-trip digits of a finite, non-zero magnitude and the
// decimal exponent `point`: value = 0.d1d2d3… × 10^point.
struct Digits {
  char buffer[32];
  int length = 0;
  int point = 0;
};

// Without a precision, to_chars yields the shortest round-trip form for F, so a float must not be
// widened to double first. 1234.5 gives 1.2345e+03, hence digits 12345 and point 4.
template <typename F>
Digits shortest_digits(F magnitude) {
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
  (void)ec;
  Digits digits;
  const std::string_view scientific(text, static_cast<std::size_t>(end - text));
  const auto e = scientific.find('e');
  for (std::size_t i = 0; i < e; ++i) {
    if (scientific[i] != '.') digits.buffer[digits.length++] = scientific[i];
  }
  while (digits.length > 1 && digits.buffer[digits.length - 1] == '0') --digits.length;
  int exponent = 0;
  // from_chars accepts a minus but not a plus, so only the plus is stepped over.
  std::from_chars(scientific.data() + e + (scientific[e + 1] == '+' ? 2 : 1), scientific.data() + scientific.size(),
                  exponent);
  // The scientific form has one digit before its point and Digits has none, hence the added one.
  digits.point = exponent + 1;
  return digits;
}

// The three cases by example: 0.0012 is digits 12 with point -2 and gets two zeros after "0.";
// 1200 is 12 with point 4 and gets two zeros at the end; 12.5 is 125 with point 2 and is split.
void append_plain(std::string& out, const Digits& d, bool force_fraction) {
  const std::string_view digits(d.buffer, static_cast<std::size_t>(d.length));
  if (d.point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.point), '0');
    out += digits;
  } else if (d.point >= d.length) {
    out += digits;
    out.append(static_cast<std::size_t>(d.point - d.length), '0');
    if (force_fraction) out += ".0";
  } else {
    out += digits.substr(0, static_cast<std::size_t>(d.point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(d.point));
  }
}

void append_exponent(std::string& out, const Digits& d) {
  out += d.buffer[0];
  if (d.length > 1) {
    out += '.';
    out.append(d.buffer + 1, static_cast<std::size_t>(d.length - 1));
  }
  out += 'e';
  out += std::to_string(d.point - 1);
}

template <typename F>
void append(std::string& out, F value, FloatStyle style, int json_max_point) {
  if (std::isnan(value)) {
    out += style == FloatStyle::Json ? "null" : "NaN";
    return;
  }
  if (std::isinf(value)) {
    if (style == FloatStyle::Json) {
      out += "null";
    } else {
      out += value < 0 ? "-inf" : "inf";
    }
    return;
  }
  // signbit also catches negative zero, which a comparison with 0 would miss, so -0.0 keeps its
  // sign.
  if (std::signbit(value)) out += '-';
  const F magnitude = std::abs(value);
  if (magnitude == 0) {
    out += style == FloatStyle::Display ? "0" : "0.0";
    return;
  }
  const Digits digits = shortest_digits(magnitude);
  switch (style) {
    case FloatStyle::Display:
      append_plain(out, digits, false);
      return;
    case FloatStyle::Debug:
      // 10^-4 <= v < 10^16  ⇔  -3 <= point <= 16
      if (digits.point >= -3 && digits.point <= 16) {
        append_plain(out, digits, true);
      } else {
        append_exponent(out, digits);
      }
      return;
    case FloatStyle::Json:
      // The smallest plain magnitude is 10^-5, with point -4; 10^-6 becomes 1e-6. The upper limit
      // is 10^16 for double and 10^13 for float, itself excluded.
      if (digits.point > -5 && digits.point <= json_max_point) {
        append_plain(out, digits, true);
      } else {
        append_exponent(out, digits);
      }
      return;
  }
}

}  // namespace

void append_float(std::string& out, double value, FloatStyle style) { append(out, value, style, 16); }
void append_float(std::string& out, float value, FloatStyle style) { append(out, value, style, 13); }

std::string format_float(double value, FloatStyle style) {
  std::string out;
  append_float(out, value, style);
  return out;
}

std::string format_float(float value, FloatStyle style) {
  std::string out;
  append_float(out, value, style);
  return out;
}

}  // namespace xstd
