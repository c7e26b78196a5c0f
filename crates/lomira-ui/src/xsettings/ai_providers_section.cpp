/*
 * Shows the settings pane for AI providers: a title bar over a scrolling list with an entry for
 * each provider that has something to configure. The constructor builds the forms once and keeps
 * them, so typed text outlives a frame. Each render first brings the key fields in line with their
 * providers, then rebuilds the list from the stored forms and hands it to the scroll area.
 */
#include "lomira_ui/xsettings/ai_providers_section.h"

#include <utility>

#include "geometry/length.h"
#include "lomira_ui/xsettings/layout.h"
#include "lomira_ui/xsettings/settings_title_bar.h"
#include "lomira_ui/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/window/window.h"

namespace lomira_ui::xsettings {

AIProvidersSection::AIProvidersSection(const zuda::model::VecEntity<ai::provider::Provider>& providers,
                                       zuda::entity::Entity<components::Toaster> toaster,
                                       geometry::Pixels title_bar_height, zuda::window::Window& window,
                                       zuda::app::App& app)
    : toaster_(std::move(toaster)),
      scroll_area_(headless::scroll_area::scroll_area_entity(app)),
      title_bar_height_(title_bar_height) {
  for (ai::provider::ProviderEntity& provider : providers.entities(app)) {
    // A provider with neither an API base nor an API key to set yields no form, and so has no
    // entry in the list.
    if (auto form = provider_form(std::move(provider), window, app)) provider_forms_.push_back(std::move(*form));
  }
}

zuda::components::Div AIProvidersSection::render(zuda::window::Window&, zuda::entity::Context<AIProvidersSection>& cx) {
  zuda::app::App& app = cx.app();
  // Done before the entries are built, so that a key saved or deleted since the last frame already
  // shows in this one.
  for (const ProviderForm& form : provider_forms_) refresh_api_key_field(form, app);

  const xtheme::Theme& theme = app.global<xtheme::Theme>();
  zuda::components::Div list = section(theme);
  for (const ProviderForm& form : provider_forms_) list.child_(subsection_provider(form, toaster_, app));

  scroll_area_.update(cx, [&](headless::scroll_area::ScrollArea& area, auto&) {
    area.style().size.width = geometry::Length(geometry::relative(1.0f));
    area.style().size.height = geometry::Length(geometry::relative(1.0f));
    area.child_(std::move(list));
  });

  zuda::components::Div pane =
      settings_content()
          .bg(theme.content_bg())
          .child(SettingsTitleBar{.title = xstd::SharedString("AI Providers"), .height = title_bar_height_})
          .child(scroll_area_);
  // Applied last, so that what style_ sets goes over the pane's defaults.
  pane.style().refine(style_);
  return pane;
}

zuda::entity::Entity<AIProvidersSection> ai_providers_section_entity(
    const zuda::model::VecEntity<ai::provider::Provider>& providers, zuda::entity::Entity<components::Toaster> toaster,
    geometry::Pixels title_bar_height, zuda::window::Window& window, zuda::app::App& app) {
  // The builder borrows the arguments by reference, so it relies on new_entity running it before
  // returning.
  return app.new_entity<AIProvidersSection>([&](auto&) {
    return AIProvidersSection(providers, std::move(toaster), title_bar_height, window, app);
  });
}

}  // namespace lomira_ui::xsettings
