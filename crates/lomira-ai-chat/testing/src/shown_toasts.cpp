/*
 * Keeps the text of each toast added to a toaster's list while the subscription lives. Texts are
 * copied at the moment of adding, so a toast that is removed later stays on record.
 */
#include "lomira_ai_chat/testing/shown_toasts.h"

#include <variant>

#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/model/vec_entity.h"

namespace lomira_ai_chat::testing {
namespace {

using ListEvent = zuda::model::VecEntityEvent<lomira_ui::components::Toast>;

// The callback holds its own share of the vector, so it does not depend on where the owning object
// lives.
zuda::Subscription record_texts(const zuda::Entity<xai_chat::Toaster>& toaster,
                                std::shared_ptr<std::vector<std::string>> texts, zuda::App& app) {
  return app.subscribe<ListEvent>(toaster.read(app).toast_entities().entity(),
                                  [texts = std::move(texts)](const auto&, const ListEvent& event, zuda::App& app) {
                                    if (const auto* added = std::get_if<ListEvent::Add>(&event.change)) {
                                      texts->emplace_back(added->entity.read(app).state_ref()->message.view());
                                    }
                                  });
}

}  // namespace

// Members are initialised in the order they are declared, so texts_ must be declared before
// recording_, which is built from it.
ShownToasts::ShownToasts(const zuda::Entity<xai_chat::Toaster>& toaster, zuda::App& app)
    : recording_(record_texts(toaster, texts_, app)) {}

}  // namespace lomira_ai_chat::testing
