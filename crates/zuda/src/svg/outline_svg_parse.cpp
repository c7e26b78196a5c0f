// Parsing for outline_svg.h. Every attribute and element is either understood
// or makes the whole document unsupported; nothing is skipped on a guess.

#include <expat.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <numbers>
#include <string_view>

#include "svg/outline_svg.h"

namespace zuda::svg {
namespace {

using namespace std::string_view_literals;

// Element names arrive as "<namespace URI>|<local name>".
constexpr char kNamespaceSeparator = '|';
// The trailing separator is part of the prefix, so a namespace that merely begins with this URI
// does not match, and what follows the prefix is exactly the local name.
constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg|";

// Document pixels; also rejects infinities and not-a-number.
constexpr double kLargestCoordinate = 1e6;

// ---------------------------------------------------------------------------
// Numbers, lengths, colours, transforms.

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The result is a view into the same characters, so it lives no longer than the caller's text.
// Text that is empty or all white space comes back empty.
std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Reads numbers separated by white space and at most one comma, as path data,
// point lists and view boxes write them.
class NumberReader {
 public:
  // Only a view is kept and consumed from the front; the characters must outlive the reader.
  explicit NumberReader(std::string_view text) : text_(text) {}

  // Takes one comma at most: in "1,,2" the second comma stays in place and the next number() fails
  // on it.
  void skip_separators() {
    skip_spaces();
    if (!text_.empty() && text_.front() == ',') {
      text_.remove_prefix(1);
      skip_spaces();
    }
  }
  // Skips white space but not commas, so a dangling comma counts as unread text: "5," is refused
  // by parse_number, and "translate(1,)" by parse_transform.
  bool at_end() {
    skip_spaces();
    return text_.empty();
  }
  char peek() const { return text_.empty() ? '\0' : text_.front(); }
  // Needs a character to remove: flag() has peeked a '0' or '1' by then, and parse_path_data has
  // seen at_end() return false.
  void advance() { text_.remove_prefix(1); }
  // Tells a repeated argument set from a new command letter in path data. An 'e' is not a number
  // start, so it is taken as a command and refused there.
  bool next_is_number() {
    skip_spaces();
    const char c = peek();
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
  }

  // Reads the longest number at the front and leaves the rest, so numbers may touch: "1.5.5" gives
  // 1.5 and then .5, and "3-2" gives 3 and then -2. On failure the number's text stays unread,
  // though separators before it are gone.
  std::optional<double> number() {
    skip_separators();
    std::string_view text = text_;
    // from_chars does not accept a leading plus, so it is taken off a copy of the view first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
    // from_chars also reads "inf" and "nan": SVG numbers start with a digit or a point.
    if (text.front() != '-' && text.front() != '.' && (text.front() < '0' || text.front() > '9')) return std::nullopt;
    // Measured from text_ rather than from the copy, so a plus that was taken off is counted as
    // consumed too.
    text_.remove_prefix(std::size_t(end - text_.data()));
    return value;
  }

  // An arc flag: one '0' or '1', which may touch what follows.
  std::optional<bool> flag() {
    // Reading one character instead of a number matters in compact arcs: in "a1 1 0 01.5.5" the
    // flags are 0 and 1 and the end point is .5 .5, where number() would have read 01.5 as one
    // value.
    skip_separators();
    if (peek() != '0' && peek() != '1') return std::nullopt;
    const bool value = peek() == '1';
    advance();
    return value;
  }

 private:
  void skip_spaces() {
    while (!text_.empty() && is_space(text_.front())) text_.remove_prefix(1);
  }
  std::string_view text_;
};

// The whole text must be one number. Anything left over, such as the "%" of "50%", gives no value.
std::optional<double> parse_number(std::string_view text) {
  NumberReader reader(trim(text));
  const std::optional<double> value = reader.number();
  if (!value || !reader.at_end()) return std::nullopt;
  return value;
}

// A length in user units: a number, or one with "px". Other units and
// percentages are the library's.
std::optional<double> parse_length(std::string_view text) {
  text = trim(text);
  // Other units need no test of their own: "2em" reads as 2 with "em" left over, which
  // parse_number refuses.
  if (text.ends_with("px")) text.remove_suffix(2);
  return parse_number(text);
}

// 0…1, clamped as the library does.
std::optional<double> parse_opacity(std::string_view text) {
  const std::optional<double> value = parse_number(text);
  if (!value) return std::nullopt;
  return std::clamp(*value, 0.0, 1.0);
}

// A paint: none, or a colour. The colour property is never set in the
// documents drawn here, so currentColor is its initial value, black.
struct Paint {
  std::optional<OutlineColour> colour;  // none when empty
};

// Two levels of absence: no value means the paint is not supported, while a Paint without a colour
// is the valid "none".
std::optional<Paint> parse_paint(std::string_view text) {
  text = trim(text);
  if (text == "none") return Paint{};
  if (text == "currentColor" || text == "black") return Paint{OutlineColour{0, 0, 0, 1}};
  if (text == "white") return Paint{OutlineColour{1, 1, 1, 1}};
  if (!text.starts_with('#') || (text.size() != 4 && text.size() != 7)) return std::nullopt;
  std::array<int, 3> channels{};
  const bool short_form = text.size() == 4;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string_view digits = short_form ? text.substr(1 + i, 1) : text.substr(1 + 2 * i, 2);
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // Both digits of a pair must be consumed; for "1g" from_chars succeeds after the "1", and only
    // the end check catches it.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    // Multiplying by 17 repeats a hex digit: in "#f80", f is 15 × 17 = 255 and 8 is 8 × 17 = 136,
    // the same as "#ff8800".
    channels[i] = short_form ? value * 17 : value;
  }
  return Paint{OutlineColour{channels[0] / 255.0, channels[1] / 255.0, channels[2] / 255.0, 1}};
}

// x' = a x + c y + e, y' = b x + d y + f.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  // Applies this transform first and `outer` to its result. The order matters: a scale by 2 then a
  // translation by 10 takes x = 1 to 12, while the translation then the scale takes it to 22.
  Affine then(const Affine& outer) const {
    return {outer.a * a + outer.c * b, outer.b * a + outer.d * b, outer.a * c + outer.c * d,
            outer.b * c + outer.d * d, outer.a * e + outer.c * f + outer.e, outer.b * e + outer.d * f + outer.f};
  }
  OutlinePoint apply(OutlinePoint p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }

