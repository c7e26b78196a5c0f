#include "headless/text_input/word_scan.h"

#include "xstd/xtext/word_char.h"

namespace headless::text_input::word_scan {

namespace {

struct Char {
  char32_t code = 0;
  std::size_t utf8_len = 0;

  bool is_word() const { return xstd::xtext::is_word_char(code); }
};

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character starting at byte `ix` (< text.size()).
Char char_at(std::string_view text, std::size_t ix) {
  const auto lead = static_cast<unsigned char>(text[ix]);
  std::size_t len = 1;
  char32_t code = lead;
  if (lead >= 0xF0) {
    len = 4;
    code = lead & 0x07;
  } else if (lead >= 0xE0) {
    len = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xC0) {
    len = 2;
    code = lead & 0x1F;
  }
  std::size_t taken = 1;
  for (; taken < len && ix + taken < text.size() && is_continuation(static_cast<unsigned char>(text[ix + taken]));
       ++taken) {
    code = (code << 6) | (static_cast<unsigned char>(text[ix + taken]) & 0x3F);
  }
  return {taken == len ? code : 0xFFFD, taken};
}

// The character ending at byte `end` (> 0).
Char char_before(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && is_continuation(static_cast<unsigned char>(text[start]))) --start;
  return char_at(text, start);
}

// A walk over the characters of a text, counting the bytes stepped over:
// Forward from its start, Backward from its end.
class Forward {
 public:
  explicit Forward(std::string_view text) : text_(text) {}
  bool done() const { return ix_ >= text_.size(); }
  Char peek() const { return char_at(text_, ix_); }
  void step(const Char& c) { ix_ += c.utf8_len; }
  std::size_t stepped() const { return ix_; }

 private:
  std::string_view text_;
  std::size_t ix_ = 0;
};

class Backward {
 public:
  explicit Backward(std::string_view text) : text_(text), ix_(text.size()) {}
  bool done() const { return ix_ == 0; }
  Char peek() const { return char_before(text_, ix_); }
  void step(const Char& c) { ix_ -= c.utf8_len; }
  std::size_t stepped() const { return text_.size() - ix_; }

 private:
  std::string_view text_;
  std::size_t ix_;
};

// One character, then on until a word character is followed (in the
// direction of travel) by a non-word one.
template <typename Walk>
std::size_t past_word(std::string_view text) {
  Walk walk(text);
  if (walk.done()) return 0;
  Char a = walk.peek();
  walk.step(a);
  while (!walk.done()) {
    const Char b = walk.peek();
    if (a.is_word() && !b.is_word()) break;
    walk.step(b);
    a = b;
  }
  return walk.stepped();
}

// Over the run of non-word characters next in the direction of travel.
template <typename Walk>
std::size_t past_gap(std::string_view text) {
  Walk walk(text);
  while (!walk.done()) {
    const Char a = walk.peek();
    if (a.is_word()) break;
    walk.step(a);
  }
  return walk.stepped();
}

}  // namespace

std::size_t to_word_end(std::string_view after) { return past_word<Forward>(after); }
std::size_t to_word_start(std::string_view before) { return past_word<Backward>(before); }
std::size_t to_previous_word_end(std::string_view before) { return past_gap<Backward>(before); }
std::size_t to_next_word_start(std::string_view after) { return past_gap<Forward>(after); }

std::pair<std::optional<char32_t>, std::optional<char32_t>> first_two_chars(std::string_view text) {
  std::pair<std::optional<char32_t>, std::optional<char32_t>> chars;
  if (text.empty()) return chars;
  const Char first = char_at(text, 0);
  chars.first = first.code;
  if (first.utf8_len < text.size()) chars.second = char_at(text, first.utf8_len).code;
  return chars;
}

}  // namespace headless::text_input::word_scan
