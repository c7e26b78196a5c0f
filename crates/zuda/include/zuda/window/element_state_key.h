#pragma once

// The key of a state an element keeps from one frame to the next: the
// element's window-wide identity and the type of the state, so one element
// can keep states of several types. A frame maps keys to boxed states
// (ElementStateBox, one box per state, moved from frame to frame) and lists
// the keys used while it was built; finishing the frame carries exactly
// those states over from the previous one.

#include <cstddef>
#include <functional>

#include "xstd/fx_hash.h"
#include "xstd/type_id.h"
#include "zuda/element/unique_element_id.h"
#include "zuda/util/any_box.h"

namespace zuda::window {

struct ElementStateKey {
  element::UniqueElementId id;
  xstd::TypeId type;

  friend bool operator==(const ElementStateKey&, const ElementStateKey&) = default;
};

// A state of type S, boxed once as an optional S and moved between frames;
// the optional is empty only while the state is out with the element that
// asked for it (Window::with_element_state).
using ElementStateBox = util::AnyBox;

}  // namespace zuda::window

template <>
struct std::hash<zuda::window::ElementStateKey> {
  std::size_t operator()(const zuda::window::ElementStateKey& key) const noexcept {
    return static_cast<std::size_t>(xstd::FxHasher().write_word(key.id.hash()).write_word(key.type.hash()).finish());
  }
};
