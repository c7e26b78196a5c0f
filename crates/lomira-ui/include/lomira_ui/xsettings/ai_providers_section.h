#pragma once

// AIProvidersSection: the settings window's "AI Providers" page. Under the
// page's title bar, in a scroll area, one subsection per provider whose key
// or base the user may set, in the order of the provider list (entries and
// their buttons: provider_form.h):
//
//   OpenAI, Hugging Face, Stability, OpenRouter, Anthropic, Google AI,
//   PublicAI.co, xAI, Vercel   an API key field each
//   LM Studio, Ollama          an API base field each
//
// The entries are made once, with the section; a provider added to the
// list later gets none until the window opens again. Each frame first puts
// every key field in step with its provider (refresh_api_key_field).
//
//   auto page = ai_providers_section_entity(providers, toaster, px(48), window, app);
//
// Main thread only.

#include <string_view>
#include <vector>

#include "ai/provider/provider.h"
#include "geometry/pixels.h"
#include "headless/scroll_area/scroll_area.h"
#include "lomira_ui/components/toast.h"
#include "lomira_ui/xsettings/provider_form.h"
#include "zuda/Forward.h"
#include "zuda/components/div.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/model/vec_entity.h"
#include "zuda/style/style.h"

namespace lomira_ui::xsettings {

class AIProvidersSection {
 public:
  static constexpr std::string_view type_name =
      "lomira_ui::xsettings::ai_providers_section::ai_providers_section::AIProvidersSection";

  // Failures of Save and Reset go to `toaster`.
  AIProvidersSection(const zuda::model::VecEntity<ai::provider::Provider>& providers,
                     zuda::entity::Entity<components::Toaster> toaster, geometry::Pixels title_bar_height,
                     zuda::window::Window& window, zuda::app::App& app);

  const std::vector<ProviderForm>& provider_forms() const { return provider_forms_; }

  // Laid over the page's own style, last.
  AIProvidersSection& set_style_(zuda::style::StyleRefinement style) {
    style_ = std::move(style);
    return *this;
  }

  zuda::components::Div render(zuda::window::Window& window, zuda::entity::Context<AIProvidersSection>& cx);

 private:
  zuda::style::StyleRefinement style_;
  std::vector<ProviderForm> provider_forms_;
  zuda::entity::Entity<components::Toaster> toaster_;
  zuda::entity::Entity<headless::scroll_area::ScrollArea> scroll_area_;
  geometry::Pixels title_bar_height_;
};

zuda::entity::Entity<AIProvidersSection> ai_providers_section_entity(
    const zuda::model::VecEntity<ai::provider::Provider>& providers, zuda::entity::Entity<components::Toaster> toaster,
    geometry::Pixels title_bar_height, zuda::window::Window& window, zuda::app::App& app);

}  // namespace lomira_ui::xsettings
