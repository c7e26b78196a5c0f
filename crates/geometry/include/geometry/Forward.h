#pragma once

// Forward declarations of geometry's types, for headers that only name them.

namespace geometry {

struct Pixels;         // logical pixels: the unit of every layout and style value
struct ScaledPixels;   // logical pixels times the display's scale factor
struct DevicePixels;   // physical pixels of a display or texture
struct Rems;           // multiples of the root font size
class Length;          // a style length: definite, or auto
class AbsoluteLength;  // pixels or rems: resolved without a parent
class DefiniteLength;  // an absolute length or a fraction of the parent
class AvailableSpace;  // the space a layout pass offers a node along one axis
class GridPlacement;   // where a grid item starts or ends

template <typename T>
struct Point;  // an x and a y

template <typename T>
struct Size;  // a width and a height

template <typename T>
struct Bounds;  // an origin and a size

template <typename T>
struct Edges;  // top, right, bottom and left

template <typename T>
struct Corners;  // one value per corner of a rectangle

}  // namespace geometry
