#pragma once

// StyledTestElement: a box with a Style and children, laid out through the
// window like the styled elements of the element library, for framework
// tests that need a real layout:
//
//   auto probe = std::make_shared<std::optional<Bounds<Pixels>>>();
//   AnyElement root = into_any_element(StyledTestElement(row_style).child(
//       StyledTestElement(cell_style).report_bounds(probe)));
//   root.layout_as_root(space, window, app);
//   root.prepaint_at({}, window, app);  // *probe holds the cell's window bounds
//
// A leaf may be measured instead (measured(...)); it then has no children.
// It paints its box with Style::paint around its children, and its style's
// text refinement applies to the children's layout and paint. It keeps no
// state between frames; given an id (id(...)), it has an identity its hooks
// can keep state under. Its style() can be refined in place, so an
// animation can move it. Hooks run in prepaint and paint before the
// children, with the element's unique id (null without an id) and bounds:
//
//   StyledTestElement(style).id("row").on_prepaint([](auto* id, auto& bounds, Window& window, App&) {
//     window.insert_hitbox(bounds, HitboxBehavior::Normal);
//   });

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element.h"
#include "zuda/element/parental.h"
#include "zuda/layout/layout_engine.h"
#include "zuda/style/style.h"

namespace zuda::testing {

// Where an element writes the bounds it was prepainted with.
using BoundsProbe = std::shared_ptr<std::optional<geometry::Bounds<geometry::Pixels>>>;

// Runs in a phase of the element, before its children.
using PhaseHook = std::function<void(const element::UniqueElementId* id,
                                     const geometry::Bounds<geometry::Pixels>& bounds, window::Window& window,
                                     app::App& app)>;

class StyledTestElement : public element::Parental<StyledTestElement> {
 public:
  using RequestLayoutState = element::NoState;
  using PrepaintState = element::NoState;

  explicit StyledTestElement(style::Style style) : style_(std::move(style)) {}

  // A leaf whose content size `measure` answers.
  StyledTestElement measured(layout::MeasureFunction measure) && {
    measure_ = std::move(measure);
    return std::move(*this);
  }
  StyledTestElement report_bounds(BoundsProbe probe) && {
    probe_ = std::move(probe);
    return std::move(*this);
  }
  StyledTestElement id(element::ElementId id) && {
    id_.emplace(std::move(id));
    return std::move(*this);
  }
  StyledTestElement on_prepaint(PhaseHook hook) && {
    on_prepaint_ = std::move(hook);
    return std::move(*this);
  }
  StyledTestElement on_paint(PhaseHook hook) && {
    on_paint_ = std::move(hook);
    return std::move(*this);
  }

  // The style, to refine in place (an animation does).
  style::Style& style() { return style_; }

  template <typename Children>
  void extend(Children&& children) {
    element::append_children(children_, std::forward<Children>(children));
  }

  std::optional<element::ElementId> element_id() const { return id_; }
  element::LayoutRequest<element::NoState> request_layout(const element::UniqueElementId*, window::Window& window,
                                                          app::App& app);
  element::NoState prepaint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
                            element::NoState&, window::Window& window, app::App& app);
  void paint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds, element::NoState&,
             element::NoState&, window::Window& window, app::App& app);

 private:
  // The style's text refinement, when it sets anything.
  std::optional<style::TextStyleRefinement> text_style() const;

  style::Style style_;
  element::ChildList children_;
  std::optional<layout::MeasureFunction> measure_;
  BoundsProbe probe_;
  std::optional<element::ElementId> id_;
  PhaseHook on_prepaint_;
  PhaseHook on_paint_;
};

}  // namespace zuda::testing
