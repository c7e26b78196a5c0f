#pragma once

// SidebarResizable: the chat window's sidebar and content panels laid out in
// its resizable group, the sidebar first. Built fresh every frame:
//
//   sidebar_resizable(group, sidebar).add_content_resizable(resizable().child(content))
//
// and handed to the sidebar animator (sidebar_animator.h), whose scenes set
// the sidebar's width while it opens or closes. While they do
// (is_animating), the group forgets the sizes it remembered, so the sidebar
// panel takes exactly the animated width in that frame instead of the one
// the group laid out last.
//
// It is an element of its own (the animator plays over elements): laid out,
// it updates the group with its panels and becomes the group's element.

#include <string_view>
#include <vector>

#include "geometry/pixels.h"
#include "headless/resizable/resizable.h"
#include "headless/resizable/resizable_group.h"
#include "zuda/element/any_element.h"
#include "zuda/element/element.h"
#include "zuda/entity/entity.h"
#include "zuda/window/window.h"

namespace lomira_ui::xsidebar {

class SidebarResizable {
 public:
  static constexpr std::string_view type_name = "lomira_ui::xsidebar::sidebar_resizable::SidebarResizable";

  using RequestLayoutState = zuda::element::AnyElement;  // the group, once rendered
  using PrepaintState = zuda::element::NoState;

  SidebarResizable(zuda::entity::Entity<headless::resizable::ResizableGroup> group, zuda::element::AnyElement sidebar)
      : group_(std::move(group)), sidebar_(std::move(sidebar)) {}

  // Appends a panel after the sidebar (and the panels added before).
  SidebarResizable add_content_resizable(headless::resizable::Resizable panel) &&;

  geometry::Pixels sidebar_width() const { return sidebar_width_; }
  void set_sidebar_width(geometry::Pixels width) { sidebar_width_ = width; }
  bool is_animating() const { return is_animating_; }
  void set_animating(bool animating) { is_animating_ = animating; }

  // Fills the group for this frame: the sidebar panel at sidebar_width (from
  // 0 px, without a maximum), then the content panels; returns the group.
  zuda::element::AnyElement render(zuda::window::Window& window, zuda::app::App& app) &&;

  std::optional<zuda::element::ElementId> element_id() const { return std::nullopt; }
  zuda::element::LayoutRequest<zuda::element::AnyElement> request_layout(const zuda::element::UniqueElementId*,
                                                                         zuda::window::Window& window,
                                                                         zuda::app::App& app);
  zuda::element::NoState prepaint(const zuda::element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&,
                                  zuda::element::AnyElement& group, zuda::window::Window& window, zuda::app::App& app);
  void paint(const zuda::element::UniqueElementId*, const geometry::Bounds<geometry::Pixels>&,
             zuda::element::AnyElement& group, zuda::element::NoState&, zuda::window::Window& window,
             zuda::app::App& app);

 private:
  zuda::entity::Entity<headless::resizable::ResizableGroup> group_;
  zuda::element::AnyElement sidebar_;
  std::vector<headless::resizable::Resizable> content_resizables_;
  geometry::Pixels sidebar_width_{};
  // Set until an animator scene says otherwise: a frame nothing animates
  // still has its width from a scene, which clears the flag on completion.
  bool is_animating_ = true;
};

// No content panels yet, width 0, animating.
SidebarResizable sidebar_resizable(zuda::entity::Entity<headless::resizable::ResizableGroup> group,
                                   zuda::element::AnyElement sidebar);

}  // namespace lomira_ui::xsidebar
