/*
 * Appends JSON text to one output string, a token per call. Values, keys and opening brackets call
 * separate() before they write, while closing brackets are appended directly. The caller supplies
 * the structure: a key before each member's value, and an end call for each begin.
 */
#include "xstd/json/writer.h"

#include <charconv>

#include "xstd/number_text.h"
#include "xstd/utf8.h"

namespace xstd::json {
namespace {

// Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8 text
// would be taken for control characters.
bool needs_escape(char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; }

void append_escaped(std::string& out, std::string_view text) {
  constexpr std::string_view hex = "0123456789abcdef";
  std::size_t run = 0;  // start of the pending run of plain characters
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (!needs_escape(c)) continue;
    // Plain characters are copied a run at a time. For a"b this appends a, the switch adds the
    // escaped quote, and the append after the loop adds b.
    out.append(text.substr(run, at - run));
    run = at + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        out += "\\u00";
        out += hex[static_cast<unsigned char>(c) >> 4];
        out += hex[static_cast<unsigned char>(c) & 0x0F];
    }
  }
  out.append(text.substr(run));
}

template <typename Integer>
void append_integer(std::string& out, Integer value) {
  // The longest 64-bit values take 20 characters, sign included, so to_chars cannot run out of
  // room.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

}  // namespace

void Writer::null() {
  separate();
  out_ += "null";
}

void Writer::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
}

void Writer::integer(std::int64_t value) {
  separate();
  append_integer(out_, value);
}

void Writer::unsigned_integer(std::uint64_t value) {
  separate();
  append_integer(out_, value);
}

void Writer::number(double value) {
  separate();
  // NaN and the infinities come out as null in this style.
  append_float(out_, value, FloatStyle::Json);
}

void Writer::number(float value) {
  separate();
  append_float(out_, value, FloatStyle::Json);
}

void Writer::string(std::string_view value) {
  separate();
  append_string(value);
}

void Writer::begin_object() {
  separate();
  out_ += '{';
}

void Writer::key(std::string_view name) {
  separate();
  append_string(name);
  out_ += ':';
}

void Writer::end_object() { out_ += '}'; }

void Writer::begin_array() {
  separate();
  out_ += '[';
}

void Writer::end_array() { out_ += ']'; }

void Writer::append_string(std::string_view value) {
  out_ += '"';
  if (utf8::is_valid(value)) {
    append_escaped(out_, value);
  } else {
    append_escaped(out_, utf8::lossy(value));
  }
  out_ += '"';
}

}  // namespace xstd::json
