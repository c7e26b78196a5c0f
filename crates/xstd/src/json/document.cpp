#include "xstd/json/document.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "xstd/number_text.h"
#include "xstd/shared_string.h"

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
  bool string(std::string& value) {
    add_string(value);
    return close_scalar();
  }
  bool binary(Json::binary_t&) {
    error_ = document_.error_at("binary values are not JSON", offset());
    return false;
  }

  bool key(std::string& name) {
    ++document_.nodes_[open_.back()].size;
    add_string(name);
    return true;
  }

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

  void add_string(const std::string& value) {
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
  static std::string syntax_message(std::string_view what) {
    constexpr std::string_view marker = ": ";
    if (const auto start = what.find(marker); start != std::string_view::npos) {
      what.remove_prefix(start + marker.size());
    }
    return std::string(what);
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

Result<Document> Document::parse(std::string_view text) { return DocumentBuilder(text).build(); }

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
      std::string out = "string ";
      out += debug_quoted(string());
      return out;
    }
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  return "value";
}

}  // namespace xstd::json
