#pragma once

// Svg: a vector picture named by an asset path, drawn as one colour: it is
// rasterised into the monochrome atlas and tinted with the current text
// colour (black when none was set), so it takes its colour the way text
// does. Icon: an Svg that, given neither a width nor a height, is as large
// as the current font size, square.
//
//   svg().path("icons/check.svg").text_color(accent)
//   Icon(svg().path("icons/close.svg"))
//
// A missing path draws nothing; a path that names no asset or a picture
// that cannot be drawn is logged and leaves the bounds empty. Neither keeps
// state of its own beyond its Interactivity's.

#include <optional>
#include <utility>

#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "xstd/shared_string.h"
#include "zuda/components/interactive.h"
#include "zuda/components/interactivity.h"
#include "zuda/element/element.h"
#include "zuda/hitbox/hitbox.h"
#include "zuda/style/styled.h"
#include "zuda/style/transform.h"
#include "zuda/util/fluent_builder.h"

namespace zuda::components {

class Svg : public style::Styled<Svg>, public util::FluentBuilder<Svg>, public Interactive<Svg> {
 public:
  static constexpr std::string_view type_name = "zuda::components::svg::Svg";

  using RequestLayoutState = element::NoState;
  using PrepaintState = std::optional<hitbox::Hitbox>;
  template <typename Self>
  using StatefulBuilders = StatefulInteractiveBuilders<Self>;

  Interactivity& interactivity() { return interactivity_; }
  const Interactivity& interactivity() const { return interactivity_; }
  style::StyleRefinement& style() { return interactivity_.style(); }

  Svg path(xstd::SharedString path) && {
    path_ = std::move(path);
    return std::move(*this);
  }
  // Applied about the centre of the bounds.
  Svg with_transformation(style::Transform transformation) && {
    transformation_ = transformation;
    return std::move(*this);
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
  std::optional<xstd::SharedString> path_;
  std::optional<style::Transform> transformation_;
};

inline Svg svg() { return Svg(); }

class Icon : public style::Styled<Icon>, public util::FluentBuilder<Icon> {
 public:
  static constexpr std::string_view type_name = "zuda::components::icon::icon::Icon";

  using RequestLayoutState = Svg::RequestLayoutState;
  using PrepaintState = Svg::PrepaintState;

  explicit Icon(Svg svg) : svg_(std::move(svg)) {}

  Interactivity& interactivity() { return svg_.interactivity(); }
  style::StyleRefinement& style() { return svg_.style(); }

  // ---- Element: the wrapped Svg's, sized first ----
  std::optional<element::ElementId> element_id() const { return svg_.element_id(); }
  element::LayoutRequest<RequestLayoutState> request_layout(const element::UniqueElementId* id, window::Window& window,
                                                            app::App& app);
  PrepaintState prepaint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
                         RequestLayoutState& layout_state, window::Window& window, app::App& app) {
    return svg_.prepaint(id, bounds, layout_state, window, app);
  }
  void paint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
             RequestLayoutState& layout_state, PrepaintState& hitbox, window::Window& window, app::App& app) {
    svg_.paint(id, bounds, layout_state, hitbox, window, app);
  }

 private:
  Svg svg_;
};

}  // namespace zuda::components
