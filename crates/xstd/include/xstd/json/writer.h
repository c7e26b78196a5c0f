#pragma once

// Writes compact JSON text: no spaces or line breaks between tokens, members in
// the order they are written, commas placed by the writer.
//
//   Writer out;
//   out.begin_object();
//   out.key("width");
//   out.number(2.0);  // "2.0"; NaN and infinities become null
//   out.end_object();
//   std::string text = std::move(out).take();  // {"width":2.0}
//
// Floats use the shortest digits that read back to the same value, with ".0"
// after a whole number (xstd::format_float's Json style). Strings get the
// standard escapes; bytes that are not UTF-8 are written as U+FFFD.

#include <cstdint>
#include <string>
#include <string_view>

namespace xstd::json {

class Writer {
 public:
  void null();
  void boolean(bool value);
  void integer(std::int64_t value);
  void unsigned_integer(std::uint64_t value);
  void number(double value);
  void number(float value);
  void string(std::string_view value);

  void begin_object();
  void key(std::string_view name);
  void end_object();
  void begin_array();
  void end_array();

  const std::string& text() const { return out_; }
  std::string take() && { return std::move(out_); }

 private:
  // A comma goes before every value or key that does not open its container
  // and does not follow its key.
  void separate() {
    if (!out_.empty()) {
      const char last = out_.back();
      if (last != '{' && last != '[' && last != ':') out_ += ',';
    }
  }
  void append_string(std::string_view value);

  std::string out_;
};

}  // namespace xstd::json
