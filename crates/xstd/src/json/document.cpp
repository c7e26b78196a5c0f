#include "xstd/json/document.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "xstd/number_text.h"
#include "xstd/shared_string.h"
#include "xstd/truncate.h"
#include "xstd/utf8.h"

namespace xstd::json {
namespace {

constexpr std::size_t max_depth = 128;

// Walks the text for the parser and remembers how far it has read, so each
// event knows where its value ends.
class TrackedIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackedIterator() = default;
  TrackedIterator(const char* at, const char** cursor) : at_(at), cursor_(cursor) {}

  reference operator*() const { return *at_; }
  TrackedIterator& operator++() {
    *cursor_ = ++at_;
    return *this;
  }
  TrackedIterator operator++(int) {
    TrackedIterator before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const TrackedIterator& a, const TrackedIterator& b) { return a.at_ == b.at_; }

 private:
  const char* at_ = nullptr;
  const char** cursor_ = nullptr;
};

bool is_number_character(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

}  // namespace

// Builds a Document from the parser's events.
class DocumentBuilder {
 public:
  using Json = nlohmann::json;

  explicit DocumentBuilder(std::string_view text) : text_(text), cursor_(text.data()) {
    // Strings never take more room than their text; nodes are harder to guess
    // (a large reply is mostly one long string), so their vector grows as needed.
    document_.nodes_.reserve(std::min<std::size_t>(text.size() / 8 + 4, 4096));
    document_.strings_.reserve(text.size());
  }

  // The document of a text in the common form (see PlainReader), else none.
  std::optional<Document> build_plain() &&;

  Result<Document> build() && {
    if (text_.size() >= std::numeric_limits<std::uint32_t>::max()) {
      return fail("JSON text of {} bytes is too large", text_.size());
    }
    index_lines();
    // The parser would skip a byte order mark; only white space may come before the value.
    if (text_.starts_with("\xEF\xBB\xBF")) {
      return std::unexpected(document_.error_at("syntax error while parsing value - unexpected byte order mark", 1));
    }
    TrackedIterator first(text_.data(), &cursor_);
    TrackedIterator last(text_.data() + text_.size(), &cursor_);
    const bool parsed = Json::sax_parse(first, last, this);
    if (!parsed) return std::unexpected(std::move(error_).value_or(Error("malformed JSON")));
    // The parser takes a NUL byte for the end of the text, so it may have
    // stopped short of what follows the value.
    if (const std::uint32_t trailing = first_trailing_character(); trailing <= text_.size()) {
      return std::unexpected(document_.error_at("trailing characters", trailing));
    }
    return std::move(document_);
  }

  // --- parser events -------------------------------------------------------

  bool null() { return scalar(Kind::Null, offset()); }
  bool boolean(bool value) {
    auto& node = add(Kind::Boolean, offset());
    node.boolean = value;
    return close_scalar();
  }
  bool number_integer(std::int64_t value) {
    // "-0" is zero like any other: Integer holds only negative numbers.
    if (value >= 0) return number_unsigned(static_cast<std::uint64_t>(value));
    auto& node = add(Kind::Integer, number_end());
    node.integer = value;
    return close_scalar();
  }
  bool number_unsigned(std::uint64_t value) {
    auto& node = add(Kind::Unsigned, number_end());
    node.unsigned_integer = value;
    return close_scalar();
  }
  bool number_float(double value, const std::string&) {
    auto& node = add(Kind::Float, number_end());
    node.number = value;
    return close_scalar();
  }
  bool string(std::string& value) { return string_value(value); }
  bool binary(Json::binary_t&) {
    error_ = document_.error_at("binary values are not JSON", offset());
    return false;
  }

  bool key(std::string& name) { return key_name(name); }

  bool start_object(std::size_t) { return open(Kind::Object); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Kind::Array); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& exception) {
    const auto at = static_cast<std::uint32_t>(std::min(position, text_.size()));
    if (exception.id == 406) {
      error_ = document_.error_at("number out of range", at);
    } else if (root_done_) {
      error_ = document_.error_at("trailing characters", first_trailing_character());
    } else if (std::string_view(exception.what()).find("missing closing quote") != std::string_view::npos) {
      error_ = document_.error_at("EOF while parsing a string", at);
    } else if (std::string_view(exception.what()).find("unexpected end of input") != std::string_view::npos) {
      error_ = document_.error_at(eof_message(), at);
    } else {
      error_ = document_.error_at(syntax_message(exception.what()), at);
    }
    return false;
  }

