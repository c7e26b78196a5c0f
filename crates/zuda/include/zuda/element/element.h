#pragma once

// The element protocol.
//
// Every piece of the interface tree, from a run of text to a whole view, is
// an element. A frame's tree is built afresh for each draw: render code makes
// element values, and each one becomes an AnyElement as soon as a parent (or
// the window) takes it: the element moves into the frame arena inside its
// phase machine, Drawable<E>, and the AnyElement is a checked handle to it.
// The window then calls, on the root and through each parent on its
// children, request_layout, then (once the layout is solved) prepaint, then
// paint. When the draw is over the arena is cleared: every element of the
// frame is destroyed and every AnyElement of it becomes invalid.
//
// Index of the module (one header each):
//   element.h            Element: what every element type implements (this header)
//   element_id.h         ElementId: the identity an element may give itself
//   unique_element_id.h  UniqueElementId: the ids from the root down to an element
//   element_object.h     ElementObject: the type-erased phases of one arena-held element
//   drawable.h           Drawable<E>: the phase machine, the one ElementObject
//   any_element.h        AnyElement: a type-erased element in the frame arena
//   into_element.h       IntoElement: everything that can stand where an element is expected
//   render.h             Render, RenderComponent: views and one-shot components
//   text.h               Text: the element a string becomes
//   component.h          Component<C>: the element a component value becomes
//   view.h               ViewElement<V>: the element a view handle becomes
//   parental.h           Parental<Self>: child builders of elements that hold elements
//   window_stacks.h      ElementIdStack, RenderedViewStack: what the phases push on the window
//   window_seam.h        the window operations the protocol uses

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

#include "geometry/available_space.h"
#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/size.h"
#include "zuda/element/element_id.h"
#include "zuda/element/unique_element_id.h"
#include "zuda/layout/layout_id.h"

namespace zuda::app {
class App;  // the application object, passed to every phase
}

namespace zuda::window {
class Window;  // the window being drawn, passed to every phase
}

namespace zuda::element {

class AnyElement;                 // a type-erased element held in the frame arena
class ElementObject;              // the type-erased phases behind an AnyElement
template <typename E>
class Drawable;                   // drives one element of type E through its phases
class Text;                       // a run of text
template <typename C>
class Component;                  // a component value, rendered when laid out
template <typename V>
class ViewElement;                // a view entity standing in an element tree

//-----------------------------------------------------------------------------
// Element
//-----------------------------------------------------------------------------

// The state of a phase that hands nothing on.
struct NoState {};

// What request_layout returns: the element's node in the window's layout
// engine and what the element hands on to its later phases.
template <typename State>
struct LayoutRequest {
  layout::LayoutId layout_id;
  State state;
};

// An element type E names two states and implements four operations:
//
//   using RequestLayoutState = ...;  // handed from request_layout to prepaint and paint
//   using PrepaintState = ...;       // handed from prepaint to paint
//
//   std::optional<ElementId> element_id() const;
//   LayoutRequest<RequestLayoutState> request_layout(const UniqueElementId* id, window::Window&, app::App&);
//   PrepaintState prepaint(const UniqueElementId* id, const Bounds<Pixels>& bounds,
//                          RequestLayoutState&, window::Window&, app::App&);
//   void paint(const UniqueElementId* id, const Bounds<Pixels>& bounds,
//              RequestLayoutState&, PrepaintState&, window::Window&, app::App&);
//
// `id` is present exactly when element_id() returned an id: the path of ids
// from the window root down to this element, under which it may keep state
// across frames. `bounds` are in window coordinates. Prepaint settles
// hitboxes, element state, scroll offsets and focus; paint registers scene
// primitives, listeners and input handlers. Elements are moved into the
// frame arena, so they must be move-constructible; they need not be copyable.
template <typename E>
concept Element =
    std::is_object_v<E> && std::move_constructible<E> &&
    requires { typename E::RequestLayoutState; typename E::PrepaintState; } &&
    requires(E& element, const E& shared, const UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
             typename E::RequestLayoutState& layout_state, typename E::PrepaintState& prepaint_state,
             window::Window& window, app::App& app) {
      { shared.element_id() } -> std::same_as<std::optional<ElementId>>;
      { element.request_layout(id, window, app) } -> std::same_as<LayoutRequest<typename E::RequestLayoutState>>;
      { element.prepaint(id, bounds, layout_state, window, app) } -> std::same_as<typename E::PrepaintState>;
      { element.paint(id, bounds, layout_state, prepaint_state, window, app) } -> std::same_as<void>;
    };

// An element may also lay itself out as a root, for the space it is given
// (a list's item is laid out so): it requests its nodes and has the window
// solve them, and answers as request_layout does. An element that keeps
// its layout from one frame to the next does it this way, since only a root
// knows the space it is laid out for.
//
//   LayoutRequest<RequestLayoutState> layout_as_root(const UniqueElementId* id,
//                                                    Size<AvailableSpace> available_space,
//                                                    window::Window&, app::App&);
//
// Without it, laying an element out as a root is its request_layout and
// then the window solving that node for the space.
template <typename E>
concept LaysItselfOutAsRoot =
    Element<E> && requires(E& element, const UniqueElementId* id,
                           geometry::Size<geometry::AvailableSpace> available_space, window::Window& window,
                           app::App& app) {
      {
        element.layout_as_root(id, available_space, window, app)
      } -> std::same_as<LayoutRequest<typename E::RequestLayoutState>>;
    };

}  // namespace zuda::element
