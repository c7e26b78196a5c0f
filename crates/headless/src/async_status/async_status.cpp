/*
 * Creates the entity that holds an AsyncStatus value; a new one starts at Idle.
 */
#include "headless/async_status/async_status.h"

#include "zuda/app/app_templates.h"

namespace headless::async_status {

zuda::entity::Entity<AsyncStatus> async_status_entity(zuda::app::App& app) {
  return app.new_entity<AsyncStatus>([](zuda::entity::Context<AsyncStatus>&) { return AsyncStatus::Idle; });
}

}  // namespace headless::async_status
