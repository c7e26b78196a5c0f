#pragma once

// Two stacks that a window keeps while it walks its element tree, and that
// the element protocol pushes and pops in matched pairs around each phase:
//
// - ElementIdStack: the ids of the elements being walked, outermost first.
//   An element with an id pushes it around its phases, so everything beneath
//   it sees it; the whole stack is the UniqueElementId of the element on top.
//   32 ids fit inline, deeper trees move it to the heap.
// - RenderedViewStack: the views whose rendered trees are being walked. The
//   top is the current view, the one elements notify when their state
//   changes (hover, scroll, animation frames, loaded assets).
//
// Popping an empty stack does nothing. The window owns both; elements reach
// them through the window (zuda/element/window_seam.h).

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "zuda/element/element_id.h"
#include "zuda/element/unique_element_id.h"
#include "zuda/entity/entity_id.h"
#include "zuda/util/small_vec.h"

namespace zuda::element {

class ElementIdStack {
 public:
  void push(ElementId id) { ids_.push_back(std::move(id)); }
  void pop() noexcept {
    if (!ids_.empty()) ids_.pop_back();
  }

  std::size_t size() const noexcept { return ids_.size(); }
  const ElementId* top() const noexcept { return ids_.empty() ? nullptr : &ids_.back(); }

  // The stack as it stands, outermost id first.
  UniqueElementId unique_element_id() const;

  // A copy of the stack (a deferred element is drawn under one).
  ElementIdStack clone() const {
    ElementIdStack copy;
    for (const ElementId& id : ids_) copy.push(id);
    return copy;
  }

  // Runs `f()` with `id` pushed.
  template <typename F>
  decltype(auto) with_id(ElementId id, F&& f) {
    push(std::move(id));
    const Popper popper{*this};
    return std::forward<F>(f)();
  }

 private:
  struct Popper {
    ElementIdStack& stack;
    ~Popper() { stack.pop(); }
  };

  util::SmallVec<ElementId, 32> ids_;
};

class RenderedViewStack {
 public:
  void push(entity::EntityId view) { views_.push_back(view); }
  void pop() noexcept {
    if (!views_.empty()) views_.pop_back();
  }

  std::size_t size() const noexcept { return views_.size(); }
  // The innermost view being walked, if any.
  std::optional<entity::EntityId> current() const noexcept {
    if (views_.empty()) return std::nullopt;
    return views_.back();
  }

  // Runs `f()` with `view` pushed.
  template <typename F>
  decltype(auto) with_view(entity::EntityId view, F&& f) {
    push(view);
    const Popper popper{*this};
    return std::forward<F>(f)();
  }

 private:
  struct Popper {
    RenderedViewStack& stack;
    ~Popper() { stack.pop(); }
  };

  std::vector<entity::EntityId> views_;
};

}  // namespace zuda::element
