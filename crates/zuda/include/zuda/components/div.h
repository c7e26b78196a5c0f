#pragma once

// Div: the box element from which most of the interface is built, a
// styled, interactive rectangle around any number of children, laid out by
// the layout engine from its style.
//
//   div().stack_v().p_4().hover([](StyleRefinement s) { return std::move(s).bg(accent); })
//        .child("Title").children(std::move(rows))
//
// Its phases wrap the Interactivity phases around its children's:
//   request_layout  children laid out under the style's text, then the
//                   box's own node over theirs;
//   prepaint        content size from the children's extremes, the scroll
//                   anchor and the tracked handle's active item, then the
//                   children prepainted moved by the scroll offset (not
//                   at all under display none); the prepaint listener is
//                   told their bounds;
//   paint           the box and listeners around the children (none
//                   painted under display none).
// With an image cache provider, request layout and paint run under the cache
// it gives (Window::with_image_cache), so the images below load through it.
// Deep trees need no stack switching: they run on the main thread's large
// stack.
//
// Two children and two layout ids are kept inline.

#include <functional>
#include <optional>
#include <span>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "zuda/components/interactive.h"
#include "zuda/components/interactivity.h"
#include "zuda/element/element.h"
#include "zuda/element/parental.h"
#include "zuda/hitbox/hitbox.h"
#include "zuda/image/any_image_cache.h"
#include "zuda/style/style.h"
#include "zuda/style/styled.h"
#include "zuda/util/fluent_builder.h"
#include "zuda/util/small_vec.h"

namespace zuda::components {

class Div : public element::Parental<Div>,
            public style::Styled<Div>,
            public style::Stack<Div>,
            public util::FluentBuilder<Div>,
            public Interactive<Div> {
 public:
  static constexpr std::string_view type_name = "zuda::components::div::Div";

  struct RequestLayoutState {
    util::SmallVec<layout::LayoutId, 2> child_layout_ids;
  };
  // What its stateful form, element::StatefulElement<Div>, offers.
  template <typename Self>
  using StatefulBuilders = StatefulInteractiveBuilders<Self>;

  // The hitbox prepaint inserted, if any.
  using PrepaintState = std::optional<hitbox::Hitbox>;
  // Told the children's bounds after they prepainted.
  using PrepaintListener = SharedListener<void(std::span<const geometry::Bounds<geometry::Pixels>> bounds,
                                               window::Window& window, app::App& app)>;

  Div() = default;
  explicit Div(Interactivity interactivity) : interactivity_(std::move(interactivity)) {}

  Interactivity& interactivity() { return interactivity_; }
  const Interactivity& interactivity() const { return interactivity_; }
  style::StyleRefinement& style() { return interactivity_.style(); }

  // `listener(bounds, window, app)`; replaces an earlier one.
  template <typename F>
  Div on_children_prepainted(F&& listener) && {
    prepaint_listener_ = share_listener<void(std::span<const geometry::Bounds<geometry::Pixels>>, window::Window&,
                                             app::App&)>(std::forward<F>(listener));
    return std::move(*this);
  }

  // The image cache the children load through, asked for in request layout
  // and again in paint; replaces an earlier provider.
  Div image_cache_provider(image::ImageCacheProvider provider) && {
    image_cache_provider_ = std::move(provider);
    return std::move(*this);
  }

  template <typename Children>
  void extend(Children&& children) {
    element::append_children(children_, std::forward<Children>(children));
  }

  // ---- Element ----
  std::optional<element::ElementId> element_id() const { return interactivity_.element_id; }
  element::LayoutRequest<RequestLayoutState> request_layout(const element::UniqueElementId* id, window::Window& window,
                                                            app::App& app);
  PrepaintState prepaint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
                         RequestLayoutState& layout_state, window::Window& window, app::App& app);
  void paint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
             RequestLayoutState& layout_state, PrepaintState& hitbox, window::Window& window, app::App& app);

 private:
  Interactivity interactivity_;
  element::ChildList children_;
  PrepaintListener prepaint_listener_;
  image::ImageCacheProvider image_cache_provider_;

  std::optional<image::AnyImageCache> provided_image_cache(window::Window& window, app::App& app) const;
};

// A box with a fresh record: no id, no listeners, no children.
inline Div div() { return Div(); }
// A box around `interactivity`, with no children.
inline Div div_from_interactivity(Interactivity interactivity) { return Div(std::move(interactivity)); }

}  // namespace zuda::components
