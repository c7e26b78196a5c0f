/*
 * Builds the quick prompt button and its searchable menu; picking an entry sets the chat's text
 * area to that prompt's content. Each opening of the dropdown creates a new search field and a new
 * menu, which share one focus handle. The entries are computed at creation and again whenever the
 * search text changes, from the prompts as they are at that moment. No subscription here watches
 * the prompts themselves, so a change to them shows at the next computation.
 */
#include "lomira_ai_chat/ai_chat/xconversation_input/quick_prompt_button.h"

#include <string>
#include <utility>
#include <vector>

#include "lomira_ai_chat/ai_chat/xconversation_input/xbutton.h"
#include "lomira_ai_chat/xmodels/prompt_search.h"
#include "lomira_ui/components/popper_list.h"
#include "lomira_ui/components/text_input.h"
#include "tabler_icons/icon_element.h"
#include "xlog/xlog.h"
#include "xsystem/xtheme/radius.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::xconversation_input {

namespace {

constexpr std::string_view kContentTarget =
    "lomira_ai_chat::ai_chat::xconversation_input::quick_prompt_button::quick_prompt_menu_content";

using lomira_ui::components::MenuItem;
using Prompts = zuda::model::VecEntity<xmodels::Prompt>;
using TextArea = headless::text_area::TextArea;
using SearchField = lomira_ui::components::TextField;

// The entries for the search field's text: one item per matching prompt,
// or the empty state.
void compute_quick_prompt_menu_content(QuickPromptMenu& menu, const zuda::Entity<SearchField>& search_field,
                                       const Prompts& prompts, const zuda::Entity<TextArea>& text_area,
                                       zuda::App& app) {
  // Copied into a string, so that nothing below depends on the borrow of the field's state, which
  // ends with this statement.
  const std::string search_text = search_field.read(app).state_ref()->text.to_string();
  // Makes the function repeatable: without the reset, each change of the search text would add its
  // matches below the earlier ones.
  menu.reset_entries_();
  {
    // The inner block ends this mutable borrow before the calls below, which work on the same
    // menu.
    auto state = menu.state()->borrow_mut();
    state->variant.value = 1;
    state->color_variant = 0;
  }
  // Through the callback: the skin replaces the stored style at every render.
  menu.on_style_([](zuda::style::StyleRefinement& style) {
    style.min_size.width = geometry::Length(geometry::rems(12.0f));
    style.max_size.height = geometry::Length(geometry::rems(16.0f));
  });
  menu.on_top_section_([search_field](zuda::window::Window&, zuda::App& app) {
    return lomira_ui::components::render_top_section(app).child(search_field);
  });

  // The search takes plain values, so the prompts are copied out of their entities. The items
  // below capture copies of the name and content in turn, and an edited prompt is not seen until
  // the entries are computed again.
  std::vector<xmodels::Prompt> stored;
  for (const auto& prompt : prompts.entities(app)) stored.push_back(prompt.read(app));
  const std::vector<xmodels::Prompt> matching = xmodels::prompts_from_search_text(stored, search_text);
  // With no match the menu holds one plain element in place of items, so there is nothing to pick.
  if (matching.empty()) {
    menu.state()->borrow_mut()->entries.push_back(headless::menu::MenuEntry<MenuItem>::element(
        [](const auto&, zuda::window::Window&, zuda::App&) {
          return zuda::element::into_any_element(
              lomira_ui::components::render_empty_popper_content(zuda::style::StyleRefinement{}));
        }));
    return;
  }
  for (const xmodels::Prompt& prompt : matching) {
    // The prompt's id serves as the item's id, so an item keeps its identity when another search
    // moves it to a different position.
    MenuItem item = lomira_ui::components::menu_item_stateful(static_cast<std::size_t>(prompt.id))
                        .on_children([name = prompt.name](const auto&, zuda::window::Window&, zuda::App&) {
                          std::vector<zuda::element::AnyElement> children;
                          children.push_back(zuda::element::into_any_element(name));
                          return children;
                        })
                        .on_perform([content = prompt.content, text_area](zuda::window::Window&, zuda::App& app) {
                          text_area.update(app, [&](TextArea& area, zuda::Context<TextArea>& cx) {
                            area.set_text_notify_(content, cx);
                          });
                        });
    menu.add_menu_item_(std::move(item));
  }
}

}  // namespace

zuda::Entity<QuickPromptMenu> quick_prompt_menu_content_entity(Prompts prompts, zuda::Entity<TextArea> text_area,
                                                               zuda::window::Window& window, zuda::App& app) {
  zuda::Entity<SearchField> search_field = lomira_ui::components::text_field_entity(window, app);
  search_field.update(app, [](SearchField& field, zuda::Context<SearchField>&) {
    auto state = field.state_ref_mut();
    state->size = 1;
    state->placeholder = xstd::SharedString::from_static("Search prompts\u2026");
  });
  const zuda::focus::FocusHandle focus_handle = search_field.read(app).state_ref()->focus_handle;

  zuda::Entity<QuickPromptMenu> menu = lomira_ui::components::menu_content_entity<MenuItem>(app);
  menu.update(app, [&](QuickPromptMenu& content, zuda::Context<QuickPromptMenu>& cx) {
    XLOG_DEBUG_T(kContentTarget, "focus_handle={}", focus_handle.debug_text());
    // Sharing the field's handle means that focusing the menu focuses the search field, and the
    // user can type at once.
    content.set_focus_handle_(focus_handle);
    // Only Changed events recompute the entries; others, such as a blur, are ignored. The callback
    // holds its own copies of the handles, and detach() lets the subscription outlive this
    // function.
    cx.template on_notify_entity_event<headless::text_input::TextInputEvent>(
          search_field,
          [search_field, prompts, text_area](QuickPromptMenu& content, const zuda::Entity<SearchField>&,
                                             const headless::text_input::TextInputEvent& event,
                                             zuda::Context<QuickPromptMenu>& cx) {
            if (!std::holds_alternative<headless::text_input::TextInputEvent::Changed>(event.value)) return;
            compute_quick_prompt_menu_content(content, search_field, prompts, text_area, cx.app());
            cx.notify();
          })
        .detach();
    // The first fill, needed because no Changed event has arrived yet; without it the menu would
    // open with no entries.
    compute_quick_prompt_menu_content(content, search_field, prompts, text_area, cx.app());
  });
  return menu;
}

headless::popper::PopperRoot<QuickPromptMenu> quick_prompt_button(Prompts prompts, zuda::Entity<TextArea> text_area) {
  lomira_ui::components::Button trigger = xbutton("QuickPrompt").child(tabler_icons::Icon::Bolt);
  trigger.state_mut().radius = xsystem::xtheme::Radius::full();
  as_tab_stop(trigger.interactivity());
  trigger = with_text_tooltip(std::move(trigger), xstd::SharedString::from_static("Quick prompt"));
  return lomira_ui::components::dropdown_menu_root("QuickPromptButton")
      .set_popper_trigger(std::move(trigger))
      .on_popper_content([prompts = std::move(prompts), text_area = std::move(text_area)](zuda::window::Window& window,
                                                                                          zuda::App& app) {
        // Runs at each opening, so the captured handles are copied into the call and not moved out
        // of the closure.
        return std::optional(quick_prompt_menu_content_entity(prompts, text_area, window, app));
      });
}

}  // namespace lomira_ai_chat::ai_chat::xconversation_input
