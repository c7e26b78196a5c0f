// Drawing for outline_svg.h. A fill is scan-converted from the shape's path;
// a stroke with round joins from rectangles and discs that make it up, any
// other stroke from its outline by FreeType's stroker. Each covered pixel is
// composited source-over onto the current layer in premultiplied 8-bit
// colour. A layer (group or shape opacity) is a cleared pixmap of its own,
// composited onto the one below at its end.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "svg/outline_svg.h"

namespace zuda::svg {
namespace {

// One FreeType library per thread: the renderer is used from the main thread
// and from background tasks, and a library is not shared between threads.
class FreeTypeLibrary {
 public:
  FreeTypeLibrary() {
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
  }
  ~FreeTypeLibrary() {
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  FreeTypeLibrary(const FreeTypeLibrary&) = delete;
  FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
  FT_Library get() const { return library_; }

 private:
  FT_Library library_ = nullptr;
};

FT_Library thread_library() {
  thread_local const FreeTypeLibrary library;
  return library.get();
}

// a × b / 255, rounded.
std::uint8_t multiply(unsigned a, unsigned b) {
  const unsigned t = a * b + 128;
  return std::uint8_t((t + (t >> 8)) >> 8);
}

// Composites the premultiplied BGRA `source`, weighted by `weight` (0…255),
// over the premultiplied BGRA `pixel`.
void blend_over(std::uint8_t* pixel, const std::uint8_t* source, unsigned weight) {
  std::array<std::uint8_t, 4> weighted{};
  for (std::size_t c = 0; c < 4; ++c) weighted[c] = multiply(source[c], weight);
  const unsigned keep = 255u - weighted[3];
  for (std::size_t c = 0; c < 4; ++c) pixel[c] = std::uint8_t(weighted[c] + multiply(pixel[c], keep));
}

// Scan conversion. FreeType's own rasteriser sums signed areas per pixel,
// so where two contours of one outline overlap inside a pixel (a stroke's
// borders at every join, the strokes of a path's subpaths where they meet)
// it counts the pixel twice: edges come out dark and small holes fill in.
// Coverage here is sampled on kSubrows lines per pixel row instead, each
// with its own winding, and is exact across each line.
constexpr int kSubrows = 15;

// A line of the outline in device pixels, y down, y0 < y1.
struct Edge {
  double x0, y0, x1, y1;
  int winding;  // +1 when the outline runs down it, -1 up
};

// Cuts curves into lines within this distance of them (FreeType's own
// flattening allows a tenth of a pixel, which makes small circles octagons).
constexpr double kFlatness = 1.0 / 32;  // pixels

// Calls `emit` with the points that cut a quadratic or cubic curve from
// `current` through `controls` into lines within kFlatness of it, in equal
// steps in t, the last one the curve's end.
template <typename Emit>
void flatten_curve(OutlinePoint current, std::span<const OutlinePoint> controls, Emit&& emit) {
  std::array<OutlinePoint, 4> p{current};
  std::ranges::copy(controls, p.begin() + 1);
  const std::size_t degree = controls.size();
  double bend = 0;
  for (std::size_t i = 0; i + 2 <= degree; ++i) {
    bend = std::max(bend, std::hypot(p[i].x - 2 * p[i + 1].x + p[i + 2].x, p[i].y - 2 * p[i + 1].y + p[i + 2].y));
  }
  // A step of 1/n strays at most degree (degree - 1) bend / (8 n²) from its chord.
  const double steps = std::ceil(std::sqrt(double(degree * (degree - 1)) * bend / (8 * kFlatness)));
  const int count = int(std::clamp(steps, 1.0, 256.0));
  for (int i = 1; i < count; ++i) {
    const double t = double(i) / count;
    const double u = 1 - t;
    if (degree == 2) {
      emit(OutlinePoint{u * u * p[0].x + 2 * u * t * p[1].x + t * t * p[2].x,
                        u * u * p[0].y + 2 * u * t * p[1].y + t * t * p[2].y});
    } else {
      emit(OutlinePoint{u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x,
                        u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y});
    }
  }
  emit(controls.back());
}

// Collects the edges of closed contours, in device pixels, y down.
class EdgeBuilder {
 public:
  void move_to(OutlinePoint to) {
    close();
    start_ = current_ = to;
  }
  void line_to(OutlinePoint to) {
    if (to.y != current_.y) {
      edges_.push_back(to.y > current_.y ? Edge{current_.x, current_.y, to.x, to.y, 1}
                                         : Edge{to.x, to.y, current_.x, current_.y, -1});
    }
    current_ = to;
  }
  void curve_to(std::span<const OutlinePoint> controls) {
    flatten_curve(current_, controls, [&](OutlinePoint to) { line_to(to); });
  }
  std::vector<Edge> take() {
    close();
    return std::move(edges_);
  }

