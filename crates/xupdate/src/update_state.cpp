/*
 * Creates the entity that holds the updater's state and puts statuses and check kinds into words.
 * The entity starts out Idle; the update manager changes its status from there.
 */
#include "xupdate/update_state.h"

#include <fmt/format.h>

#include "xstd/overloaded.h"
#include "xstd/shared_string.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"

namespace xupdate {

// There is no catch-all case, so a new kind of status does not compile until it is given its text
// here. Only Updated and Failed carry a value, as in Updated(1.2.3).
std::string debug_text(const UpdateStatus& status) {
  return std::visit(xstd::Overloaded{
                        [](const Idle&) { return std::string("Idle"); },
                        [](const Downloading&) { return std::string("Downloading"); },
                        [](const Installing&) { return std::string("Installing"); },
                        [](const Updated& updated) { return fmt::format("Updated({})", updated.version); },
                        [](const Failed& failed) { return fmt::format("Failed({})", xstd::debug_quoted(failed.message)); },
                    },
                    status);
}

std::string_view debug_name(UpdateCheck check) { return check == UpdateCheck::Automatic ? "Automatic" : "Manual"; }

zuda::entity::Entity<UpdateState> update_state_entity(zuda::App& app, xstd::SharedString app_id,
                                                      xstd::SharedString app_name, xapp::AppChannel channel,
                                                      xsemantic_version::SemanticVersion version) {
  // The lambda moves from this function's parameters by reference, so it is good for a single
  // call, made before new_entity returns.
  return app.new_entity<UpdateState>([&](zuda::Context<UpdateState>&) {
    return UpdateState{std::move(app_id), std::move(app_name), channel, std::move(version), Idle{}};
  });
}

}  // namespace xupdate
