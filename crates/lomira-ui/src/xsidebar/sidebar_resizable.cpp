#include "lomira_ui/xsidebar/sidebar_resizable.h"

#include <utility>

#include "xlog/xlog.h"
#include "zuda/app/app_templates.h"
#include "zuda/element/into_element.h"
#include "zuda/style/style.h"

namespace lomira_ui::xsidebar {
namespace {

using headless::resizable::ResizableGroup;
using zuda::element::AnyElement;

constexpr std::string_view kSidebarResizableLogTarget = "lomira_ui::xsidebar::sidebar_resizable";

// Whether the group, outside a drag, remembers the sidebar at a width the
// animator no longer asks for. The frame a scene completes in is no longer
// animating, yet the group remembers the width of the frame before; kept,
// that width would hold the sidebar short of open (or of closed) for good.
bool remembers_another_width(const headless::resizable::ResizableGroupState& state, geometry::Pixels width) {
  if (state.resizing_ix || state.panels.empty() || !state.panels.front().size) return false;
  return *state.panels.front().size != width;
}

}  // namespace

SidebarResizable sidebar_resizable(zuda::entity::Entity<ResizableGroup> group, AnyElement sidebar) {
  return SidebarResizable(std::move(group), std::move(sidebar));
}

SidebarResizable SidebarResizable::add_content_resizable(headless::resizable::Resizable panel) && {
  content_resizables_.push_back(std::move(panel));
  return std::move(*this);
}

AnyElement SidebarResizable::render(zuda::window::Window&, zuda::app::App& app) && {
  XLOG_DEBUG_T(kSidebarResizableLogTarget, "is_animating={}, sizebar_width={:?}", is_animating_, sidebar_width_);
  group_.update(app, [&](ResizableGroup& group, zuda::entity::Context<ResizableGroup>&) {
    zuda::style::StyleRefinement& style = group.size_full_().style();
    style.display = xlayout::Display::Flex;
    style.flex_direction = xlayout::FlexDirection::Row;
    style.position = xlayout::Position::Relative;
    // A closed sidebar draws nothing: what it holds is out of sight, and out
    // of the tab order.
    const bool closed = !is_animating_ && sidebar_width_.value <= 0.0f;
    headless::resizable::Resizable panel = headless::resizable::resizable()
                                               .set_initial_size(sidebar_width_)
                                               .set_min(geometry::px(0))
                                               .set_max(headless::resizable::kUnboundedPanelSize);
    if (!closed) panel = std::move(panel).child(std::move(sidebar_));
    group.child_(std::move(panel));
    for (headless::resizable::Resizable& panel : content_resizables_) group.child_(std::move(panel));
    if (is_animating_ || remembers_another_width(group.state(), sidebar_width_)) {
      group.state_mut().panels.clear();
      group.state_mut().sizes.clear();
    }
  });
  return zuda::element::into_any_element(group_);
}

zuda::element::LayoutRequest<AnyElement> SidebarResizable::request_layout(const zuda::element::UniqueElementId*,
                                                                          zuda::window::Window& window,
                                                                          zuda::app::App& app) {
  AnyElement group = std::move(*this).render(window, app);
  const zuda::layout::LayoutId layout_id = group.request_layout(window, app);
  return {layout_id, std::move(group)};
}

zuda::element::NoState SidebarResizable::prepaint(const zuda::element::UniqueElementId*,
                                                  const geometry::Bounds<geometry::Pixels>&, AnyElement& group,
                                                  zuda::window::Window& window, zuda::app::App& app) {
  group.prepaint(window, app);
  return {};
}

void SidebarResizable::paint(const zuda::element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&,
                             AnyElement& group, zuda::element::NoState&, zuda::window::Window& window,
                             zuda::app::App& app) {
  group.paint(window, app);
}

}  // namespace lomira_ui::xsidebar
