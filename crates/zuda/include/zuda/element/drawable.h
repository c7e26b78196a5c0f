#pragma once

// Drawable<E>: the phase machine that drives one element of type E through a
// frame, and the one implementation of ElementObject. Turning an element into
// an AnyElement moves it into the frame arena inside a Drawable in the Start
// phase; the arena destroys the Drawable (the element first, then its phase
// record) when it is cleared.
//
// Phases, in order; each operation moves the phase out (leaving Start while
// the element's own operation runs) and stores the next one:
//
//   Start ──request_layout──> LayoutRequested ──layout_as_root──> LayoutComputed
//   LayoutRequested | LayoutComputed ──prepaint──> Prepainted ──paint──> Painted
//
// Out of order, the program stops: "must call request_layout only once",
// "cannot measure after painting", "must call request_layout before prepaint",
// "must call prepaint before paint".
//
// An element with an id has it pushed on the window's element-id stack
// around each of its phases, so everything beneath it sees it; request_layout
// records the whole stack as the element's UniqueElementId, which the later
// phases hand to the element unchanged. Each phase pushes what element_id()
// answers then, and pops by the recorded id, so an element's answer must not
// change within a frame: builds with assertions stop the program when it
// does ("element id changed between phases: " and the element's type).
//
// Paint makes the element's own dispatch node active before the element
// paints and leaves whatever node its last child made active: listeners that
// belong on the element's node are registered before its children paint.
// The phase's states are released after the wrapper shows Painted.
//
// layout_as_root runs outside the element's id and computes again only when
// the available space changed (per axis the kind, and for definite spaces
// the pixels compared as floats: NaN always differs, +0 equals -0); the new
// space is kept either way. From Start, an element that lays itself out as a
// root (LaysItselfOutAsRoot) does so, under its id, in place of its
// request_layout and the window's solve.

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "geometry/available_space.h"
#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/size.h"
#include "xlog/fatal.h"
#include "xstd/type_id.h"
#include "zuda/element/element.h"
#include "zuda/element/element_object.h"
#include "zuda/element/window_seam.h"
#include "zuda/util/any_ref.h"

namespace zuda::element {

namespace detail {
// Whether `answer` is the id a phase recorded (both absent, or `answer` last in it).
bool is_recorded_id(const std::optional<ElementId>& answer, const std::optional<UniqueElementId>& recorded);
[[noreturn]] void element_id_changed(std::string_view type_name);
}  // namespace detail

template <typename E>
class Drawable final : public ElementObject {
  static_assert(Element<E>, "Drawable holds element types only");

  using LayoutState = typename E::RequestLayoutState;
  using PaintState = typename E::PrepaintState;

 public:
  struct Start {};
  struct LayoutRequested {
    layout::LayoutId layout_id;
    std::optional<UniqueElementId> global_id;
    LayoutState request_layout_state;
  };
  struct LayoutComputed {
    layout::LayoutId layout_id;
    std::optional<UniqueElementId> global_id;
    LayoutState request_layout_state;
    geometry::Size<geometry::AvailableSpace> available_space;
  };
  struct Prepainted {
    std::size_t dispatch_node;
    std::optional<UniqueElementId> global_id;
    geometry::Bounds<geometry::Pixels> bounds;
    LayoutState request_layout_state;
    PaintState prepaint_state;
  };
  struct Painted {};
  using Phase = std::variant<Start, LayoutRequested, LayoutComputed, Prepainted, Painted>;

  explicit Drawable(E element) noexcept(std::is_nothrow_move_constructible_v<E>) : element_(std::move(element)) {}

  util::AnyRef inner_element_ref() const override { return util::AnyRef::to(element_); }
  util::AnyMut inner_element_mut() override { return util::AnyMut::to(element_); }

  layout::LayoutId request_layout(window::Window& window, app::App& app) override {
    if (!std::holds_alternative<Start>(std::exchange(phase_, Start{}))) {
      xlog::fatal("must call request_layout only once");
    }
    std::optional<UniqueElementId> global_id;
    if (std::optional<ElementId> id = std::as_const(element_).element_id()) {
      ElementIdStack& ids = window::element_id_stack(window);
      ids.push(std::move(*id));
      global_id = ids.unique_element_id();
    }
    LayoutRequest<LayoutState> request = element_.request_layout(pointer_to(global_id), window, app);
    if (global_id) window::element_id_stack(window).pop();
    phase_ = LayoutRequested{request.layout_id, std::move(global_id), std::move(request.state)};
    return request.layout_id;
  }

