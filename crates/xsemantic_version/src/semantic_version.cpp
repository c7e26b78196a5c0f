/*
 * Reads version text into a SemanticVersion, writes it back and orders two versions. Parsing walks
 * the text once with a single cursor that only moves forward; the first step that fails ends the
 * walk with its message, and no half-read version is returned. Pre-release and build metadata are
 * each kept as one dotted string, so the ordering splits them again at the dots and decides anew
 * for each identifier whether it is numeric.
 */
#include "xsemantic_version/semantic_version.h"

#include <algorithm>
#include <optional>

namespace xsemantic_version {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_character(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}
// True for an empty text too, since all_of holds over no characters; identifiers() refuses an
// empty segment before asking.
bool is_numeric(std::string_view identifier) { return std::all_of(identifier.begin(), identifier.end(), is_digit); }

// Walks the text of a version from left to right.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  xstd::Result<SemanticVersion> version() {
    if (text_.empty()) return xstd::fail("empty string, expected a semver version");
    SemanticVersion version;
    version.major = XTRY(number("major"));
    XTRY(expect_dot("major"));
    version.minor = XTRY(number("minor"));
    XTRY(expect_dot("minor"));
    version.patch = XTRY(number("patch"));

    std::string_view after = "patch version number";
    if (peek() == '-') {
      ++at_;
      version.pre = XTRY(identifiers(Kind::PreRelease));
      after = "pre-release identifier";
    }
    // In "1.2.3+a-b" the hyphen is read as part of the build metadata, because "-" is an
    // identifier character and "+" is not.
    if (peek() == '+') {
      ++at_;
      version.build = XTRY(identifiers(Kind::Build));
      after = "build metadata";
    }
    if (at_ < text_.size()) return xstd::fail("unexpected character {} after {}", quoted(text_[at_]), after);
    return version;
  }

  enum class Kind { PreRelease, Build };

  // Dot-separated identifiers up to the next character that cannot belong to one.
  xstd::Result<std::string> identifiers(Kind kind) {
    const std::string_view what = kind == Kind::PreRelease ? "pre-release identifier" : "build metadata";
    const std::size_t start = at_;
    while (true) {
      // Each dot starts another segment, so "a." and "a..b" both reach an empty one and fail.
      const std::size_t begin = at_;
      while (at_ < text_.size() && is_identifier_character(text_[at_])) ++at_;
      const std::string_view identifier = text_.substr(begin, at_ - begin);
      if (identifier.empty()) return xstd::fail("empty identifier segment in {}", what);
      // "0" and "0a" pass, "01" does not; build metadata such as "001" is exempt.
      if (kind == Kind::PreRelease && identifier.size() > 1 && identifier[0] == '0' && is_numeric(identifier)) {
        return xstd::fail("invalid leading zero in {}", what);
      }
      if (peek() != '.') break;
      ++at_;
    }
    return std::string(text_.substr(start, at_ - start));
  }

 private:
  // Gives nullopt at the end of the text, which equals no character, so callers can compare the
  // result without a bounds check.
  std::optional<char> peek() const {
    if (at_ < text_.size()) return text_[at_];
    return std::nullopt;
  }

  static std::string quoted(char c) { return fmt::format("'{}'", c); }

  xstd::Result<std::uint64_t> number(std::string_view position) {
    const std::size_t begin = at_;
    std::uint64_t value = 0;
    while (at_ < text_.size() && is_digit(text_[at_])) {
      const auto digit = static_cast<std::uint64_t>(text_[at_] - '0');
      // Tests before multiplying, so value never wraps. With value at 1844674407370955161, the
      // digit 5 gives a limit of 1844674407370955161 and is accepted as the largest u64; the digit
      // 6 gives 1844674407370955160 and fails.
      if (value > (UINT64_MAX - digit) / 10) {
        return xstd::fail("value of {} version number exceeds u64::MAX", position);
      }
      value = value * 10 + digit;
      ++at_;
    }
    if (at_ == begin) {
      if (at_ == text_.size()) return xstd::fail("unexpected end of input while parsing {} version number", position);
      return xstd::fail("unexpected character {} while parsing {} version number", quoted(text_[at_]), position);
    }
    if (at_ - begin > 1 && text_[begin] == '0') return xstd::fail("invalid leading zero in {} version number", position);
    return value;
  }

  xstd::Result<void> expect_dot(std::string_view position) {
    // The message names the number just read, so "1.2" is reported as ending in the minor number.
    if (at_ == text_.size()) return xstd::fail("unexpected end of input while parsing {} version number", position);
    if (text_[at_] != '.') {
      return xstd::fail("unexpected character {} after {} version number", quoted(text_[at_]), position);
    }
    ++at_;
    return {};
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

// Numeric identifiers by value (any length), a tie broken by the longer text
// (leading zeros, which only build metadata may carry).
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
  // Drops leading zeros; "000" becomes empty, which is shorter than any other number and so the
  // lowest.
  const auto significant = [](std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : digits.substr(first);
  };
  const std::string_view a_digits = significant(a);
  const std::string_view b_digits = significant(b);
  // Without leading zeros, more digits means a larger number, and at equal length text order is
  // value order. Nothing is converted, so long identifiers cannot overflow.
  if (a_digits.size() != b_digits.size()) return a_digits.size() <=> b_digits.size();
  if (const auto order = a_digits.compare(b_digits); order != 0) return order <=> 0;
  // Keeps "1" and "01" from comparing as equal, which would contradict the defaulted operator==.
  return a.size() <=> b.size();
}

std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool a_numeric = is_numeric(a);
  const bool b_numeric = is_numeric(b);
  if (a_numeric && b_numeric) return compare_numeric(a, b);
  if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

// Dot-separated identifier lists left to right; a list after its own prefix.
std::strong_ordering compare_identifiers(std::string_view a, std::string_view b) {
  while (!a.empty() && !b.empty()) {
    // find gives npos for the last identifier; the clamp makes it end at the end of the list.
    const std::size_t a_end = std::min(a.find('.'), a.size());
    const std::size_t b_end = std::min(b.find('.'), b.size());
    if (const auto order = compare_identifier(a.substr(0, a_end), b.substr(0, b_end)); order != 0) return order;
    a.remove_prefix(std::min(a_end + 1, a.size()));
    b.remove_prefix(std::min(b_end + 1, b.size()));
  }
  // false orders before true, so the list that ran out first is less; both empty means equal.
  return !a.empty() <=> !b.empty();
}

}  // namespace

xstd::Result<SemanticVersion> SemanticVersion::parse(std::string_view text) { return Parser(text).version(); }

std::string SemanticVersion::to_string() const { return fmt::format("{}", *this); }

std::strong_ordering operator<=>(const SemanticVersion& a, const SemanticVersion& b) {
  if (const auto order = a.major <=> b.major; order != 0) return order;
  if (const auto order = a.minor <=> b.minor; order != 0) return order;
  if (const auto order = a.patch <=> b.patch; order != 0) return order;
  // A release orders after its pre-releases.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  // Here both versions have a pre-release or neither does. The case above must come first, because
  // compare_identifiers puts an empty list before a filled one, which suits build metadata but is
  // the reverse of the rule for pre-releases.
  if (const auto order = compare_identifiers(a.pre, b.pre); order != 0) return order;
  return compare_identifiers(a.build, b.build);
}

}  // namespace xsemantic_version