  // A rotation, uniform scale and maybe a reflection: a stroke drawn after
  // it is the stroke of the transformed path with the width scaled.
  bool is_similarity() const {
    // Sines and cosines are rounded, so equal entries may differ in their last bits; the tolerance
    // grows with the largest entry.
    const double tolerance = 1e-9 * std::max({std::abs(a), std::abs(b), std::abs(c), std::abs(d), 1.0});
    // The first pair of tests matches a rotation with a scale, the second one with a reflection:
    // scale(1, -1) has a = -d and b = c = 0 and passes, scale(2, 3) passes neither.
    return (std::abs(a - d) <= tolerance && std::abs(b + c) <= tolerance) ||
           (std::abs(a + d) <= tolerance && std::abs(b - c) <= tolerance);
  }
  // The square root of the area factor, which for a similarity is the factor on lengths: matrix(0
  // 3 -3 0 0 0) has determinant 9 and so gives 3.
  double scale_factor() const { return std::sqrt(std::abs(a * d - b * c)); }
};

// Reads functions from left to right and folds each into `result`. Empty text gives the identity;
// an unknown name or a wrong number of arguments gives no value.
std::optional<Affine> parse_transform(std::string_view text) {
  Affine result;
  text = trim(text);
  while (!text.empty()) {
    const std::size_t open = text.find('(');
    const std::size_t close = text.find(')');
    // A ")" ahead of the first "(" would make the length of the argument text below wrap around.
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    const std::string_view name = trim(text.substr(0, open));
    NumberReader reader(text.substr(open + 1, close - open - 1));
    std::vector<double> values;
    while (!reader.at_end()) {
      const std::optional<double> value = reader.number();
      // Six is the most that a function here takes, so a seventh value is refused before it is
      // stored.
      if (!value || values.size() == 6) return std::nullopt;
      values.push_back(*value);
    }
    const std::size_t count = values.size();
    Affine step;
    if (name == "matrix" && count == 6) {
      step = {values[0], values[1], values[2], values[3], values[4], values[5]};
    } else if (name == "translate" && (count == 1 || count == 2)) {
      step = {1, 0, 0, 1, values[0], count == 2 ? values[1] : 0};
    } else if (name == "scale" && (count == 1 || count == 2)) {
      // A single value scales both axes.
      step = {values[0], 0, 0, count == 2 ? values[1] : values[0], 0, 0};
    } else if (name == "rotate" && (count == 1 || count == 3)) {
      const double radians = values[0] * std::numbers::pi / 180;
      const Affine rotation{std::cos(radians), std::sin(radians), -std::sin(radians), std::cos(radians), 0, 0};
      if (count == 1) {
        step = rotation;
      } else {
        // Moves the centre to the origin, turns, and moves it back: rotate(90 10 0) takes (11, 0)
        // to (1, 0), then (0, 1), then (10, 1).
        step = Affine{1, 0, 0, 1, -values[1], -values[2]}.then(rotation).then(Affine{1, 0, 0, 1, values[1], values[2]});
      }
    } else if (name == "skewX" && count == 1) {
      step = {1, 0, std::tan(values[0] * std::numbers::pi / 180), 1, 0, 0};
    } else if (name == "skewY" && count == 1) {
      step = {1, std::tan(values[0] * std::numbers::pi / 180), 0, 1, 0, 0};
    } else {
      return std::nullopt;
    }
    // Listed transforms apply right to left: the last one acts on the points first.
    result = step.then(result);
    text = trim(text.substr(close + 1));
    // At most one comma between functions; a second one ends up in the next function's name, which
    // then matches nothing.
    if (!text.empty() && text.front() == ',') text = trim(text.substr(1));
  }
  return result;
}

// ---------------------------------------------------------------------------
// Paths.