 private:
  void close() { line_to(start_); }

  std::vector<Edge> edges_;
  OutlinePoint start_;
  OutlinePoint current_;
};

std::vector<Edge> path_edges(const std::vector<OutlineSubpath>& path, double scale) {
  const auto device = [&](OutlinePoint p) { return OutlinePoint{p.x * scale, p.y * scale}; };
  EdgeBuilder builder;
  for (const OutlineSubpath& subpath : path) {
    builder.move_to(device(subpath.start));
    for (const OutlineSegment& segment : subpath.segments) {
      if (segment.cubic) {
        const std::array controls{device(segment.control1), device(segment.control2), device(segment.end)};
        builder.curve_to(controls);
      } else {
        builder.line_to(device(segment.end));
      }
    }
  }
  return builder.take();
}

// FreeType's points: 26.6 fixed point, y up.
FT_Vector to_fixed(OutlinePoint device) {
  return {FT_Pos(std::lround(device.x * 64)), FT_Pos(std::lround(-device.y * 64))};
}
OutlinePoint from_fixed(const FT_Vector& v) { return {double(v.x) / 64, -double(v.y) / 64}; }

std::optional<std::vector<Edge>> outline_edges(const FT_Outline& outline) {
  static constexpr FT_Outline_Funcs kFunctions{
      .move_to = [](const FT_Vector* to, void* user) {
        static_cast<EdgeBuilder*>(user)->move_to(from_fixed(*to));
        return 0;
      },
      .line_to = [](const FT_Vector* to, void* user) {
        static_cast<EdgeBuilder*>(user)->line_to(from_fixed(*to));
        return 0;
      },
      .conic_to = [](const FT_Vector* control, const FT_Vector* to, void* user) {
        const std::array controls{from_fixed(*control), from_fixed(*to)};
        static_cast<EdgeBuilder*>(user)->curve_to(controls);
        return 0;
      },
      .cubic_to = [](const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
        const std::array controls{from_fixed(*control1), from_fixed(*control2), from_fixed(*to)};
        static_cast<EdgeBuilder*>(user)->curve_to(controls);
        return 0;
      },
      .shift = 0,
      .delta = 0,
  };
  EdgeBuilder builder;
  if (FT_Outline_Decompose(const_cast<FT_Outline*>(&outline), &kFunctions, &builder) != 0) return std::nullopt;
  return builder.take();
}

// Adds `weight` times the part of each pixel of `row` that [from, to) covers.
void add_span(std::vector<double>& row, double from, double to, double weight) {
  const double width = double(row.size() - 1);
  from = std::clamp(from, 0.0, width);
  to = std::clamp(to, 0.0, width);
  if (!(to > from)) return;
  const std::size_t first = std::size_t(from);
  const std::size_t last = std::size_t(to);
  if (first == last) {
    row[first] += (to - from) * weight;
    return;
  }
  row[first] += (double(first + 1) - from) * weight;
  for (std::size_t x = first + 1; x < last; ++x) row[x] += weight;
  row[last] += (to - double(last)) * weight;
}

// Composites `colour` (premultiplied) over `layer` where the edges cover it.
void fill_edges(std::vector<Edge> edges, FillRule rule, const std::array<std::uint8_t, 4>& colour, Pixmap& layer) {
  if (edges.empty()) return;
  std::ranges::sort(edges, {}, &Edge::y0);
  const double top = std::max(0.0, std::floor(edges.front().y0));
  double bottom = 0;
  for (const Edge& edge : edges) bottom = std::max(bottom, edge.y1);
  bottom = std::min(double(layer.height), std::ceil(bottom));

  std::vector<double> coverage(std::size_t(layer.width) + 1);
  std::vector<const Edge*> active;
  std::vector<std::pair<double, int>> crossings;
  std::size_t next = 0;
  for (std::uint32_t y = std::uint32_t(top); y < std::uint32_t(bottom); ++y) {
    std::ranges::fill(coverage, 0.0);
    for (int subrow = 0; subrow < kSubrows; ++subrow) {
      const double sample_y = y + (subrow + 0.5) / kSubrows;
      while (next < edges.size() && edges[next].y0 <= sample_y) active.push_back(&edges[next++]);
      std::erase_if(active, [&](const Edge* edge) { return edge->y1 <= sample_y; });
      crossings.clear();
      for (const Edge* edge : active) {
        if (edge->y0 > sample_y) continue;
        const double x = edge->x0 + (sample_y - edge->y0) * (edge->x1 - edge->x0) / (edge->y1 - edge->y0);
        crossings.emplace_back(x, edge->winding);
      }
      std::ranges::sort(crossings);
      int winding = 0;
      for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
        winding += crossings[i].second;
        const bool inside = rule == FillRule::EvenOdd ? (winding & 1) != 0 : winding != 0;
        if (inside) add_span(coverage, crossings[i].first, crossings[i + 1].first, 1.0 / kSubrows);
      }
    }
    std::uint8_t* pixel = layer.premultiplied_bgra.data() + std::size_t(y) * layer.width * 4;
    for (std::uint32_t x = 0; x < layer.width; ++x, pixel += 4) {
      const unsigned cover = unsigned(std::lround(std::min(coverage[x], 1.0) * 255));
      if (cover == 0) continue;
      blend_over(pixel, colour.data(), cover);
    }
  }
}

std::array<std::uint8_t, 4> premultiplied_bgra(const OutlineColour& colour) {
  const double alpha = std::clamp(colour.alpha, 0.0, 1.0);
  const auto channel = [&](double value) { return std::uint8_t(std::lround(std::clamp(value, 0.0, 1.0) * alpha * 255)); };
  return {channel(colour.blue), channel(colour.green), channel(colour.red), channel(1)};
}

// A disc of radius r (round caps) or a square of side 2r along the
// subpath's direction (square caps): the caps of a subpath too short to
// stroke, in the subpath's units.
std::vector<OutlineSubpath> dot(const OutlineSubpath& subpath, double r, LineCap cap) {
  const OutlinePoint centre = subpath.start;
  if (cap == LineCap::Round) return {ellipse_subpath(centre, r, r)};
  OutlinePoint direction{1, 0};
  for (const OutlineSegment& segment : subpath.segments) {
    const double dx = segment.end.x - centre.x, dy = segment.end.y - centre.y;
    const double length = std::hypot(dx, dy);
    if (length > 0) {
      direction = {dx / length, dy / length};
      break;
    }
  }
  const OutlinePoint along{direction.x * r, direction.y * r};
  const OutlinePoint across{-direction.y * r, direction.x * r};
  const auto corner = [&](double a, double b) {
    return OutlinePoint{centre.x + a * along.x + b * across.x, centre.y + a * along.y + b * across.y};
  };
  return {OutlineSubpath{corner(-1, -1),
                         {{false, {}, {}, corner(1, -1)}, {false, {}, {}, corner(1, 1)}, {false, {}, {}, corner(-1, 1)}},
                         true}};
}

// A stroke with round joins, in device pixels: a rectangle along each line
// (curves cut into lines) and a disc at each vertex, and caps at the ends of
// open subpaths. That is the stroke exactly; FreeType's stroker, for one,
// notches the inside of sharp turns on segments shorter than the width.
std::vector<OutlineSubpath> round_join_stroke(const std::vector<OutlineSubpath>& path, const OutlineStroke& stroke,
                                              double scale) {
  const double r = stroke.width * scale / 2;
  const auto device = [&](OutlinePoint p) { return OutlinePoint{p.x * scale, p.y * scale}; };
  std::vector<OutlineSubpath> pieces;
  for (const OutlineSubpath& user_subpath : path) {
    OutlineSubpath subpath{device(user_subpath.start), user_subpath.segments, user_subpath.closed};
    for (OutlineSegment& segment : subpath.segments) {
      segment = {segment.cubic, device(segment.control1), device(segment.control2), device(segment.end)};
    }
    std::vector<OutlinePoint> points{subpath.start};
    const auto add = [&](OutlinePoint p) {
      if (p != points.back()) points.push_back(p);
    };
    for (const OutlineSegment& segment : subpath.segments) {
      if (segment.cubic) {
        const std::array controls{segment.control1, segment.control2, segment.end};
        flatten_curve(points.back(), controls, add);
      } else {
        add(segment.end);
      }
    }
    if (subpath.closed) add(points.front());
    if (points.size() < 2) {
      if (stroke.cap != LineCap::Butt) std::ranges::move(dot(subpath, r, stroke.cap), std::back_inserter(pieces));
      continue;
    }
    const bool capped = !subpath.closed;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      OutlinePoint a = points[i];
      OutlinePoint b = points[i + 1];
      const double length = std::hypot(b.x - a.x, b.y - a.y);
      const OutlinePoint along{(b.x - a.x) / length * r, (b.y - a.y) / length * r};
      if (capped && stroke.cap == LineCap::Square) {
        if (i == 0) a = {a.x - along.x, a.y - along.y};
        if (i + 2 == points.size()) b = {b.x + along.x, b.y + along.y};
      }
      // Turning clockwise: along, then across to the right.
      const OutlinePoint right{-along.y, along.x};
      pieces.push_back({{a.x - right.x, a.y - right.y},
                        {{false, {}, {}, {b.x - right.x, b.y - right.y}},
                         {false, {}, {}, {b.x + right.x, b.y + right.y}},
                         {false, {}, {}, {a.x + right.x, a.y + right.y}}},
                        true});
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
      const bool end = i == 0 || i + 1 == points.size();
      if (end && capped && stroke.cap != LineCap::Round) continue;
      pieces.push_back(ellipse_subpath(points[i], r, r));
    }
  }
  return pieces;
}

struct StrokerDeleter {
  void operator()(FT_Stroker stroker) const { FT_Stroker_Done(stroker); }
};

bool draw_stroke(FT_Library library, const std::vector<OutlineSubpath>& path, const OutlineStroke& stroke,
                 double scale, Pixmap& layer) {
  if (stroke.join == LineJoin::Round) {
    fill_edges(path_edges(round_join_stroke(path, stroke, scale), 1), FillRule::NonZero,
               premultiplied_bgra(stroke.colour), layer);
    return true;
  }
  FT_Stroker raw = nullptr;
  if (FT_Stroker_New(library, &raw) != 0) return false;
  const std::unique_ptr<FT_StrokerRec_, StrokerDeleter> stroker(raw);
  const FT_Stroker_LineCap cap = stroke.cap == LineCap::Round    ? FT_STROKER_LINECAP_ROUND
                                 : stroke.cap == LineCap::Square ? FT_STROKER_LINECAP_SQUARE
                                                                 : FT_STROKER_LINECAP_BUTT;
  // A miter over the limit becomes a bevel, as in SVG.
  const FT_Stroker_LineJoin join = stroke.join == LineJoin::Round   ? FT_STROKER_LINEJOIN_ROUND
                                   : stroke.join == LineJoin::Bevel ? FT_STROKER_LINEJOIN_BEVEL
                                                                    : FT_STROKER_LINEJOIN_MITER_FIXED;
  FT_Stroker_Set(raw, FT_Fixed(std::lround(stroke.width * scale * 32)), cap, join,
                 FT_Fixed(std::lround(stroke.miter_limit * 65536)));

  const auto device = [&](OutlinePoint p) { return OutlinePoint{p.x * scale, p.y * scale}; };
  // Subpaths that shrink to one point in 26.6 (the stroker can't take them),
  // drawn as their caps.
  std::vector<OutlineSubpath> dots;
  for (const OutlineSubpath& subpath : path) {
    FT_Vector start = to_fixed(device(subpath.start));
    const auto at_start = [&](OutlinePoint p) {
      const FT_Vector v = to_fixed(device(p));
      return v.x == start.x && v.y == start.y;
    };
    const bool is_dot = std::ranges::all_of(subpath.segments, [&](const OutlineSegment& segment) {
      return at_start(segment.end) && (!segment.cubic || (at_start(segment.control1) && at_start(segment.control2)));
    });
    if (is_dot) {
      if (stroke.cap != LineCap::Butt) std::ranges::move(dot(subpath, stroke.width / 2, stroke.cap), std::back_inserter(dots));
      continue;
    }
    if (FT_Stroker_BeginSubPath(raw, &start, !subpath.closed) != 0) return false;
    FT_Vector last = start;
    bool stroked = true;
    const auto line_to = [&](OutlinePoint to_device) {
      FT_Vector to = to_fixed(to_device);
      if (!stroked || (to.x == last.x && to.y == last.y)) return;
      stroked = FT_Stroker_LineTo(raw, &to) == 0;
      last = to;
    };
    for (const OutlineSegment& segment : subpath.segments) {
      if (segment.cubic) {
        // As lines: FreeType's stroker fills in the inside of tight curves.
        const std::array controls{device(segment.control1), device(segment.control2), device(segment.end)};
        flatten_curve(from_fixed(last), controls, line_to);
      } else {
        line_to(device(segment.end));
      }
    }
    if (!stroked || FT_Stroker_EndSubPath(raw) != 0) return false;
  }
  const std::array<std::uint8_t, 4> colour = premultiplied_bgra(stroke.colour);
  if (!dots.empty()) fill_edges(path_edges(dots, scale), FillRule::NonZero, colour, layer);

  FT_UInt point_count = 0;
  FT_UInt contour_count = 0;
  if (FT_Stroker_GetCounts(raw, &point_count, &contour_count) != 0) return false;
  if (point_count == 0) return true;
  if (point_count > FT_UInt(std::numeric_limits<decltype(FT_Outline::n_points)>::max()) ||
      contour_count > FT_UInt(std::numeric_limits<decltype(FT_Outline::n_contours)>::max())) {
    return false;
  }
  std::vector<FT_Vector> points(point_count);
  std::vector<std::remove_pointer_t<decltype(FT_Outline::tags)>> tags(point_count);
  std::vector<std::remove_pointer_t<decltype(FT_Outline::contours)>> contours(contour_count);
  FT_Outline outline{};
  outline.points = points.data();
  outline.tags = tags.data();
  outline.contours = contours.data();
  FT_Stroker_Export(raw, &outline);
  std::optional<std::vector<Edge>> edges = outline_edges(outline);
  if (!edges) return false;
  // The stroke's borders overlap at joins: nonzero.
  fill_edges(std::move(*edges), FillRule::NonZero, colour, layer);
  return true;
}

void composite_layer(const Pixmap& layer, double opacity, Pixmap& below) {
  const unsigned factor = unsigned(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
  for (std::size_t i = 0; i < layer.premultiplied_bgra.size(); i += 4) {
    blend_over(below.premultiplied_bgra.data() + i, layer.premultiplied_bgra.data() + i, factor);
  }
}

}  // namespace

OutlineSubpath ellipse_subpath(OutlinePoint centre, double rx, double ry) {
  constexpr double kHandle = 0.5522847498307936;  // the cubic handle of a quarter ellipse
  const double hx = kHandle * rx;
  const double hy = kHandle * ry;
  const double x = centre.x;
  const double y = centre.y;
  return {{x + rx, y},
          {{true, {x + rx, y + hy}, {x + hx, y + ry}, {x, y + ry}},
           {true, {x - hx, y + ry}, {x - rx, y + hy}, {x - rx, y}},
           {true, {x - rx, y - hy}, {x - hx, y - ry}, {x, y - ry}},
           {true, {x + hx, y - ry}, {x + rx, y - hy}, {x + rx, y}}},
          true};
}

bool draw_outline_document(const OutlineDocument& document, double scale, Pixmap& pixmap) {
  // Coordinates are within a million document pixels: at most ten thousand
  // device pixels to one keeps them finite and FreeType's 26.6 in range.
  if (!(scale > 0 && scale <= 1e4)) return false;
  const FT_Library library = thread_library();
  if (library == nullptr) return false;

  std::vector<Pixmap> layers;  // above the pixmap, innermost last
  const auto top = [&]() -> Pixmap& { return layers.empty() ? pixmap : layers.back(); };
  for (const OutlineStep& step : document.steps) {
    if (const auto* shape = std::get_if<OutlineShape>(&step)) {
      if (shape->fill) {
        fill_edges(path_edges(shape->path, scale), shape->fill->rule, premultiplied_bgra(shape->fill->colour), top());
      }
      if (shape->stroke && !draw_stroke(library, shape->path, *shape->stroke, scale, top())) return false;
    } else if (std::holds_alternative<BeginLayer>(step)) {
      layers.push_back(Pixmap{pixmap.width, pixmap.height, std::vector<std::uint8_t>(pixmap.premultiplied_bgra.size())});
    } else {
      Pixmap layer = std::move(layers.back());
      layers.pop_back();
      composite_layer(layer, std::get<EndLayer>(step).opacity, top());
    }
  }
  return true;
}

}  // namespace zuda::svg