  // --- the same events from PlainReader, which says how far it has read -----

  void read_up_to(const char* at) { cursor_ = at; }
  bool string_value(std::string_view value) {
    add_string(value);
    return close_scalar();
  }
  bool key_name(std::string_view name) {
    ++document_.nodes_[open_.back()].size;
    add_string(name);
    return true;
  }

 private:
  std::uint32_t offset() const { return static_cast<std::uint32_t>(cursor_ - text_.data()); }

  // The parser reads one character past a number before it knows the number
  // has ended; the value ends before that character.
  std::uint32_t number_end() const {
    std::uint32_t end = offset();
    if (end > 0 && !is_number_character(text_[end - 1])) --end;
    return end;
  }

  detail::NodeData& add(Kind kind, std::uint32_t end) {
    // Array elements are counted here, object members at their key.
    if (!open_.empty() && document_.nodes_[open_.back()].kind == Kind::Array) ++document_.nodes_[open_.back()].size;
    auto& node = document_.nodes_.emplace_back();
    node.kind = kind;
    node.end = end;
    node.next = static_cast<std::uint32_t>(document_.nodes_.size());
    return node;
  }

  void add_string(std::string_view value) {
    auto& node = add(Kind::String, offset());
    node.string_at = static_cast<std::uint32_t>(document_.strings_.size());
    node.size = static_cast<std::uint32_t>(value.size());
    document_.strings_.append(value);
  }

  bool scalar(Kind kind, std::uint32_t end) {
    add(kind, end);
    return close_scalar();
  }

  bool close_scalar() {
    if (open_.empty()) root_done_ = true;
    return true;
  }

  bool open(Kind kind) {
    if (open_.size() >= max_depth) {
      error_ = document_.error_at("recursion limit exceeded", offset());
      return false;
    }
    auto& node = add(kind, offset());
    node.begin = offset();
    open_.push_back(static_cast<std::uint32_t>(document_.nodes_.size() - 1));
    return true;
  }

  bool close() {
    auto& node = document_.nodes_[open_.back()];
    node.end = offset();
    node.next = static_cast<std::uint32_t>(document_.nodes_.size());
    open_.pop_back();
    return close_scalar();
  }

  // The column of the first character after the value, counted from 1.
  std::uint32_t first_trailing_character() const {
    std::uint32_t at = document_.nodes_.front().end;
    while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\n' || text_[at] == '\r')) ++at;
    return at + 1;
  }

  std::string eof_message() const {
    if (open_.empty()) return "EOF while parsing a value";
    return document_.nodes_[open_.back()].kind == Kind::Object ? "EOF while parsing an object"
                                                               : "EOF while parsing a list";
  }

  // The parser's own description without its prefix and position:
  // "syntax error while parsing value - invalid literal; last read: 'tru'".
  // What it read last may be a token megabytes long: it is cut as
  // debug_text cuts a text.
  static std::string syntax_message(std::string_view what) {
    constexpr std::string_view marker = ": ";
    if (const auto start = what.find(marker); start != std::string_view::npos) {
      what.remove_prefix(start + marker.size());
    }
    constexpr std::string_view last_read = "last read: '";
    const auto token = what.find(last_read);
    if (token == std::string_view::npos) return std::string(what);
    const std::size_t from = token + last_read.size();
    std::size_t to = what.rfind("'; expected ");
    if (to == std::string_view::npos || to < from) to = what.ends_with('\'') ? what.size() - 1 : what.size();
    std::string message(what.substr(0, from));
    message += debug_text(what.substr(from, to - from));
    message += what.substr(to);
    return message;
  }

  void index_lines() {
    const char* start = text_.data();
    const char* end = start + text_.size();
    for (const char* at = start; at < end;) {
      const auto* newline = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
      if (newline == nullptr) break;
      at = newline + 1;
      document_.line_starts_.push_back(static_cast<std::uint32_t>(at - start));
    }
  }