// Builds subpaths in user units; zero-length segments are dropped (FreeType's
// stroker draws nothing sensible for them).
class PathBuilder {
 public:
  // Stores the subpath before it, if that has segments. A move with nothing drawn after it leaves
  // no trace: "M1 1 M2 2 L3 3" yields a single subpath starting at (2, 2).
  void move_to(OutlinePoint p) {
    finish();
    current_ = {p, {}, false};
    open_ = true;
    dropped_zero_length_ = false;
  }
  void line_to(OutlinePoint p) {
    ensure_open();
    if (p == last()) {
      dropped_zero_length_ = true;
      return;
    }
    current_.segments.push_back({false, {}, {}, p});
  }
  void cubic_to(OutlinePoint c1, OutlinePoint c2, OutlinePoint p) {
    ensure_open();
    // The controls must coincide as well: a cubic that ends where it starts but has a control
    // elsewhere is a loop with length, and is kept.
    if (c1 == last() && c2 == last() && p == last()) {
      dropped_zero_length_ = true;
      return;
    }
    current_.segments.push_back({true, c1, c2, p});
  }
  void close() {
    // After an earlier close no subpath is open, and finish() would return at once; a repeated
    // close then opens an empty one, which finish() discards.
    ensure_open();
    current_.closed = true;
    // Copied first because current_ is replaced below, and the next subpath begins at this point
    // unless a move comes first.
    const OutlinePoint start = current_.start;
    finish();
    // finish() leaves the old segments in current_, so they are cleared here; otherwise a line
    // after the close would be appended to them and the closed subpath stored a second time. open_
    // stays false until something is drawn.
    current_ = {start, {}, false};
  }
  // The current point, as drawing sees it. It is valid after close() too, where it is the closed
  // subpath's start.
  OutlinePoint last() const { return current_.segments.empty() ? current_.start : current_.segments.back().end; }

  // The subpaths; a subpath reduced to nothing by dropped segments is
  // recorded, as round and square caps would draw a dot for it.
  std::vector<OutlineSubpath> take(bool& has_zero_length_subpath) {
    // The last subpath is stored only here when no move or close follows it. The list is moved
    // out, so a builder is taken from once.
    finish();
    has_zero_length_subpath = has_zero_length_subpath_;
    return std::move(subpaths_);
  }

 private:
  // Lets drawing go on after a close without a new move. The mark for dropped segments belongs to
  // one subpath, so it is cleared with each new one.
  void ensure_open() {
    if (!open_) {
      open_ = true;
      dropped_zero_length_ = false;
    }
  }
  void finish() {
    if (!open_) return;
    // A dropped segment counts only if the subpath has nothing else: with other segments left, the
    // stroke and its caps come from those.
    if (!current_.segments.empty()) {
      subpaths_.push_back(current_);
    } else if (dropped_zero_length_) {
      has_zero_length_subpath_ = true;
    }
    open_ = false;
  }

  std::vector<OutlineSubpath> subpaths_;
  OutlineSubpath current_;
  bool open_ = false;
  bool dropped_zero_length_ = false;
  bool has_zero_length_subpath_ = false;
};

// An elliptical arc from the builder's current point, as cubic Béziers of at
// most a quarter turn each (endpoint to centre parameterisation).
void arc_to(PathBuilder& path, double rx, double ry, double x_axis_degrees, bool large_arc, bool sweep,
            OutlinePoint end) {
  // The arc's start is not passed in: it is the builder's last point, which is also where the
  // first cubic below begins.
  const OutlinePoint start = path.last();
  // The centre is found from the chord between the two points; without a chord there is no single
  // ellipse to choose.
  if (start == end) return;
  rx = std::abs(rx);
  ry = std::abs(ry);
  // A flat ellipse becomes a straight line, which also keeps the divisions by rx and ry below away
  // from zero.
  if (rx == 0 || ry == 0) {
    path.line_to(end);
    return;
  }
  const double phi = x_axis_degrees * std::numbers::pi / 180;
  const double cos_phi = std::cos(phi);
  const double sin_phi = std::sin(phi);
  // Half the chord, then turned into the ellipse's own axes: with the chord's midpoint as origin,
  // the start is (x1, y1) and the end is (-x1, -y1).
  const double dx = (start.x - end.x) / 2;
  const double dy = (start.y - end.y) / 2;
  const double x1 = cos_phi * dx + sin_phi * dy;
  const double y1 = -sin_phi * dx + cos_phi * dy;
  // Radii too small to reach the end point grow just enough.
  const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  // For radii of 1 between (0, 0) and (4, 0), lambda is 4 and both radii double to 2. The ellipse
  // then just spans the chord, with its centre at the midpoint.
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const double numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const double denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  // After the radii have grown the numerator should be zero, but rounding can take it slightly
  // below; the clamp keeps the square root real.
  double root = std::sqrt(std::max(0.0, numerator / denominator));
  // Two ellipses of this size pass through both points, and the sign picks one. From (1, 0) to (0,
  // 1) with radii of 1, a small arc has its centre at (0, 0) with `sweep` and at (1, 1) without.
  if (large_arc == sweep) root = -root;
  const double cx1 = root * rx * y1 / ry;
  const double cy1 = -root * ry * x1 / rx;
  const double cx = cos_phi * cx1 - sin_phi * cy1 + (start.x + end.x) / 2;
  const double cy = sin_phi * cx1 + cos_phi * cy1 + (start.y + end.y) / 2;

  // The signed angle from u to v, from -π to π; positive turns from the x axis towards the y axis.
  const auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  const double theta = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
  double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
  // The signed angle takes the shorter way round. If that is against `sweep`, the arc goes the
  // other way: a delta of -π/2 with `sweep` set becomes 3π/2.
  if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
  if (sweep && delta < 0) delta += 2 * std::numbers::pi;

  // The small subtraction keeps a quarter turn that rounding has made slightly larger from being
  // cut in two. A half turn gives 2 pieces and 3π/2 gives 3.
  const int pieces = std::max(1, int(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9)));
  const double step = delta / pieces;
  // The tangent length for a cubic that follows an arc of `step`; for a quarter turn it is about
  // 0.5523, the constant in ellipse_subpath. It has the sign of `step`, so the controls point the
  // right way when the arc runs backwards.
  const double handle = 4.0 / 3.0 * std::tan(step / 4);
  const auto on_ellipse = [&](double t, double along) {
    // The point at angle t, moved `along` times the tangent.
    const double ex = rx * (std::cos(t) - along * std::sin(t));
    // Worked out on the unturned ellipse about the origin; the return line then turns the point by
    // phi and moves it to the centre.
    const double ey = ry * (std::sin(t) + along * std::cos(t));
    return OutlinePoint{cx + cos_phi * ex - sin_phi * ey, cy + sin_phi * ex + cos_phi * ey};
  };
  for (int i = 0; i < pieces; ++i) {
    const double t0 = theta + i * step;
    const double t1 = t0 + step;
    // The last piece ends on the given point itself, not on a rounded copy, so PathBuilder's exact
    // comparisons with last() still work for the segment that follows.
    const OutlinePoint to = i + 1 == pieces ? end : on_ellipse(t1, 0);
    path.cubic_to(on_ellipse(t0, handle), on_ellipse(t1, -handle), to);
  }
}

