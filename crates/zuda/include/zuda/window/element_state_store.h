#pragma once

// ElementStateStore: the part of a window that keeps what elements carry
// from one frame to the next. An element is known across frames by its
// UniqueElementId, the ids on the element-id stack down to its own
// (PaintContext::with_unique_element_id pushes one for code no element
// stands for). Its states live in the window's two frames, keyed by that id
// and the state's type: with_element_state takes last frame's value out and
// keeps the new one in the next frame, and a state no request (or reused
// range) touched during a whole draw is dropped with the frame. State
// entities are element states too, made under the view being rendered.
//
// It holds no state of its own: it reads and writes the element states of
// the window's rendered and next frames. The window hands its requests the
// unique ids and the view being rendered, and hands itself to the closures.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "xstd/type_id.h"
#include "zuda/Forward.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/element_id.h"
#include "zuda/element/unique_element_id.h"
#include "zuda/entity/entity.h"
#include "zuda/window/element_state_key.h"
#include "zuda/window/frame.h"

namespace zuda::window {

struct Frame;  // window/frame.h

class ElementStateStore {
 public:
  // The window's two frames, which outlive the store.
  ElementStateStore(Frame& rendered_frame, Frame& next_frame);
  ElementStateStore(const ElementStateStore&) = delete;
  ElementStateStore& operator=(const ElementStateStore&) = delete;

  // Runs `f(std::optional<S> previous) -> std::pair<R, S>` and keeps
  // the S it returns for the element `id`; returns the R. `previous` is what
  // the last request for (`id`, S) kept, in this frame or the rendered one,
  // else none. While `f` runs the state is in neither frame: a nested
  // request for the same key starts from none, and the outer one's state
  // replaces what it kept.
  template <typename S, typename F>
  auto with_element_state(const element::UniqueElementId& id, F&& f);

  // with_element_state for an element that may have no id:
  // `f(std::optional<std::optional<S>>) -> std::pair<R, std::optional<S>>`.
  // Without an id `f` sees the outer none and nothing is kept; with one it
  // must return a state.
  template <typename S, typename F>
  auto with_optional_element_state(const element::UniqueElementId* id, F&& f);

  // Calls `f(S&)` once for each state of type S whose key the rendered
  // frame used at positions start..end of its list of keys (a range an
  // element replays), wherever the state is now: for an element that
  // replays the records of cached elements inside it, whose states point
  // into the lists it replayed.
  template <typename S, typename F>
  void for_each_state_used(std::size_t start, std::size_t end, F&& f);

  // An entity kept as the element state of `id`: made by
  // `build(Context<T>&) -> T` the first time, the same entity in every later
  // frame that asks for it, a new one after a frame that did not. Notifying
  // it notifies `view` (the view rendering when it was made).
  template <typename T, typename Build>
  entity::Entity<T> state_entity(const element::UniqueElementId& id, entity::EntityId view, app::App& app,
                                 Build&& build);

 private:
  // The untyped core of the requests: records `key` as used by the next
  // frame and takes its box out of the next frame, else the rendered one
  // (an empty box when neither has it).
  ElementStateBox take_element_state(const ElementStateKey& key);
  // The state under `key` in the frame being built, else in the rendered one.
  ElementStateBox* find_element_state(const ElementStateKey& key);
  // Keeps `box` in the next frame, in place of what it held under `key`.
  void keep_element_state(ElementStateKey key, ElementStateBox box);
  [[noreturn]] static void element_state_type_mismatch(std::string_view requested_type);
  [[noreturn]] static void reentrant_element_state();
  [[noreturn]] static void missing_element_state();
  static void log_state_entity_request(const element::UniqueElementId& id);
  static void log_state_entity_found(bool found);
  // Registers, for good, an observer of `state` that notifies `view`.
  static void notify_view_on_notify(const entity::AnyEntity& state, entity::EntityId view, app::App& app);

  Frame& rendered_frame_;
  Frame& building_frame_;
};

template <typename S, typename F>
auto ElementStateStore::with_element_state(const element::UniqueElementId& id, F&& f) {
  // The box holds an optional S, so the state can leave it and come back
  // without a new allocation.
  using Cell = std::optional<S>;
  ElementStateKey key{id, xstd::TypeId::of<S>()};
  ElementStateBox box = take_element_state(key);
  Cell previous;
  if (box) {
    Cell* cell = box.template downcast<Cell>();
    if (cell == nullptr) element_state_type_mismatch(xstd::type_name<S>());
    if (!cell->has_value()) reentrant_element_state();
    previous = std::exchange(*cell, std::nullopt);
  }
  auto returned = std::invoke(std::forward<F>(f), std::move(previous));
  if (box) {
    box.template downcast<Cell>()->emplace(std::move(returned.second));
  } else {
    box = ElementStateBox::make<Cell>(std::in_place, std::move(returned.second));
  }
  keep_element_state(std::move(key), std::move(box));
  return std::move(returned.first);
}

template <typename S, typename F>
void ElementStateStore::for_each_state_used(std::size_t start, std::size_t end, F&& f) {
  using Cell = std::optional<S>;
  const xstd::TypeId type = xstd::TypeId::of<S>();
  std::vector<const Cell*> visited;
  for (std::size_t ix = start; ix < end && ix < rendered_frame_.accessed_element_states.size(); ++ix) {
    const ElementStateKey& key = rendered_frame_.accessed_element_states[ix];
    if (key.type != type) continue;
    ElementStateBox* box = find_element_state(key);
    Cell* cell = box != nullptr ? box->template downcast<Cell>() : nullptr;
    if (cell == nullptr || !cell->has_value() || std::ranges::find(visited, cell) != visited.end()) continue;
    visited.push_back(cell);
    std::invoke(f, **cell);
  }
}

template <typename S, typename F>
auto ElementStateStore::with_optional_element_state(const element::UniqueElementId* id, F&& f) {
  using Returned = std::invoke_result_t<F&&, std::optional<std::optional<S>>>;
  using R = typename Returned::first_type;
  if (id == nullptr) {
    Returned returned = std::invoke(std::forward<F>(f), std::optional<std::optional<S>>());
    return R(std::move(returned.first));  // the state goes with `returned`
  }
  return with_element_state<S>(*id, [&](std::optional<S> previous) {
    Returned returned =
        std::invoke(std::forward<F>(f), std::optional<std::optional<S>>(std::in_place, std::move(previous)));
    if (!returned.second) missing_element_state();
    return std::pair<R, S>(std::move(returned.first), std::move(*returned.second));
  });
}

template <typename T, typename Build>
entity::Entity<T> ElementStateStore::state_entity(const element::UniqueElementId& id, entity::EntityId view,
                                                  app::App& app, Build&& build) {
  log_state_entity_request(id);
  return with_element_state<entity::Entity<T>>(id, [&](std::optional<entity::Entity<T>> stored) {
    log_state_entity_found(stored.has_value());
    if (!stored) {
      stored = app.new_entity<T>(std::forward<Build>(build));
      notify_view_on_notify(*stored, view, app);
    }
    entity::Entity<T> handle = *stored;
    return std::pair<entity::Entity<T>, entity::Entity<T>>(std::move(handle), std::move(*stored));
  });
}

}  // namespace zuda::window
