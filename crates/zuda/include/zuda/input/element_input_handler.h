#pragma once

// ElementInputHandler<V>: the input handler a text element registers while
// it paints (Window::handle_input), answering the input method through the
// entity V that owns the text. Each call runs the same operation of V in an
// update of that entity and answers its result unchanged; bounds_for_range
// also hands V the bounds of the element, which it measures from.
//
// EntityInputHandler<V> is what V provides: InputHandler's operations, in
// UTF-16 code units as the input method speaks them, each given the window
// and V's context. Calls of the platform's selected_text_range that ask to
// ignore a disabled input are answered as any other.
//
// The operations run V's code, which is complete only where the App is:
// code that makes an ElementInputHandler includes zuda/app/app_templates.h.

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "geometry/point.h"
#include "xstd/range.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/input/input_handler.h"

namespace zuda::input {

template <typename V>
concept EntityInputHandler = requires(V& view, window::Window& window, entity::Context<V>& cx, xstd::Range range,
                                      std::optional<xstd::Range> optional_range,
                                      std::optional<xstd::Range>& adjusted_range, std::string_view text,
                                      geometry::Bounds<geometry::Pixels> element_bounds,
                                      geometry::Point<geometry::Pixels> point) {
  { view.selected_text_range(window, cx) } -> std::same_as<std::optional<Utf16Selection>>;
  { view.marked_text_range(window, cx) } -> std::same_as<std::optional<xstd::Range>>;
  { view.text_for_range(range, adjusted_range, window, cx) } -> std::same_as<std::optional<std::string>>;
  view.replace_text_in_range(optional_range, text, window, cx);
  view.replace_and_mark_text_in_range(optional_range, text, optional_range, window, cx);
  view.unmark_text(window, cx);
  {
    view.bounds_for_range(range, element_bounds, window, cx)
  } -> std::same_as<std::optional<geometry::Bounds<geometry::Pixels>>>;
  { view.character_index_for_point(point, window, cx) } -> std::same_as<std::optional<std::size_t>>;
};

template <EntityInputHandler V>
class ElementInputHandler final : public InputHandler {
 public:
  ElementInputHandler(geometry::Bounds<geometry::Pixels> element_bounds, entity::Entity<V> view)
      : element_bounds_(element_bounds), view_(std::move(view)) {}

  std::optional<Utf16Selection> selected_text_range(bool, window::Window& window, app::App& app) override {
    return update(app, [&](V& view, entity::Context<V>& cx) { return view.selected_text_range(window, cx); });
  }
  std::optional<xstd::Range> marked_text_range(window::Window& window, app::App& app) override {
    return update(app, [&](V& view, entity::Context<V>& cx) { return view.marked_text_range(window, cx); });
  }
  std::optional<std::string> text_for_range(xstd::Range range, std::optional<xstd::Range>& adjusted_range,
                                            window::Window& window, app::App& app) override {
    return update(app, [&](V& view, entity::Context<V>& cx) {
      return view.text_for_range(range, adjusted_range, window, cx);
    });
  }
  void replace_text_in_range(std::optional<xstd::Range> replacement_range, std::string_view text,
                             window::Window& window, app::App& app) override {
    update(app, [&](V& view, entity::Context<V>& cx) { view.replace_text_in_range(replacement_range, text, window, cx); });
  }
  void replace_and_mark_text_in_range(std::optional<xstd::Range> range, std::string_view new_text,
                                      std::optional<xstd::Range> new_selected_range, window::Window& window,
                                      app::App& app) override {
    update(app, [&](V& view, entity::Context<V>& cx) {
      view.replace_and_mark_text_in_range(range, new_text, new_selected_range, window, cx);
    });
  }
  void unmark_text(window::Window& window, app::App& app) override {
    update(app, [&](V& view, entity::Context<V>& cx) { view.unmark_text(window, cx); });
  }
  std::optional<geometry::Bounds<geometry::Pixels>> bounds_for_range(xstd::Range range, window::Window& window,
                                                                   app::App& app) override {
    return update(app, [&](V& view, entity::Context<V>& cx) {
      return view.bounds_for_range(range, element_bounds_, window, cx);
    });
  }
  std::optional<std::size_t> character_index_for_point(geometry::Point<geometry::Pixels> point,
                                                       window::Window& window, app::App& app) override {
    return update(app, [&](V& view, entity::Context<V>& cx) { return view.character_index_for_point(point, window, cx); });
  }

 private:
  // The view's update; `view_` is a dependent name, so its definition is
  // looked up where this class is instantiated.
  template <typename F>
  decltype(auto) update(app::App& app, F&& f) {
    return view_.update(app, std::forward<F>(f));
  }

  geometry::Bounds<geometry::Pixels> element_bounds_;
  entity::Entity<V> view_;
};

}  // namespace zuda::input
