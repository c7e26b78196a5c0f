#pragma once

// AppPeer: what tests reach inside the App directly, and nothing else does:
// the subscriber sets (to register raw callbacks and count what is left),
// the stored application-wide action listeners, and the quitting flag.

#include <unordered_map>
#include <vector>

#include "xstd/type_id.h"
#include "zuda/app/app.h"

namespace zuda::testing {

class AppPeer {
 public:
  static app::EntityObservers& entity_observers(app::App& app) { return app.entity_observers_; }
  static app::EntityEventListeners& entity_event_listeners(app::App& app) { return app.entity_event_listeners_; }
  static app::ReleaseListeners& release_listeners(app::App& app) { return app.release_listeners_; }
  static app::NewEntityObservers& new_entity_observers(app::App& app) { return app.new_entity_observers_; }
  static app::GlobalObservers& global_observers(app::App& app) { return app.global_observers_; }
  static std::unordered_map<xstd::TypeId, std::vector<app::GlobalActionListener>>& global_action_listeners(
      app::App& app) {
    return app.global_action_listeners_;
  }
  static void set_quitting(app::App& app, bool quitting) { app.quitting_ = quitting; }
};

}  // namespace zuda::testing
