#pragma once

// PromptsSection: the settings window's "Prompts" page, the prompt library
// in a data grid:
//
//   "Prompts" title bar (the window's title-bar height)
//   scroll area
//     section
//       subsection "Prompts", "Manage Lomira AI Chat’s prompts"
//         [New prompt]                           [Search prompts…]   (12 rem)
//         grid, 32 rem high: row number | Name | Content | edit, delete
//
// The grid draws the PromptStore's rows (prompt_store.h): the library
// filtered by the search field's text, recomputed when either changes; the
// page redraws whenever the store is notified. The list is the application
// state's, shared with the chat window's quick-prompt menus, so what is
// created, edited or deleted here shows there the next time a menu opens.
// The commands and how their failures are reported: prompt_commands.h.
//
//   Entity<PromptsSection> prompts = prompts_section_entity(
//       PromptLibrary{app_state.prompt_vec_entity, window_state.toaster}, px(48), window, app);

#include <string_view>
#include <vector>

#include "geometry/pixels.h"
#include "headless/scroll_area/scroll_area.h"
#include "lomira_ai_chat/settings/prompt_commands.h"
#include "lomira_ai_chat/settings/prompt_store.h"
#include "lomira_ui/components/data_grid.h"
#include "lomira_ui/components/text_input.h"
#include "zuda/Forward.h"
#include "zuda/components/div.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/style/style.h"
#include "zuda/subscription/subscription.h"

namespace lomira_ai_chat::settings {

class PromptsSection {
 public:
  static constexpr std::string_view type_name = "lomira_ai_chat::settings::prompts_section::PromptsSection";

  PromptsSection(PromptLibrary library, geometry::Pixels title_bar_height, zuda::window::Window& window,
                 zuda::entity::Context<PromptsSection>& cx);

  // Laid over the page's own style, last.
  PromptsSection& set_style_(zuda::style::StyleRefinement style) {
    style_ = std::move(style);
    return *this;
  }

  const zuda::entity::Entity<PromptStore>& store() const { return store_; }
  const zuda::entity::Entity<lomira_ui::components::TextField>& search() const { return search_; }
  const zuda::entity::Entity<lomira_ui::components::DataGrid>& grid() const { return grid_; }

  zuda::components::Div render(zuda::window::Window& window, zuda::entity::Context<PromptsSection>& cx);

 private:
  zuda::style::StyleRefinement style_;
  PromptLibrary library_;
  zuda::entity::Entity<lomira_ui::components::TextField> search_;
  zuda::entity::Entity<PromptStore> store_;
  zuda::entity::Entity<lomira_ui::components::DataGrid> grid_;
  zuda::entity::Entity<headless::scroll_area::ScrollArea> scroll_area_;
  geometry::Pixels title_bar_height_;
  std::vector<zuda::subscription::Subscription> subscriptions_;
};

zuda::entity::Entity<PromptsSection> prompts_section_entity(PromptLibrary library, geometry::Pixels title_bar_height,
                                                            zuda::window::Window& window, zuda::app::App& app);

}  // namespace lomira_ai_chat::settings
