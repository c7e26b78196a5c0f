#pragma once

// kept(): a subtree that draws from a key its owner gives, built only when
// that key or what it is drawn under changed, and replayed otherwise. A row
// of buttons under a streamed message is the case: the message renders with
// every piece, and the row shows the same.
//
// The first frame, and any frame the subtree cannot replay in, builds it
// (`build`), lays it out in its parent's layout and draws it, keeping the
// size it took and the record of its output (a window::KeptOutput under its
// id, so a cached view replayed around it moves the record with its own).
// In a later frame with an equal key it stands as a leaf of that size and
// replays its output, at the same place or moved (Window::reuse_prepaint,
// reuse_paint), while:
//   - it draws again only because its view was notified: not in a window
//     refreshed as a whole (a resize, a press, a drop), nor in a view that
//     renders for a new space or because a view around it did;
//   - the pointer is outside it, now and when it was drawn (hover styles,
//     tooltips), and the focus is the one it was drawn under and not inside
//     it;
//   - its drawing read no entity and holds nothing the window cannot replay
//     in place or moved (deferred draws such as an open dialog, tooltips);
//   - it is drawn under the same content mask (or one that keeps it whole)
//     and text style, and the output lies in the rendered frame. An opacity
//     a parent applies while painting (a Div's) is not seen here: an owner
//     that fades what holds the subtree puts the opacity in its key.
// Standing as a leaf, it is laid out at its kept size. When its parent asks
// for another width, it is built again in its place at that width; when it
// is then of another height, the window redraws, so the next frame lays it
// out anew.
//
// `id` keys its state under its parent's id path and is not part of the
// subtree's paths. Every build is logged at debug level (target
// "zuda::element::kept", "built id=<hash of its id>").

#include <concepts>
#include <memory>
#include <optional>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/move.h"
#include "geometry/pixels.h"
#include "geometry/size.h"
#include "xstd/unique_function.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element.h"
#include "zuda/element/element_id.h"

namespace zuda::element {

// What a kept subtree draws from: a value of any type compared with ==.
class KeptKey {
 public:
  template <typename Key>
    requires std::equality_comparable<Key> && std::move_constructible<Key>
  explicit KeptKey(Key key) : value_(std::make_shared<const Key>(std::move(key))), same_(&same_values<Key>) {}

  friend bool operator==(const KeptKey& a, const KeptKey& b) { return a.same_ == b.same_ && a.same_(a, b); }

 private:
  template <typename Key>
  static bool same_values(const KeptKey& a, const KeptKey& b) {
    return *static_cast<const Key*>(a.value_.get()) == *static_cast<const Key*>(b.value_.get());
  }

  std::shared_ptr<const void> value_;
  bool (*same_)(const KeptKey&, const KeptKey&);
};

class KeptElement {
 public:
  using Build = xstd::UniqueFunction<AnyElement(app::App&)>;
  // Built this frame at request layout, or standing as a leaf (none).
  struct Layout {
    std::optional<AnyElement> built;
    std::shared_ptr<bool> asked_another_width;
  };
  // Standing as a leaf: built in its place at prepaint, or replayed by
  // this move (zero when unmoved).
  struct Prepainted {
    std::optional<AnyElement> built;
    std::optional<geometry::Move<geometry::Pixels>> replay;
  };
  using RequestLayoutState = Layout;
  using PrepaintState = Prepainted;

  KeptElement(ElementId id, KeptKey key, Build build)
      : id_(std::move(id)), key_(std::move(key)), build_(std::move(build)) {}

  // Its id keys only its own state: the subtree's ids are its parent's.
  std::optional<ElementId> element_id() const { return std::nullopt; }
  LayoutRequest<Layout> request_layout(const UniqueElementId* id, window::Window& window, app::App& app);
  Prepainted prepaint(const UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds, Layout& layout,
                      window::Window& window, app::App& app);
  void paint(const UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds, Layout& layout,
             Prepainted& prepainted, window::Window& window, app::App& app);

 private:
  UniqueElementId state_id(window::Window& window) const;
  // Prepaints `built` at `bounds` and keeps the record of it when it can replay.
  void prepaint_built(const UniqueElementId& id, const geometry::Bounds<geometry::Pixels>& bounds, AnyElement& built,
                      bool read, window::Window& window, app::App& app);
  void paint_built(const UniqueElementId& id, AnyElement& built, window::Window& window, app::App& app);

  ElementId id_;
  KeptKey key_;
  Build build_;
  bool read_ = false;
};

// The subtree `build()` makes, kept under `id` while `key` stays equal.
template <typename Key>
AnyElement kept(ElementId id, Key key, KeptElement::Build build) {
  return AnyElement::make(KeptElement(std::move(id), KeptKey(std::move(key)), std::move(build)));
}

}  // namespace zuda::element