  std::string_view text_;
  const char* cursor_;
  Document document_;
  std::vector<std::uint32_t> open_;  // indices of the open containers, innermost last
  bool root_done_ = false;
  std::optional<Error> error_;
};

namespace {

// Reads the text of nearly every reply in one quick pass: valid JSON whose
// numbers are all integers of at most 64 bits. It feeds the builder the
// events the parser would, at the same text offsets, so the document is the
// same either way. On anything else (a fault, which the parser words and
// places; a fraction or an exponent; an integer beyond 64 bits; an escaped
// lone surrogate) it gives up, and the parser reads the text from the start.
class PlainReader {
 public:
  PlainReader(std::string_view text, DocumentBuilder& builder)
      : at_(text.data()), end_(text.data() + text.size()), builder_(builder) {}

  bool read() {
    skip_white_space();
    if (!value()) return false;
    skip_white_space();
    return at_ == end_;
  }

 private:
  bool value() {
    if (at_ == end_) return false;
    switch (*at_) {
      case '{': return object();
      case '[': return array();
      case '"': {
        std::string_view text;
        if (!string(text)) return false;
        builder_.read_up_to(at_);
        return builder_.string_value(text);
      }
      case 't': return literal("true") && builder_.boolean(true);
      case 'f': return literal("false") && builder_.boolean(false);
      case 'n': return literal("null") && builder_.null();
      default: return number();
    }
  }

  bool object() {
    ++at_;
    builder_.read_up_to(at_);
    if (!builder_.start_object(0)) return false;
    skip_white_space();
    if (at_ != end_ && *at_ == '}') return close_container() && builder_.end_object();
    for (;;) {
      std::string_view name;
      if (at_ == end_ || *at_ != '"' || !string(name)) return false;
      builder_.read_up_to(at_);
      builder_.key_name(name);
      skip_white_space();
      if (at_ == end_ || *at_ != ':') return false;
      ++at_;
      skip_white_space();
      if (!value()) return false;
      skip_white_space();
      if (at_ == end_) return false;
      if (*at_ == '}') return close_container() && builder_.end_object();
      if (*at_ != ',') return false;
      ++at_;
      skip_white_space();
    }
  }

  bool array() {
    ++at_;
    builder_.read_up_to(at_);
    if (!builder_.start_array(0)) return false;
    skip_white_space();
    if (at_ != end_ && *at_ == ']') return close_container() && builder_.end_array();
    for (;;) {
      if (!value()) return false;
      skip_white_space();
      if (at_ == end_) return false;
      if (*at_ == ']') return close_container() && builder_.end_array();
      if (*at_ != ',') return false;
      ++at_;
      skip_white_space();
    }
  }

  bool close_container() {
    ++at_;
    builder_.read_up_to(at_);
    return true;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() || std::memcmp(at_, word.data(), word.size()) != 0) {
      return false;
    }
    at_ += word.size();
    builder_.read_up_to(at_);
    return true;
  }

  bool number() {
    const char* start = at_;
    if (*at_ == '-') ++at_;
    if (at_ == end_ || !is_digit(*at_)) return false;
    if (*at_ == '0') {
      ++at_;
    } else {
      while (at_ != end_ && is_digit(*at_)) ++at_;
    }
    if (at_ != end_ && (*at_ == '.' || *at_ == 'e' || *at_ == 'E')) return false;
    builder_.read_up_to(at_);
    if (*start == '-') {
      std::int64_t value = 0;
      if (std::from_chars(start, at_, value).ec != std::errc()) return false;
      return builder_.number_integer(value);
    }
    std::uint64_t value = 0;
    if (std::from_chars(start, at_, value).ec != std::errc()) return false;
    return builder_.number_unsigned(value);
  }

  // Past the closing quote; `out` is the text with its escapes resolved.
  bool string(std::string_view& out) {
    const char* start = ++at_;
    bool ascii = true;
    for (; at_ != end_; ++at_) {
      const auto c = static_cast<unsigned char>(*at_);
      if (c == '"') break;
      if (c == '\\') return escaped_string(start, out);
      if (c < 0x20) return false;
      if (c >= 0x80) ascii = false;
    }
    if (at_ == end_) return false;
    out = std::string_view(start, static_cast<std::size_t>(at_ - start));
    ++at_;
    return ascii || utf8::is_valid(out);
  }

