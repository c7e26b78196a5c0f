// Element identity and state: the untyped core of the element-state
// requests, the stops they end in, and the views being rendered.

#include <fmt/format.h>

#include "xlog/fatal.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/window/window.h"

namespace zuda::window {
namespace {

// Log target of the two debug lines about state requests, kept apart from the window's other
// output so it can be filtered by itself.
constexpr std::string_view kElementStateTarget = "zuda::window::window::element_state";

}  // namespace

// Moves the state out, so neither frame holds it until keep_element_state puts it back. The next
// frame is searched first: a second request for the key in one draw must see what the first one
// left, not the older state. The key is recorded even when nothing is found and the box comes back
// empty.
ElementStateBox Window::take_element_state(const ElementStateKey& key) {
  next_frame_.accessed_element_states.push_back(key);
  if (auto entry = next_frame_.element_states.extract(key)) return std::move(entry.mapped());
  if (auto entry = rendered_frame_.element_states.extract(key)) return std::move(entry.mapped());
  return {};
}

// The box goes into the next frame whichever frame it was taken from, which is how state moves
// forward from draw to draw.
void Window::keep_element_state(ElementStateKey key, ElementStateBox box) {
  // A nested request for the same key may have kept one meanwhile; this one wins.
  next_frame_.element_states.insert_or_assign(std::move(key), std::move(box));
}

void Window::element_state_type_mismatch(std::string_view requested_type) {
  xlog::fatal(fmt::format("called `Result::unwrap()` on an `Err` value: invalid element state type for id, requested \"{}\"",
                          requested_type));
}

void Window::reentrant_element_state() {
  xlog::fatal("reentrant call to with_element_state for the same state type and element id");
}

void Window::missing_element_state() { xlog::fatal("element_state should be present when element_id is provided"); }

void Window::log_state_entity_request(const element::UniqueElementId& id) {
  XLOG_DEBUG_T(kElementStateTarget, "unique_element_id={}", id.debug_text());
}

void Window::log_state_entity_found(bool found) { XLOG_DEBUG_T(kElementStateTarget, "element_state.is_some={}", found); }

// The callback captures the view's id and no reference to this window or to the app, so it can
// outlive both arguments; it reaches the app through the manager when it runs.
void Window::notify_view_on_notify(const entity::AnyEntity& state, entity::EntityId view, app::App& app) {
  app.on_notify_entity(state, [view](app::AppManager& manager) {
       manager.app().notify_entity(view);
       return true;
     }).detach();
}

// Precondition: a view is being rendered. With an empty stack the program stops here.
entity::EntityId Window::current_view() const {
  const std::optional<entity::EntityId> view = rendered_view_stack_.current();
  if (!view) xlog::fatal("called `Option::unwrap()` on a `None` value");
  return *view;
}

}  // namespace zuda::window
