/*
 * Hands element state from the frame on screen to the frame being built. Taking a state pulls its
 * box out of whichever frame holds it, and keeping it stores the box in the frame being built.
 * Each take also records its key there, and Frame::finish goes by that list to carry over states
 * still lying in the previous frame. The other functions end the program on misuse, write debug
 * logs, or tie a view to an entity it should be redrawn with.
 */
#include "zuda/window/element_state_store.h"

#include <fmt/format.h>

#include "xlog/fatal.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/window/frame.h"

namespace zuda::window {
namespace {

constexpr std::string_view kElementStateTarget = "zuda::window::window::element_state";

}  // namespace

ElementStateStore::ElementStateStore(Frame& rendered_frame, Frame& next_frame)
    : rendered_frame_(rendered_frame), building_frame_(next_frame) {}

// The frame being built is searched first, so a second request within one draw gets what the first
// one kept, not an older state. An empty box means that neither frame has the key.
ElementStateBox ElementStateStore::take_element_state(const ElementStateKey& key) {
  building_frame_.accessed_element_states.push_back(key);
  if (auto entry = building_frame_.element_states.extract(key)) return std::move(entry.mapped());
  if (auto entry = rendered_frame_.element_states.extract(key)) return std::move(entry.mapped());
  return {};
}

// Looks in the same order as take_element_state but leaves the box in place and records no access.
// The pointer leads into a frame's map, so it must not be used after the same key is taken or the
// frame is cleared.
ElementStateBox* ElementStateStore::find_element_state(const ElementStateKey& key) {
  if (const auto found = building_frame_.element_states.find(key); found != building_frame_.element_states.end()) {
    return &found->second;
  }
  if (const auto found = rendered_frame_.element_states.find(key); found != rendered_frame_.element_states.end()) {
    return &found->second;
  }
  return nullptr;
}

void ElementStateStore::keep_element_state(ElementStateKey key, ElementStateBox box) {
  // A nested request for the same key may have kept one meanwhile; this one wins.
  building_frame_.element_states.insert_or_assign(std::move(key), std::move(box));
}

void ElementStateStore::element_state_type_mismatch(std::string_view requested_type) {
  xlog::fatal(fmt::format("called `Result::unwrap()` on an `Err` value: invalid element state type for id, requested \"{}\"",
                          requested_type));
}

void ElementStateStore::reentrant_element_state() {
  xlog::fatal("reentrant call to with_element_state for the same state type and element id");
}

void ElementStateStore::missing_element_state() { xlog::fatal("element_state should be present when element_id is provided"); }

void ElementStateStore::log_state_entity_request(const element::UniqueElementId& id) {
  XLOG_DEBUG_T(kElementStateTarget, "unique_element_id={}", id.debug_text());
}

void ElementStateStore::log_state_entity_found(bool found) { XLOG_DEBUG_T(kElementStateTarget, "element_state.is_some={}", found); }

// The callback captures only the view's id, so it holds no handle to the view itself.
void ElementStateStore::notify_view_on_notify(const entity::AnyEntity& state, entity::EntityId view, app::App& app) {
  app.on_notify_entity(state, [view](app::AppManager& manager) {
       manager.app().notify_entity(view);
       return true;
     }).detach();
}

}  // namespace zuda::window
