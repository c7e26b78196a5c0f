#pragma once

// UpdateState: the updater's entity. It holds what the release query needs
// to know about the running application and tells the interface what the
// updater is doing (UpdateStatus); observers of the entity see every change
// that notifies.
//
// Statuses, and what moves between them (each change on the main thread):
//   Idle         at creation; a check that found nothing newer; a failed automatic check
//   Downloading  a newer release was found and its archive is coming
//   Installing   the archive arrived and checked out; it is being installed
//   Updated(v)   release v is in place; a restart runs it
//   Failed(msg)  a manual check failed with msg

#include <string>
#include <string_view>
#include <variant>

#include "xapp/app_channel.h"
#include "xsemantic_version/semantic_version.h"
#include "xstd/shared_string.h"
#include "zuda/entity/entity.h"
#include "zuda/Forward.h"

namespace xupdate {

struct Idle {
  bool operator==(const Idle&) const = default;
};
struct Downloading {
  bool operator==(const Downloading&) const = default;
};
struct Installing {
  bool operator==(const Installing&) const = default;
};
struct Updated {
  xsemantic_version::SemanticVersion version;
  bool operator==(const Updated&) const = default;
};
struct Failed {
  std::string message;
  bool operator==(const Failed&) const = default;
};

using UpdateStatus = std::variant<Idle, Downloading, Installing, Updated, Failed>;

// "Idle", "Downloading", "Installing", "Updated(1.2.3)", "Failed(\"…\")".
std::string debug_text(const UpdateStatus& status);

// Who started a check: the periodic scheduler (Automatic) or the user.
enum class UpdateCheck { Automatic, Manual };
std::string_view debug_name(UpdateCheck check);

struct UpdateState {
  static constexpr std::string_view type_name = "xupdate::UpdateState";

  xstd::SharedString app_id;  // the application's UUID, hyphenated
  xstd::SharedString app_name;
  xapp::AppChannel app_channel = xapp::AppChannel::Stable;
  xsemantic_version::SemanticVersion app_version;
  UpdateStatus update_status = Idle{};

  const UpdateStatus& status() const { return update_status; }
};

// A new UpdateState entity, Idle.
zuda::entity::Entity<UpdateState> update_state_entity(zuda::App& app, xstd::SharedString app_id,
                                                      xstd::SharedString app_name, xapp::AppChannel channel,
                                                      xsemantic_version::SemanticVersion version);

}  // namespace xupdate