  // The rest of a string from its first backslash, resolved into scratch_.
  bool escaped_string(const char* start, std::string_view& out) {
    scratch_.assign(start, at_);
    const char* run = at_;
    for (;;) {
      if (at_ == end_) return false;
      const auto c = static_cast<unsigned char>(*at_);
      if (c == '"') break;
      if (c < 0x20) return false;
      if (c != '\\') {
        ++at_;
        continue;
      }
      scratch_.append(run, at_);
      if (++at_ == end_) return false;
      switch (*at_++) {
        case '"': scratch_ += '"'; break;
        case '\\': scratch_ += '\\'; break;
        case '/': scratch_ += '/'; break;
        case 'b': scratch_ += '\b'; break;
        case 'f': scratch_ += '\f'; break;
        case 'n': scratch_ += '\n'; break;
        case 'r': scratch_ += '\r'; break;
        case 't': scratch_ += '\t'; break;
        case 'u':
          if (!unicode_escape()) return false;
          break;
        default: return false;
      }
      run = at_;
    }
    scratch_.append(run, at_);
    ++at_;
    out = scratch_;
    return utf8::is_valid(out);
  }

  // After "\u": the code point, a surrogate pair taking a second escape.
  bool unicode_escape() {
    char32_t code = 0;
    if (!hex4(code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      char32_t low = 0;
      if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') return false;
      at_ += 2;
      if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(code);
    return true;
  }

  bool hex4(char32_t& code) {
    if (end_ - at_ < 4) return false;
    for (int i = 0; i < 4; ++i) {
      const char c = *at_++;
      code <<= 4;
      if (is_digit(c)) {
        code |= static_cast<char32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        code |= static_cast<char32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        code |= static_cast<char32_t>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  void append_utf8(char32_t code) { xstd::utf8::append(scratch_, code); }

  void skip_white_space() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }

  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  const char* at_;
  const char* end_;
  DocumentBuilder& builder_;
  std::string scratch_;
};

}  // namespace

std::optional<Document> DocumentBuilder::build_plain() && {
  if (text_.size() >= std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  if (!PlainReader(text_, *this).read()) return std::nullopt;
  index_lines();
  return std::move(document_);
}

Result<Document> Document::parse(std::string_view text) {
  if (auto document = DocumentBuilder(text).build_plain()) return std::move(*document);
  return DocumentBuilder(text).build();
}

Document::Position Document::position(std::uint32_t offset) const {
  const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
  const std::uint32_t line_start = after == line_starts_.begin() ? 0 : *std::prev(after);
  return {static_cast<std::size_t>(after - line_starts_.begin()) + 1, offset - line_start};
}

Error Document::error_at(std::string_view cause, std::uint32_t offset) const {
  const auto [line, column] = position(offset);
  return Error::format("{} at line {} column {}", cause, line, column);
}

// ----------------------------------------------------------------------------

Error Node::error(std::string_view cause) const {
  const auto& node = data();
  const bool container = node.kind == Kind::Array || node.kind == Kind::Object;
  return document_->error_at(cause, container ? node.begin : node.end);
}

Error Node::error_at_end(std::string_view cause) const { return document_->error_at(cause, data().end); }

Error Node::invalid_type(std::string_view expected) const {
  return error(fmt::format("invalid type: {}, expected {}", describe(), expected));
}

Error Node::invalid_value(std::string_view expected) const {
  return error(fmt::format("invalid value: {}, expected {}", describe(), expected));
}

std::string Node::describe() const {
  switch (kind()) {
    case Kind::Null: return "null";
    case Kind::Boolean: return boolean() ? "boolean `true`" : "boolean `false`";
    case Kind::Integer: return fmt::format("integer `{}`", integer());
    case Kind::Unsigned: return fmt::format("integer `{}`", unsigned_integer());
    case Kind::Float: return fmt::format("floating point `{}`", format_float(number(), FloatStyle::Debug));
    case Kind::String: {
      // A value from outside may be megabytes: the message names its start.
      std::string out = "string ";
      out += debug_quoted(debug_text(string()));
      return out;
    }
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  return "value";
}

}  // namespace xstd::json