// Each turn of the loop handles one argument set. The command letter carries over, so further sets
// may leave it out. The first thing that can't be read gives up the whole path rather than keeping
// the part before it.
std::optional<std::vector<OutlineSubpath>> parse_path_data(std::string_view data, bool& has_zero_length_subpath) {
  PathBuilder path;
  NumberReader reader(data);
  char command = '\0';
  OutlinePoint current;
  OutlinePoint subpath_start;
  OutlinePoint last_control;  // the reflected control of S and T
  char previous = '\0';
  while (!reader.at_end()) {
    // A character that starts no number is taken as the command without a check; the switch's
    // default refuses the ones it doesn't know, a stray comma among them.
    if (!reader.next_is_number()) {
      command = reader.peek();
      reader.advance();
    } else if (command == '\0' || command == 'z' || command == 'Z') {
      // A number needs a command before it, and a close takes no arguments that could be repeated.
      return std::nullopt;
    }
    const bool relative = command >= 'a' && command <= 'z';
    // Relative points are measured from `current`, which changes only once a command is complete,
    // so the controls and the end of one relative curve share the same origin.
    const auto point = [&]() -> std::optional<OutlinePoint> {
      const std::optional<double> x = reader.number();
      const std::optional<double> y = reader.number();
      if (!x || !y) return std::nullopt;
      return relative ? OutlinePoint{current.x + *x, current.y + *y} : OutlinePoint{*x, *y};
    };
    switch (command) {
      case 'M':
      case 'm': {
        const std::optional<OutlinePoint> to = point();
        if (!to) return std::nullopt;
        path.move_to(*to);
        current = subpath_start = *to;
        // Further pairs are line-tos.
        command = relative ? 'l' : 'L';
        break;
      }
      case 'L':
      case 'l': {
        const std::optional<OutlinePoint> to = point();
        if (!to) return std::nullopt;
        path.line_to(*to);
        current = *to;
        break;
      }
      case 'H':
      case 'h':
      case 'V':
      case 'v': {
        const std::optional<double> value = reader.number();
        if (!value) return std::nullopt;
        const bool horizontal = command == 'H' || command == 'h';
        // Starts as a copy so that the coordinate the command does not give stays as it was.
        OutlinePoint to = current;
        (horizontal ? to.x : to.y) = relative ? (horizontal ? current.x : current.y) + *value : *value;
        path.line_to(to);
        current = to;
        break;
      }
      case 'C':
      case 'c':
      case 'S':
      case 's': {
        const bool smooth = command == 'S' || command == 's';
        std::optional<OutlinePoint> c1;
        if (smooth) {
          const bool follows_cubic = previous == 'C' || previous == 'c' || previous == 'S' || previous == 's';
          // The control is mirrored through the current point, so the curves join smoothly: at
          // (10, 0) with a last control of (8, 3) it is (12, -3). After any other kind of command
          // it is the current point itself.
          c1 = follows_cubic ? OutlinePoint{2 * current.x - last_control.x, 2 * current.y - last_control.y} : current;
        } else {
          c1 = point();
        }
        const std::optional<OutlinePoint> c2 = point();
        const std::optional<OutlinePoint> to = point();
        if (!c1 || !c2 || !to) return std::nullopt;
        path.cubic_to(*c1, *c2, *to);
        last_control = *c2;
        current = *to;
        break;
      }
      case 'Q':
      case 'q':
      case 'T':
      case 't': {
        const bool smooth = command == 'T' || command == 't';
        std::optional<OutlinePoint> control;
        if (smooth) {
          const bool follows_quadratic = previous == 'Q' || previous == 'q' || previous == 'T' || previous == 't';
          // Here last_control is the quadratic's own control, not one of the cubic's two below, so
          // a run of T commands mirrors the right point. `previous` keeps it apart from a control
          // left by a cubic.
          control = follows_quadratic ? OutlinePoint{2 * current.x - last_control.x, 2 * current.y - last_control.y}
                                      : current;
        } else {
          control = point();
        }
        const std::optional<OutlinePoint> to = point();
        if (!control || !to) return std::nullopt;
        // The cubic with the same curve.
        path.cubic_to({current.x + 2.0 / 3 * (control->x - current.x), current.y + 2.0 / 3 * (control->y - current.y)},
                      {to->x + 2.0 / 3 * (control->x - to->x), to->y + 2.0 / 3 * (control->y - to->y)}, *to);
        last_control = *control;
        current = *to;
        break;
      }
      case 'A':
      case 'a': {
        const std::optional<double> rx = reader.number();
        const std::optional<double> ry = reader.number();
        const std::optional<double> rotation = reader.number();
        const std::optional<bool> large_arc = reader.flag();
        const std::optional<bool> sweep = reader.flag();
        const std::optional<OutlinePoint> to = point();
        if (!rx || !ry || !rotation || !large_arc || !sweep || !to) return std::nullopt;
        arc_to(path, *rx, *ry, *rotation, *large_arc, *sweep, *to);
        current = *to;
        break;
      }
      case 'Z':
      case 'z':
        path.close();
        // Keeps pace with PathBuilder::close(), which also returns to the start, so relative
        // commands after a close measure from there.
        current = subpath_start;
        break;
      default:
        return std::nullopt;
    }
    // After a move this is already the line command put in its place; neither one supplies a
    // control to S or T.
    previous = command;
    // Takes the comma between repeated sets, as in "L1 1,2 2"; the tests at the top of the loop
    // skip only white space and would read it as a command.
    reader.skip_separators();
  }
  return path.take(has_zero_length_subpath);
}

