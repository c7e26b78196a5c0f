#pragma once

// Forward declarations of the layout engine's types, for headers that only
// name them.

namespace xlayout {

struct Style;         // how one node lays out: display, sizes, flex and grid values
struct NodeId;        // a node of a Tree, valid until the tree is cleared
struct Layout;        // a solved node: its place in its parent and its size
struct MeasureInput;  // what a leaf's measure callback is asked
struct TrackSizing;   // one grid track's minmax sizing
struct GridLine;      // an item's place on one grid axis

template <typename Context>
class Tree;  // the node tree, rebuilt every frame, and its computation

}  // namespace xlayout
