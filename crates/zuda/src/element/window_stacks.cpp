/*
 * Copies the current id stack into a path of its own.
 */
#include "zuda/element/window_stacks.h"

namespace zuda::element {

UniqueElementId ElementIdStack::unique_element_id() const {
  return UniqueElementId(std::vector<ElementId>(ids_.begin(), ids_.end()));
}

}  // namespace zuda::element
