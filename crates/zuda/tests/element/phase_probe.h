#pragma once

// Phase tests on a real window: a probe element that writes down what it
// sees in each of its phases, and a window whose root view renders the tree
// a test gives it, drawn through the window's own frame cycle.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app_fixture.h"
#include "geometry/bounds.h"
#include "geometry/pixels.h"
#include "zuda/dispatch/dispatch_tree.h"
#include "zuda/element/any_element.h"
#include "zuda/element/empty.h"
#include "zuda/element/parental.h"
#include "zuda/style/style.h"
#include "zuda/window/window.h"

namespace zuda::tests {

enum class ProbePhase { RequestLayout, Prepaint, Paint };

// What one probe saw in one phase: on entry, and once its children had run.
struct ProbeSight {
  ProbePhase phase = ProbePhase::RequestLayout;
  std::string name{};
  std::vector<element::ElementId> stack{};        // the element-id stack, outermost first
  std::optional<element::UniqueElementId> id{};  // as the wrapper handed it
  std::optional<entity::EntityId> current_view{};
  std::optional<dispatch::NodeIndex> node{};  // the active node (prepaint, paint)
  geometry::Bounds<geometry::Pixels> bounds{};
  std::size_t stack_depth_after_children = 0;
  std::optional<dispatch::NodeIndex> node_after_children{};
};

struct ProbeLog {
  std::vector<ProbeSight> sights;

  // The sights of `name` in `phase`, in order.
  std::vector<ProbeSight> of(std::string_view name, ProbePhase phase) const {
    std::vector<ProbeSight> found;
    for (const ProbeSight& sight : sights) {
      if (sight.name == name && sight.phase == phase) found.push_back(sight);
    }
    return found;
  }
  // The one sight of `name` in `phase`.
  ProbeSight one(std::string_view name, ProbePhase phase) const {
    std::vector<ProbeSight> found = of(name, phase);
    if (found.size() != 1) ADD_FAILURE() << name << " was seen " << found.size() << " times in that phase";
    return found.empty() ? ProbeSight{} : found.front();
  }
};

// A box (a layout node over its children) that records each phase in `log`.
class Probe : public element::Parental<Probe> {
 public:
  using RequestLayoutState = element::NoState;
  using PrepaintState = element::NoState;

  Probe(std::string name, std::shared_ptr<ProbeLog> log) : name_(std::move(name)), log_(std::move(log)) {}

  Probe id(element::ElementId id) && {
    id_.emplace(std::move(id));
    return std::move(*this);
  }
  Probe style(style::Style style) && {
    style_ = std::move(style);
    return std::move(*this);
  }

  template <typename Children>
  void extend(Children&& children) {
    element::append_children(children_, std::forward<Children>(children));
  }

  std::optional<element::ElementId> element_id() const { return id_; }

  element::LayoutRequest<element::NoState> request_layout(const element::UniqueElementId* id, window::Window& window,
                                                          App& app) {
    const std::size_t sight = record(ProbePhase::RequestLayout, id, {}, window);
    std::vector<layout::LayoutId> children;
    for (element::AnyElement& child : children_) children.push_back(child.request_layout(window, app));
    close(sight, window);
    return {window.request_layout(style_, children, app), {}};
  }
  element::NoState prepaint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds,
                            element::NoState&, window::Window& window, App& app) {
    const std::size_t sight = record(ProbePhase::Prepaint, id, bounds, window);
    for (element::AnyElement& child : children_) (void)child.prepaint(window, app);
    close(sight, window);
    return {};
  }
  void paint(const element::UniqueElementId* id, const geometry::Bounds<geometry::Pixels>& bounds, element::NoState&,
             element::NoState&, window::Window& window, App& app) {
    const std::size_t sight = record(ProbePhase::Paint, id, bounds, window);
    for (element::AnyElement& child : children_) child.paint(window, app);
    close(sight, window);
  }

 private:
  std::size_t record(ProbePhase phase, const element::UniqueElementId* id,
                     const geometry::Bounds<geometry::Pixels>& bounds, window::Window& window) {
    const element::UniqueElementId stack = window.element_id_stack().unique_element_id();
    log_->sights.push_back(ProbeSight{
        .phase = phase,
        .name = name_,
        .stack = {stack.ids().begin(), stack.ids().end()},
        .id = id ? std::optional(*id) : std::nullopt,
        .current_view = window.rendered_view_stack().current(),
        .node = window.next_frame().dispatch_tree.active_node(),
        .bounds = bounds,
    });
    return log_->sights.size() - 1;
  }
  void close(std::size_t sight, window::Window& window) {
    log_->sights[sight].stack_depth_after_children = window.element_id_stack().size();
    log_->sights[sight].node_after_children = window.next_frame().dispatch_tree.active_node();
  }

  std::string name_;
  std::shared_ptr<ProbeLog> log_;
  std::optional<element::ElementId> id_;
  style::Style style_;
  element::ChildList children_;
};

// A root view that renders what `tree` builds, each draw.
struct TreeView {
  static constexpr std::string_view type_name = "zuda::tests::TreeView";
  std::function<element::AnyElement(window::Window&, App&)> tree;

  element::AnyElement render(window::Window& window, Context<TreeView>& cx) { return tree(window, cx); }
};

// A window whose root view renders the tree the test sets, drawn on demand.
struct TreeWindowFixture : AppFixture {
  std::shared_ptr<ProbeLog> log = std::make_shared<ProbeLog>();
  std::function<element::AnyElement(window::Window&, App&)> tree = [](window::Window&, App&) {
    return element::into_any_element(element::Empty{});
  };
  windowing::AnyWindowHandle handle = update([this](AppManager& manager) {
    return *manager.new_window(window::window_builder([this](window::Window&, App&) {
      return TreeView{[this](window::Window& window, App& app) { return tree(window, app); }};
    }));
  });

  // One draw of the tree `build` makes; the log holds only this draw's sights.
  template <typename Build>
  void draw(Build build) {
    tree = [build = std::move(build)](window::Window& window, App& app) mutable {
      return element::into_any_element(build(window, app));
    };
    log->sights.clear();
    (void)update_window(handle, [](window::Window& window, App& app) { window.draw(app); });
  }
  // f(Window&, App&) inside one window update.
  template <typename F>
  auto in_window(F f) {
    return *update_window(handle, std::move(f));
  }
  Probe probe(std::string name) const { return Probe(std::move(name), log); }
};

}  // namespace zuda::tests
