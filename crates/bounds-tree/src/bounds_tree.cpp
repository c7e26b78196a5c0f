#include "bounds_tree/bounds_tree.h"

namespace bounds_tree {

// The scene's instance, compiled once.
template class BoundsTree<geometry::ScaledPixels>;

}  // namespace bounds_tree
