#pragma once

// SharedCell<T>: a BorrowCell shared by reference count. Element state
// hands such cells to the listeners of a frame, so a listener that runs
// between two frames changes what the next frame reads. Main thread only;
// a conflicting borrow stops the program (util/borrow_cell.h).

#include <memory>
#include <utility>

#include "zuda/util/borrow_cell.h"

namespace zuda::util {

template <typename T>
using SharedCell = std::shared_ptr<BorrowCell<T>>;

template <typename T, typename... Args>
SharedCell<T> make_shared_cell(Args&&... args) {
  return std::make_shared<BorrowCell<T>>(std::forward<Args>(args)...);
}

// The cell in `slot`, made from `args` when the slot is still empty.
template <typename T, typename... Args>
const SharedCell<T>& ensure_shared_cell(SharedCell<T>& slot, Args&&... args) {
  if (!slot) slot = make_shared_cell<T>(std::forward<Args>(args)...);
  return slot;
}

}  // namespace zuda::util