std::optional<std::vector<OutlinePoint>> parse_points(std::string_view text) {
  NumberReader reader(text);
  std::vector<OutlinePoint> points;
  // An odd number of coordinates fails on the missing y, so the list gives no value.
  while (!reader.at_end()) {
    const std::optional<double> x = reader.number();
    const std::optional<double> y = reader.number();
    if (!x || !y) return std::nullopt;
    points.push_back({*x, *y});
  }
  return points;
}

// ---------------------------------------------------------------------------
// Elements.

struct Style {
  // The defaults are what the root starts from: a black fill and no stroke. Child elements start
  // from a copy of their parent's style instead, and so inherit it.
  Paint fill{OutlineColour{0, 0, 0, 1}};
  Paint stroke{};
  double fill_opacity = 1;
  double stroke_opacity = 1;
  double stroke_width = 1;
  FillRule fill_rule = FillRule::NonZero;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  double miter_limit = 4;
};

// What one element says: its style (inherited and its own), its own opacity
// and transform, and the attributes only shapes read.
struct ElementAttributes {
  Style style;
  double opacity = 1;
  Affine transform;
  // Views into strings that expat owns and that last only for the start-element callback, so this
  // must not be stored in a Frame.
  std::vector<std::pair<std::string_view, std::string_view>> geometry;

  std::optional<std::string_view> geometry_value(std::string_view name) const {
    for (const auto& [key, value] : geometry) {
      if (key == name) return value;
    }
    return std::nullopt;
  }
};

// False for an attribute outside the supported part.
bool apply_attribute(ElementAttributes& element, std::string_view name, std::string_view value) {
  Style& style = element.style;
  if (name == "fill" || name == "stroke") {
    const std::optional<Paint> paint = parse_paint(value);
    if (!paint) return false;
    (name == "fill" ? style.fill : style.stroke) = *paint;
  } else if (name == "fill-opacity" || name == "stroke-opacity" || name == "opacity") {
    const std::optional<double> opacity = parse_opacity(value);
    if (!opacity) return false;
    (name == "fill-opacity" ? style.fill_opacity : name == "stroke-opacity" ? style.stroke_opacity : element.opacity) =
        *opacity;
  } else if (name == "stroke-width") {
    const std::optional<double> width = parse_length(value);
    // Zero is valid and means no stroke; add_shape tests for it.
    if (!width || *width < 0) return false;
    style.stroke_width = *width;
  } else if (name == "stroke-miterlimit") {
    const std::optional<double> limit = parse_number(value);
    if (!limit || *limit < 1) return false;
    style.miter_limit = *limit;
  } else if (name == "fill-rule") {
    value = trim(value);
    if (value != "nonzero" && value != "evenodd") return false;
    style.fill_rule = value == "evenodd" ? FillRule::EvenOdd : FillRule::NonZero;
  } else if (name == "stroke-linecap") {
    value = trim(value);
    if (value == "butt") style.cap = LineCap::Butt;
    else if (value == "round") style.cap = LineCap::Round;
    else if (value == "square") style.cap = LineCap::Square;
    else return false;
  } else if (name == "stroke-linejoin") {
    value = trim(value);
    if (value == "miter") style.join = LineJoin::Miter;
    else if (value == "round") style.join = LineJoin::Round;
    else if (value == "bevel") style.join = LineJoin::Bevel;
    else return false;
  } else if (name == "transform") {
    const std::optional<Affine> transform = parse_transform(value);
    if (!transform) return false;
    element.transform = *transform;
  } else if (name == "id" || name == "class" || name == "version" || name == "clip-rule") {
    // No effect here: no style sheet, reference or clip path is drawn here.
  } else {
    // Unknown names are not refused here but kept for whoever reads the element: shape_path and
    // start_document reject a name they don't read, and a group rejects any at all. Attributes
    // with a namespace arrive with its URI in the name, so they are rejected the same way.
    element.geometry.emplace_back(name, value);
  }
  return true;
}