  geometry::Size<geometry::Pixels> layout_as_root(geometry::Size<geometry::AvailableSpace> available_space,
                                                  window::Window& window, app::App& app) override {
    if constexpr (LaysItselfOutAsRoot<E>) {
      if (std::holds_alternative<Start>(phase_)) return lay_out_itself(available_space, window, app);
    }
    if (std::holds_alternative<Start>(phase_)) request_layout(window, app);
    Phase taken = std::exchange(phase_, Start{});
    layout::LayoutId layout_id;
    if (auto* requested = std::get_if<LayoutRequested>(&taken)) {
      layout_id = requested->layout_id;
      window::compute_layout(window, layout_id, available_space, app);
      phase_ = LayoutComputed{layout_id, std::move(requested->global_id), std::move(requested->request_layout_state),
                              available_space};
    } else if (auto* computed = std::get_if<LayoutComputed>(&taken)) {
      layout_id = computed->layout_id;
      // Numeric equality per axis: a NaN space always counts as a change.
      if (computed->available_space != available_space) {
        window::compute_layout(window, layout_id, available_space, app);
      }
      computed->available_space = available_space;
      phase_ = std::move(*computed);
    } else {
      xlog::fatal("cannot measure after painting");
    }
    return window::layout_bounds(window, layout_id).size;
  }

  void prepaint(window::Window& window, app::App& app) override {
    std::optional<LayoutRequested> laid_out = take_layout(std::exchange(phase_, Start{}));
    if (!laid_out) xlog::fatal("must call request_layout before prepaint");
    push_element_id(laid_out->global_id, window);
    const geometry::Bounds<geometry::Pixels> bounds = window::layout_bounds(window, laid_out->layout_id);
    const std::size_t node = window::push_dispatch_node(window);
    PaintState prepaint_state =
        element_.prepaint(pointer_to(laid_out->global_id), bounds, laid_out->request_layout_state, window, app);
    window::pop_dispatch_node(window);
    if (laid_out->global_id) window::element_id_stack(window).pop();
    phase_ = Prepainted{node, std::move(laid_out->global_id), bounds, std::move(laid_out->request_layout_state),
                        std::move(prepaint_state)};
  }

  void paint(window::Window& window, app::App& app) override {
    Phase taken = std::exchange(phase_, Start{});
    auto* prepainted = std::get_if<Prepainted>(&taken);
    if (prepainted == nullptr) xlog::fatal("must call prepaint before paint");
    push_element_id(prepainted->global_id, window);
    window::set_active_dispatch_node(window, prepainted->dispatch_node);
    element_.paint(pointer_to(prepainted->global_id), prepainted->bounds, prepainted->request_layout_state,
                   prepainted->prepaint_state, window, app);
    if (prepainted->global_id) window::element_id_stack(window).pop();
    phase_ = Painted{};
    // The states of the frame go with `taken`, after the phase became Painted.
  }

 private:
  geometry::Size<geometry::Pixels> lay_out_itself(geometry::Size<geometry::AvailableSpace> available_space,
                                                  window::Window& window, app::App& app) {
    std::optional<UniqueElementId> global_id;
    if (std::optional<ElementId> id = std::as_const(element_).element_id()) {
      ElementIdStack& ids = window::element_id_stack(window);
      ids.push(std::move(*id));
      global_id = ids.unique_element_id();
    }
    LayoutRequest<LayoutState> laid_out = element_.layout_as_root(pointer_to(global_id), available_space, window, app);
    if (global_id) window::element_id_stack(window).pop();
    phase_ = LayoutComputed{laid_out.layout_id, std::move(global_id), std::move(laid_out.state), available_space};
    return window::layout_bounds(window, laid_out.layout_id).size;
  }

  // Pushes the element's id as it answers now; the phase pops by `recorded`.
  void push_element_id([[maybe_unused]] const std::optional<UniqueElementId>& recorded, window::Window& window) {
    std::optional<ElementId> id = std::as_const(element_).element_id();
#ifndef NDEBUG
    if (!detail::is_recorded_id(id, recorded)) detail::element_id_changed(xstd::type_name<E>());
#endif
    if (id) window::element_id_stack(window).push(std::move(*id));
  }

  static const UniqueElementId* pointer_to(const std::optional<UniqueElementId>& id) noexcept {
    return id ? &*id : nullptr;
  }

  // The layout of a laid-out phase; none for any other phase.
  static std::optional<LayoutRequested> take_layout(Phase&& phase) {
    if (auto* requested = std::get_if<LayoutRequested>(&phase)) return std::move(*requested);
    if (auto* computed = std::get_if<LayoutComputed>(&phase)) {
      return LayoutRequested{computed->layout_id, std::move(computed->global_id),
                             std::move(computed->request_layout_state)};
    }
    return std::nullopt;
  }

  // Declared first so that it goes last: the element is destroyed before its
  // phase record.
  Phase phase_;
  [[no_unique_address]] E element_;
};

}  // namespace zuda::element
