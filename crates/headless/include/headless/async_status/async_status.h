#pragma once

// AsyncStatus: the state of an operation whose progress a view shows (a
// provider field being saved or checked), held as an entity of its own.
// Writers set the value and notify the entity, so the views that read it
// draw again; there is nothing else to it.
//
//   status.update(app, [](AsyncStatus& status, Context<AsyncStatus>& cx) {
//     status = AsyncStatus::Pending;
//     cx.notify();
//   });

#include <cstdint>
#include <string_view>

#include "xstd/type_id.h"
#include "zuda/app/app.h"
#include "zuda/entity/entity.h"

namespace headless::async_status {

enum class AsyncStatus : std::uint8_t {
  Idle = 0,     // nothing under way
  Pending = 1,  // started
  Done = 2,     // finished
};

// A new status entity, Idle.
zuda::entity::Entity<AsyncStatus> async_status_entity(zuda::app::App& app);

}  // namespace headless::async_status

template <>
struct xstd::TypeName<headless::async_status::AsyncStatus> {
  static constexpr std::string_view value = "headless::components::async_::AsyncStatus";
};