// The path of a basic shape or path element in user units; an empty path
// draws nothing; no value means unsupported.
std::optional<std::vector<OutlineSubpath>> shape_path(std::string_view name, const ElementAttributes& element,
                                                      bool& has_zero_length_subpath) {
  // Only the attributes the shape reads.
  const auto take = [&](std::initializer_list<std::string_view> names) {
    // Only checks names. One attribute outside the list makes the shape unsupported, even if it
    // would have changed nothing.
    for (const auto& [key, value] : element.geometry) {
      if (std::ranges::find(names, key) == names.end()) return false;
    }
    return true;
  };
  const auto length = [&](std::string_view key) -> std::optional<double> {
    const std::optional<std::string_view> value = element.geometry_value(key);
    // A missing attribute is zero, but one that can't be read has no value, which the callers
    // treat as unsupported.
    return value ? parse_length(*value) : std::optional<double>(0.0);
  };

  PathBuilder path;

  if (name == "path") {
    if (!take({"d"})) return std::nullopt;
    return parse_path_data(element.geometry_value("d").value_or(""), has_zero_length_subpath);
  }
  if (name == "rect") {
    if (!take({"x", "y", "width", "height", "rx", "ry"})) return std::nullopt;
    const auto x = length("x"), y = length("y"), width = length("width"), height = length("height");
    if (!x || !y || !width || !height || *width < 0 || *height < 0) return std::nullopt;
    // A radius not given is -1: one given stands for both; each is at most half the side.
    const auto radius = [&](std::string_view key) -> std::optional<double> {
      // The marker can't be confused with a given radius, since negative ones are refused below.
      if (!element.geometry_value(key)) return -1.0;
      const std::optional<double> value = length(key);
      if (!value || *value < 0) return std::nullopt;
      return value;
    };
    const std::optional<double> rx = radius("rx");
    const std::optional<double> ry = radius("ry");
    if (!rx || !ry) return std::nullopt;
    if (*width == 0 || *height == 0) return std::vector<OutlineSubpath>{};
    // With rx = 3, no ry, and a rectangle of 20 × 4, both radii start as 3, and the limits of 10
    // and 2 make them 3 and 2.
    double radius_x = std::min(*rx >= 0 ? *rx : std::max(*ry, 0.0), *width / 2);
    double radius_y = std::min(*ry >= 0 ? *ry : std::max(*rx, 0.0), *height / 2);
    // One zero radius leaves no curve, so the corners become square; the arcs below are then
    // skipped and the lines meet at the corners.
    if (radius_x == 0 || radius_y == 0) radius_x = radius_y = 0;
    const double left = *x, top = *y, right = *x + *width, bottom = *y + *height;
    // Starts after the top left corner and runs clockwise as seen with y down. Where the radii use
    // up a whole side, that line has no length and the builder drops it.
    path.move_to({left + radius_x, top});
    path.line_to({right - radius_x, top});
    if (radius_x > 0) arc_to(path, radius_x, radius_y, 0, false, true, {right, top + radius_y});
    path.line_to({right, bottom - radius_y});
    if (radius_x > 0) arc_to(path, radius_x, radius_y, 0, false, true, {right - radius_x, bottom});
    path.line_to({left + radius_x, bottom});
    if (radius_x > 0) arc_to(path, radius_x, radius_y, 0, false, true, {left, bottom - radius_y});
    path.line_to({left, top + radius_y});
    if (radius_x > 0) arc_to(path, radius_x, radius_y, 0, false, true, {left + radius_x, top});
    path.close();
  } else if (name == "circle") {
    if (!take({"cx", "cy", "r"})) return std::nullopt;
    const auto cx = length("cx"), cy = length("cy"), r = length("r");
    if (!cx || !cy || !r || *r < 0) return std::nullopt;
    // A zero radius falls through to the empty builder below, so the circle is supported but draws
    // nothing.
    if (*r > 0) return std::vector{ellipse_subpath({*cx, *cy}, *r, *r)};
  } else if (name == "ellipse") {
    // Both radii given: a missing one means "auto", which the library handles.
    if (!take({"cx", "cy", "rx", "ry"}) || !element.geometry_value("rx") || !element.geometry_value("ry")) {
      return std::nullopt;
    }
    const auto cx = length("cx"), cy = length("cy"), rx = length("rx"), ry = length("ry");
    if (!cx || !cy || !rx || !ry || *rx < 0 || *ry < 0) return std::nullopt;
    if (*rx > 0 && *ry > 0) return std::vector{ellipse_subpath({*cx, *cy}, *rx, *ry)};
  } else if (name == "line") {
    if (!take({"x1", "y1", "x2", "y2"})) return std::nullopt;
    const auto x1 = length("x1"), y1 = length("y1"), x2 = length("x2"), y2 = length("y2");
    if (!x1 || !y1 || !x2 || !y2) return std::nullopt;
    path.move_to({*x1, *y1});
    // If both ends coincide the builder drops the line and reports it through
    // has_zero_length_subpath, which add_shape checks against the caps.
    path.line_to({*x2, *y2});
  } else if (name == "polyline" || name == "polygon") {
    if (!take({"points"})) return std::nullopt;
    const std::optional<std::vector<OutlinePoint>> points = parse_points(element.geometry_value("points").value_or(""));
    if (!points) return std::nullopt;
    if (!points->empty()) {
      path.move_to(points->front());
      for (std::size_t i = 1; i < points->size(); ++i) path.line_to((*points)[i]);
      if (name == "polygon") path.close();
    }
  } else {
    return std::nullopt;
  }
  return path.take(has_zero_length_subpath);
}

