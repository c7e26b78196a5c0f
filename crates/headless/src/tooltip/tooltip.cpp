/*
 * Builds tooltips as entities that share one app-wide look. Tooltip::render gets the chrome from
 * the TooltipElements global, which has to be set by then, and adds the tooltip's own children.
 * The chrome builder starts as a plain div and is replaced through on_tooltip_element_;
 * render_tooltip_element has the signature of such a builder.
 */
#include "headless/tooltip/tooltip.h"

#include <utility>

#include "color/hsla.h"
#include "geometry/rems.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace headless::tooltip {

zuda::components::Div Tooltip::render(zuda::window::Window& window, zuda::entity::Context<Tooltip>& cx) {
  // The local copy keeps the children builder alive during the call, even if children is replaced
  // meanwhile.
  const std::shared_ptr<const TooltipChildren> build = children;
  zuda::components::Div chrome = cx.app().global<TooltipElements>().tooltip_element(window, cx.app());
  if (build) chrome.extend((*build)(window, cx.app()));
  zuda::components::Div outer = zuda::components::div();
  outer.child_(std::move(chrome));
  return outer;
}

zuda::entity::Entity<Tooltip> tooltip_entity(zuda::app::App& app) {
  return app.new_entity<Tooltip>([](zuda::entity::Context<Tooltip>&) { return Tooltip(); });
}

zuda::entity::Entity<Tooltip> text_tooltip_entity(xstd::SharedString text, zuda::app::App& app) {
  zuda::entity::Entity<Tooltip> tooltip = tooltip_entity(app);
  tooltip.update(app, [&](Tooltip& state, zuda::entity::Context<Tooltip>&) {
    // The text is stored, not an element: each render consumes its elements, so the callback makes
    // a new one every time.
    state.on_children_([text = std::move(text)](zuda::window::Window&, zuda::app::App&) {
      std::vector<zuda::element::AnyElement> children;
      children.push_back(zuda::element::into_any_element(text));
      return children;
    });
  });
  return tooltip;
}

// Starting with a builder that returns a bare div lets tooltip_element call it without a null
// check.
TooltipElements::TooltipElements()
    : state_(zuda::util::make_shared_cell<State>(State{std::make_shared<const Builder>(
          [](zuda::window::Window&, zuda::app::App&) { return zuda::components::div(); })})) {}

TooltipElements& TooltipElements::on_tooltip_element_(Builder build) {
  state_->borrow_mut()->tooltip_element = std::make_shared<const Builder>(std::move(build));
  return *this;
}

zuda::components::Div TooltipElements::tooltip_element(zuda::window::Window& window, zuda::app::App& app) const {
  // Copying the pointer ends the borrow with this statement, so a builder can call
  // on_tooltip_element_ while it runs; the copy keeps the running builder alive.
  const std::shared_ptr<const Builder> build = state_->borrow()->tooltip_element;
  return (*build)(window, app);
}

zuda::components::Div render_tooltip_element(zuda::window::Window&, zuda::app::App&) {
  zuda::components::Div chrome = zuda::components::div().bg(color::white()).stack_h().m_3().shadow_md();
  zuda::style::StyleRefinement& style = chrome.style();
  style.justify_content = xlayout::AlignContent::SpaceBetween;
  style.padding.top = geometry::Rems(0.125f);
  style.padding.bottom = geometry::Rems(0.125f);
  style.padding.left = geometry::Rems(0.5f);
  style.padding.right = geometry::Rems(0.5f);
  // The text refinement is optional and has to exist before the font size is set; one already
  // there keeps its other fields.
  if (!style.text) style.text.emplace();
  style.text->font_size = geometry::AbsoluteLength(geometry::Rems(0.875f));
  return std::move(chrome).whitespace_nowrap();
}

}  // namespace headless::tooltip
