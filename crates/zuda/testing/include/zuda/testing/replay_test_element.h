#pragma once

// ReplayTestElement: an element that can stand for its content without
// drawing it, the way a view that caches its output does, for framework
// tests of output reuse:
//
//   AnyElement root = into_any_element(ReplayTestElement("cached", style, replay, into_any_element(content)));
//
// It lays itself out as one leaf of `style`. Its prepaint lays its content
// out as a root of its own at the element's bounds and prepaints it; its
// paint paints it. Around both it records the marks of the window's lists
// and keeps the two ranges in its element state. In a frame built with
// `replay` set, an element that has recorded ranges does not touch its
// content: it replays the ranges from the rendered frame instead, and the
// content element is dropped unused. So, replayed, it keeps the element
// states of everything inside it by the keys its ranges copy.

#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element.h"
#include "zuda/element/element_id.h"
#include "zuda/style/style.h"
#include "zuda/window/frame.h"

namespace zuda::testing {

class ReplayTestElement {
 public:
  // The ranges kept between frames.
  struct Output {
    window::PrepaintRange prepaint;
    window::PaintRange paint;
  };

  using RequestLayoutState = element::NoState;
  // Whether the content was drawn in this frame (else the ranges are replayed).
  using PrepaintState = bool;

  ReplayTestElement(element::ElementId id, style::Style style, bool replay, element::AnyElement content)
      : id_(std::move(id)), style_(std::move(style)), replay_(replay), content_(std::move(content)) {}

  std::optional<element::ElementId> element_id() const { return id_; }
  element::LayoutRequest<element::NoState> request_layout(const element::UniqueElementId*, window::Window& window,
                                                          app::App& app);
  bool prepaint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
                element::NoState&, window::Window& window, app::App& app);
  void paint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds, element::NoState&,
             bool& drew_content, window::Window& window, app::App& app);

 private:
  element::ElementId id_;
  style::Style style_;
  bool replay_;
  element::AnyElement content_;
};

}  // namespace zuda::testing
