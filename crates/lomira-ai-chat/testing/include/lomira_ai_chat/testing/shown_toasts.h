#pragma once

// The texts of every toast a toaster has been given, oldest first, kept
// after the toasts have been closed.
//
//   ShownToasts shown = f.update([&](App& app) { return ShownToasts(state.read(app).toaster, app); });
//   ...
//   EXPECT_THAT(shown.texts(), ElementsAre("Message not found"));

#include <memory>
#include <string>
#include <vector>

#include "lomira_ai_chat/xai_chat/toaster.h"
#include "zuda/Forward.h"
#include "zuda/entity/entity.h"
#include "zuda/subscription/subscription.h"

namespace lomira_ai_chat::testing {

class ShownToasts {
 public:
  ShownToasts(const zuda::Entity<xai_chat::Toaster>& toaster, zuda::App& app);

  const std::vector<std::string>& texts() const { return *texts_; }

 private:
  std::shared_ptr<std::vector<std::string>> texts_ = std::make_shared<std::vector<std::string>>();
  zuda::Subscription recording_;
};

}  // namespace lomira_ai_chat::testing
