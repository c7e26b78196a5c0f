#pragma once

// Icon documents drawn without the SVG library. Icon sets use a small part of
// SVG: paths and basic shapes, filled and stroked with solid colours, in
// groups, with transforms and opacity. That part is parsed here (expat, which
// fontconfig has loaded already) and drawn by a small scan converter, with
// strokes outlined by FreeType's stroker (loaded by the text system), so
// drawing the first icons opens nothing new; the SVG library and the stack
// under it are opened only for a document outside that part.
//
// Parsing decides, per document: anything else (text, gradients, clip paths,
// masks, use, style sheets and style attributes, units other than px, a
// DOCTYPE, a stroke under a transform that is not a similarity, a syntax
// error…) makes parse_outline_document return nothing, and the caller hands
// the bytes to the library unchanged.

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "zuda/svg/svg_renderer.h"

namespace zuda::svg {

struct OutlinePoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const OutlinePoint&, const OutlinePoint&) = default;
};

// A line to `end`, or a cubic Bézier through the two controls to `end`.
struct OutlineSegment {
  bool cubic = false;
  OutlinePoint control1;
  OutlinePoint control2;
  OutlinePoint end;
};

struct OutlineSubpath {
  OutlinePoint start;
  std::vector<OutlineSegment> segments;
  bool closed = false;
};

// Straight colour, each channel in 0…1.
struct OutlineColour {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
};

enum class FillRule { NonZero, EvenOdd };
enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

struct OutlineFill {
  OutlineColour colour;
  FillRule rule = FillRule::NonZero;
};

struct OutlineStroke {
  OutlineColour colour;
  double width = 1;  // document pixels
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  double miter_limit = 4;
};

// A path in document pixels (every transform and the view box applied).
struct OutlineShape {
  std::vector<OutlineSubpath> path;
  std::optional<OutlineFill> fill;
  std::optional<OutlineStroke> stroke;
};

// Opacity of a group or shape: what is drawn between the two is composited
// as one layer.
struct BeginLayer {};
struct EndLayer {
  double opacity = 1;
};

using OutlineStep = std::variant<OutlineShape, BeginLayer, EndLayer>;

struct OutlineDocument {
  double width = 0;  // pixels, both greater than 0
  double height = 0;
  std::vector<OutlineStep> steps;  // in painting order
};

// A closed ellipse of four quarter-turn cubics, clockwise on screen (y down)
// from its rightmost point: the basic shapes' circles and ellipses, and the
// discs that round caps and joins are drawn with. Every piece of a stroke
// drawn here turns that way, so nonzero winding makes their union.
OutlineSubpath ellipse_subpath(OutlinePoint centre, double rx, double ry);

// The document, or nothing when it uses anything outside the part drawn here.
std::optional<OutlineDocument> parse_outline_document(std::span<const std::uint8_t> bytes);

// Draws the document at `scale` device pixels per document pixel into a
// cleared pixmap. False for a scale above 10000, or when FreeType's stroker
// refuses a path (more points than an outline holds): the caller then
// renders with the library.
bool draw_outline_document(const OutlineDocument& document, double scale, Pixmap& pixmap);

}  // namespace zuda::svg