// ---------------------------------------------------------------------------
// The document.

class Parser {
 public:
  // expat runs the handlers inside XML_Parse, so the document is complete when that call returns.
  // parser_ dangles after this function, and the state is not reset: one Parser reads one
  // document.
  std::optional<OutlineDocument> parse(std::span<const std::uint8_t> bytes) {
    // XML_Parse takes the length as an int.
    if (bytes.size() > std::size_t(INT_MAX)) return std::nullopt;
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreateNS(nullptr, kNamespaceSeparator),
                                                                        &XML_ParserFree);
    if (!parser) return std::nullopt;
    parser_ = parser.get();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(
        parser_, [](void* self, const XML_Char* name, const XML_Char** attributes) {
          static_cast<Parser*>(self)->start_element(name, attributes);
        },
        [](void* self, const XML_Char*) { static_cast<Parser*>(self)->end_element(); });
    // A document type may declare entities: the library's.
    XML_SetStartDoctypeDeclHandler(parser_, [](void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
      static_cast<Parser*>(self)->unsupported();
    });
    // A processing instruction may attach a style sheet: the library's.
    XML_SetProcessingInstructionHandler(parser_, [](void* self, const XML_Char*, const XML_Char*) {
      static_cast<Parser*>(self)->unsupported();
    });
    const XML_Status status =
        XML_Parse(parser_, reinterpret_cast<const char*>(bytes.data()), int(bytes.size()), XML_TRUE);
    // A stop from unsupported() also makes XML_Parse report an error. document_ is still empty if
    // the outermost element is one that is skipped, such as a title.
    if (status != XML_STATUS_OK || !supported_ || !document_) return std::nullopt;
    return std::move(document_);
  }

 private:
  // One open element that isn't skipped; its children read their style and transform from here.
  struct Frame {
    Style style;
    Affine transform;  // user units to document pixels
    bool layer = false;
    double opacity = 1;
    bool shape = false;  // a shape, whose layer is closed already
  };

  void unsupported() {
    if (!supported_) return;
    supported_ = false;
    // The stop can't be resumed. expat may still deliver a callback after it, such as the end of
    // an empty element, which is why the handlers test supported_ first.
    XML_StopParser(parser_, XML_FALSE);
  }

  void start_element(std::string_view qualified_name, const XML_Char** attributes) {
    if (!supported_) return;
    // Comes before the namespace test, so foreign elements inside a skipped one are accepted. With
    // a child in a title the depth goes 1, 2, 1, 0, and drawing resumes at 0.
    if (skipped_depth_ > 0) {
      ++skipped_depth_;
      return;
    }
    if (!qualified_name.starts_with(kSvgNamespace)) return unsupported();
    const std::string_view name = qualified_name.substr(kSvgNamespace.size());
    if (name == "title" || name == "desc" || name == "metadata") {
      // Not drawn, whatever they hold.
      skipped_depth_ = 1;
      return;
    }
    // document_ is set by the root and stays set while parsing. Well-formed XML has a single
    // outermost element, so for any other element here frames_ is not empty.
    const bool root = !document_;
    // Refuses another outermost element, a nested svg, and anything inside a shape apart from the
    // skipped elements above.
    if (root != (name == "svg") || (!root && frames_.back().shape)) return unsupported();

    // Style is inherited by copying; opacity and transform start afresh, because the parent's
    // opacity belongs to its layer and its transform is joined on below.
    ElementAttributes element{root ? Style{} : frames_.back().style, 1, {}, {}};
    for (const XML_Char** attribute = attributes; *attribute != nullptr; attribute += 2) {
      if (!apply_attribute(element, attribute[0], attribute[1])) return unsupported();
    }

    // The element's own transform acts on its points first, then the parent's, which already leads
    // to document pixels.
    Frame frame{element.style, element.transform.then(root ? Affine{} : frames_.back().transform), element.opacity < 1,
                element.opacity, !root && name != "g"};
    if (root) {
      if (!start_document(element, frame)) return unsupported();
    } else if (name != "g") {
      if (!add_shape(name, element, frame)) return unsupported();
    } else if (!element.geometry.empty()) {
      return unsupported();
    } else if (frame.layer) {
      // The matching EndLayer comes from end_element, which finds `layer` in the frame pushed
      // below.
      document_->steps.emplace_back(BeginLayer{});
    }
    frames_.push_back(frame);
  }

  void end_element() {
    if (!supported_) return;
    if (skipped_depth_ > 0) {
      --skipped_depth_;
      return;
    }
    // Frames open and close in pairs, so each BeginLayer gets its EndLayer; draw_outline_document
    // relies on this when it takes the innermost layer off its stack.
    if (frames_.back().layer && !frames_.back().shape) document_->steps.emplace_back(EndLayer{frames_.back().opacity});
    frames_.pop_back();
  }

  // The root's size in pixels and its view box (scaled to fit, centred).
  bool start_document(const ElementAttributes& element, Frame& frame) {
    // The root's presentation attributes have no such limit: they are in its style and are
    // inherited by what it contains.
    if (element.opacity < 1 || element.transform.a != 1 || element.transform.b != 0 || element.transform.c != 0 ||
        element.transform.d != 1 || element.transform.e != 0 || element.transform.f != 0) {
      return false;
    }
    std::optional<double> width;
    std::optional<double> height;
    std::optional<std::array<double, 4>> view_box;
    for (const auto& [key, value] : element.geometry) {
      if (key == "width") {
        width = parse_length(value);
        if (!width) return false;
      } else if (key == "height") {
        height = parse_length(value);
        if (!height) return false;
      } else if (key == "viewBox") {
        NumberReader reader(value);
        std::array<double, 4> box{};
        for (double& number : box) {
          const std::optional<double> read = reader.number();
          if (!read) return false;
          number = *read;
        }
        // A box without area is refused, as its sides are divisors in the scale below.
        if (!reader.at_end() || box[2] <= 0 || box[3] <= 0) return false;
        view_box = box;
      } else {
        return false;
      }
    }
    if (!width || !height || !(*width > 0) || !(*height > 0)) return false;
    Affine fit;
    if (view_box) {
      const auto [min_x, min_y, box_width, box_height] = *view_box;
      // The smaller ratio fits the whole box. For a size of 100 × 50 and a view box of 0 0 20 20
      // the ratios are 5 and 2.5, so the scale is 2.5 and the 50 pixels left over in width put 25
      // on each side.
      const double scale = std::min(*width / box_width, *height / box_height);
      fit = {scale, 0, 0, scale, (*width - box_width * scale) / 2 - min_x * scale,
             (*height - box_height * scale) / 2 - min_y * scale};
    }
    // Replaces the identity that start_element put there; without a view box, user units are
    // document pixels.
    frame.transform = fit;
    frame.layer = false;
    // From here on start_element no longer takes an element for the root.
    document_ = OutlineDocument{*width, *height, {}};
    return true;
  }

  // False makes the document unsupported. A shape that simply shows nothing returns true and adds
  // no steps.
  bool add_shape(std::string_view name, const ElementAttributes& element, const Frame& frame) {
    bool has_zero_length_subpath = false;
    std::optional<std::vector<OutlineSubpath>> path = shape_path(name, element, has_zero_length_subpath);
    if (!path) return false;
    const Style& style = element.style;
    OutlineShape shape;
    // A line has no inside to fill.
    if (style.fill.colour && name != "line") {
      OutlineColour colour = *style.fill.colour;
      colour.alpha *= style.fill_opacity;
      shape.fill = OutlineFill{colour, style.fill_rule};
    }
    if (style.stroke.colour && style.stroke_width > 0) {
      // The stroke is drawn after the path is transformed and has a single width, which can't
      // express the uneven stroke that a skew or unequal scales would give.
      if (!frame.transform.is_similarity()) return false;
      // The builder has already dropped that subpath, so its dot could not be drawn; butt caps
      // draw none.
      if (has_zero_length_subpath && style.cap != LineCap::Butt) return false;
      OutlineColour colour = *style.stroke.colour;
      colour.alpha *= style.stroke_opacity;
      // Only the width is scaled: 2 units under a scale of 2.5 become 5 document pixels. The miter
      // limit is a ratio and stays the same.
      shape.stroke = OutlineStroke{colour, style.stroke_width * frame.transform.scale_factor(), style.cap, style.join,
                                   style.miter_limit};
    }
    // Comes after the checks above, so an unsupported stroke is refused even on a shape that would
    // not be seen.
    if ((!shape.fill && !shape.stroke) || path->empty() || element.opacity == 0) return true;
    // Coordinates far outside any raster (or overflowed by a transform or
    // an arc's radii) are the library's.
    bool in_range = !shape.stroke || std::abs(shape.stroke->width) < kLargestCoordinate;
    const auto place = [&](OutlinePoint& p) {
      p = frame.transform.apply(p);
      // Written as "less than" so that a not-a-number fails too.
      in_range = in_range && std::abs(p.x) < kLargestCoordinate && std::abs(p.y) < kLargestCoordinate;
    };
    for (OutlineSubpath& subpath : *path) {
      place(subpath.start);
      for (OutlineSegment& segment : subpath.segments) {
        // Straight segments pass through here as well, although drawing reads the controls only of
        // cubic ones.
        place(segment.control1);
        place(segment.control2);
        place(segment.end);
      }
    }
    if (!in_range) return false;
    shape.path = std::move(*path);
    // Fill and stroke share one layer, so the opacity applies to the finished shape and the fill
    // does not show through the inner half of the stroke.
    if (frame.layer) document_->steps.emplace_back(BeginLayer{});
    document_->steps.emplace_back(std::move(shape));
    if (frame.layer) document_->steps.emplace_back(EndLayer{frame.opacity});
    return true;
  }

  XML_Parser parser_ = nullptr;
  std::optional<OutlineDocument> document_;
  // The open elements from the root inwards, without the skipped ones.
  std::vector<Frame> frames_;
  // Open elements from the outermost skipped one inwards; zero while drawing.
  int skipped_depth_ = 0;
  bool supported_ = true;
};

}  // namespace

// No value stands for malformed XML as well as for an unsupported document; the caller can't tell
// them apart.
std::optional<OutlineDocument> parse_outline_document(std::span<const std::uint8_t> bytes) {
  return Parser().parse(bytes);
}

}  // namespace zuda::svg
