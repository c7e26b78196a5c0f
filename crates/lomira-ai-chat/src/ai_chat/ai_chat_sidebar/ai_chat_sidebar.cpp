/*
 * Draws the chat window's sidebar, a search field above a scrolling list of conversations, and
 * opens the conversation that is clicked. A notification from the stored previews or a change of
 * the search text runs `recompute`, which replaces the shown previews and notifies the view.
 * Rendering reads that finished list and neither filters nor sorts, and the list's callback builds
 * entries just for the range it is asked for. A click ends in `open_conversation`, which starts
 * loading the threads and switches the content tab once they have arrived.
 */
#include "lomira_ai_chat/ai_chat/ai_chat_sidebar/ai_chat_sidebar.h"

#include <utility>
#include <variant>

#include "geometry/rems.h"
#include "lomira_ai_chat/ai_chat/ai_chat_sidebar/compute_conversation_previews.h"
#include "lomira_ai_chat/ai_chat/conversation_preview_button.h"
#include "lomira_ai_chat/ai_chat/xconversation/conversation_provider_icon.h"
#include "lomira_ai_chat/ai_chat/xconversation_input/xbutton.h"
#include "lomira_ai_chat/xai_chat/conversation_lists.h"
#include "lomira_ai_chat/xai_chat/conversation_operations.h"
#include "lomira_ui/xtheme/theme.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/app/weak_app.h"
#include "zuda/components/div.h"
#include "zuda/components/uniform_list.h"
#include "zuda/element/any_view.h"
#include "zuda/element/any_view_element.h"
#include "zuda/element/view.h"
#include "zuda/future/future.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::ai_chat_sidebar {
namespace {

using lomira_ui::components::TextField;
using xmodels::ConversationPreview;
using zuda::App;
using zuda::Context;
using zuda::components::Div;
using zuda::components::UniformList;
using zuda::components::div;
using zuda::window::Window;
using WindowState = zuda::Entity<xai_chat::AIChatWindowState>;

constexpr std::string_view kClickTarget = "lomira_ai_chat::ai_chat::ai_chat_sidebar::xrender_conversation_preview_section";

geometry::DefiniteLength rems(float value) { return geometry::DefiniteLength(geometry::AbsoluteLength(geometry::Rems(value))); }

// Replaces the whole list instead of patching it, so the filter and the order follow from the
// current text and the stored previews. The notification makes the view draw the new list.
void recompute(AIChatSidebar& sidebar, Context<AIChatSidebar>& cx) {
  sidebar.conversation_previews = compute_conversation_previews(sidebar.search_text_field, sidebar.state, cx.app());
  cx.notify();
}

// The conversation is shown once its threads are in the window state.
zuda::future::Future<xstd::Result<void>> show_when_loaded(zuda::future::Task<xstd::Result<void>> load,
                                                          zuda::Entity<xai_chat::AIChatContentTab> content_tab,
                                                          zuda::WeakApp app) {
  xstd::Result<void> loaded = co_await std::move(load);
  // A failed load leaves the content tab as it was; the error goes back to the spawned task, which
  // logs it.
  if (!loaded) co_return loaded;
  co_return app.update([&](zuda::AppManager& manager) {
    xai_chat::show_section(content_tab, xai_chat::AIChatContentTab::Conversation, manager.app());
  });
}

// The entries of the shown previews in `range`, in order; each keeps a
// quarter rem below it, the gap between two entries.
UniformList::ItemElements conversation_preview_entries(xstd::Range range, const AIChatSidebar& sidebar, App& app) {
  // The providers are copied once per call, ahead of the loop, since each entry looks up its icon
  // in the same list.
  std::vector<ai::provider::Provider> providers;
  for (const auto& provider : sidebar.app_state.read(app).provider_vec_entity.entities(app)) {
    providers.push_back(provider.read(app));
  }
  UniformList::ItemElements entries;
  // The list was given its count when it was built, while this reads the previews as they stand
  // now, so the end is checked against both. A range of 8 to 12 over 10 previews gives entries 8
  // and 9.
  for (std::size_t ix = range.start; ix < range.end && ix < sidebar.conversation_previews.size(); ++ix) {
    const ConversationPreview& preview = sidebar.conversation_previews[ix];
    Div entry = div();
    entry.style().padding.bottom = rems(0.25f);
    // The click handler keeps its own copy of the id and the state handle. It must not hold on to
    // `preview`, because `recompute` replaces the vector that the reference points into.
    entry.child_(conversation_preview_button(
        preview, xconversation::conversation_provider_icon(preview.provider_id, providers), sidebar.state,
        [id = preview.id, state = sidebar.state](const zuda::mouse::ClickEvent&, Window&, App& app) {
          open_conversation(id, state, app);
        },
        app));
    entries.push_back(zuda::element::into_any_element(std::move(entry)));
  }
  return entries;
}

// The entry list with its scrollbar over the right edge.
Div conversation_preview_section(const AIChatSidebar& sidebar, Context<AIChatSidebar>& cx) {
  UniformList list(zuda::element::ElementId(xstd::SharedString("ConversationPreviews")),
                   sidebar.conversation_previews.size(),
                   cx.new_update_callback([](AIChatSidebar& sidebar, xstd::Range range, Window&,
                                             Context<AIChatSidebar>& cx) {
                     return conversation_preview_entries(range, sidebar, cx.app());
                   }));
  zuda::style::StyleRefinement& style = list.style();
  style.padding.right = style.padding.bottom = style.padding.left = rems(1.0f);
  style.overflow.y = xlayout::Overflow::Scroll;
  list.size_full_();
  list.interactivity().scroll_handle = sidebar.list_scroll_handle.scroll_handle();

  Div bar = div();
  // With top, right and bottom at zero and no left inset, the bar spans the section's height and
  // keeps its own width at the right edge. The insets are measured from the section, which is why
  // that one is positioned as relative.
  bar.style().position = xlayout::Position::Absolute;
  bar.style().inset.top = bar.style().inset.right = bar.style().inset.bottom =
      geometry::Length(geometry::px(0.0f));
  bar.child_(zuda::components::vertical_scrollbar(sidebar.list_scrollbar).set_auto_hide(cx.entity_id(), cx.app()));

  Div section = div();
  section.style().position = xlayout::Position::Relative;
  section.style().flex_grow = 1.0f;
  // A flex item does not by default shrink below the size of its content. The zero minimum lets
  // the section take just the height left under the header, so that the list scrolls instead of
  // growing past the window.
  section.style().min_size.height = geometry::Length(geometry::px(0.0f));
  return std::move(section).child(std::move(list)).child(std::move(bar));
}

}  // namespace

// Opens the conversation in steps whose order matters: leave if it is already open, delete the
// temporary conversations, show the input at the bottom, start the load, and switch the tab when
// the load has succeeded.
void open_conversation(std::int64_t conversation_id, const WindowState& state, App& app) {
  XLOG_DEBUG_T(kClickTarget, "conversation_preview.id={}", conversation_id);
  const xai_chat::AIChatWindowState& window = state.read(app);
  // The animator and the tab handle are copied out here because the calls below take the app
  // mutably; `window` is not used again after them.
  const xai_chat::ConversationInputAnimator animator = window.conversation_input_animator;
  const auto content_tab = window.content_tab;
  const std::int64_t open_id = window.conversation_entity.read(app).id;
  // An id of 0 means that no conversation is open. With 7 open, a click on 7 ends here and a click
  // on 9 goes on. Returning ahead of the deletion also keeps a click on the open conversation from
  // deleting it if it is temporary.
  if (open_id != 0 && open_id == conversation_id) return;
  xai_chat::delete_temporary_conversations(state, app);
  animator.show_at_bottom(app);
  auto load = xai_chat::read_conversation_thread_vec_entity(conversation_id, state, app);
  // `show_when_loaded` takes its arguments by value, so the coroutine owns the load and the tab
  // handle even when this lambda is gone. The lambda is mutable so that it can move the task out.
  app.spawn([load = std::move(load), content_tab](zuda::WeakApp weak) mutable {
       return show_when_loaded(std::move(load), std::move(content_tab), std::move(weak));
     })
      .detach_and_log_err(app);
}

// The shown previews start empty and are filled by `recompute`, at the first notification of the
// stored list or the first change of the search text.
AIChatSidebar AIChatSidebar::new_(WindowState state, zuda::Entity<chat_app::AppState> app_state, Window& window,
                                  Context<AIChatSidebar>& cx) {
  App& app = cx.app();
  const auto previews = state.read(app).conversation_preview_vec_entity;
  zuda::Entity<TextField> search = lomira_ui::components::text_field_entity(window, app);
  search.update(app, [](TextField& field, Context<TextField>&) {
    auto input = field.state()->borrow_mut();
    input->placeholder = xstd::SharedString::from_static("Search conversations\u2026");
    input->variant = 2;
    input->color_role = 0;
  });
  // One scroll handle serves both the list and the scrollbar's state, which ties the bar to the
  // list's position. It is kept in the view, so the position lasts from one render to the next.
  const zuda::components::UniformListScrollHandle list_scroll;
  std::vector<zuda::Subscription> subscriptions;
  // `AIChatWindow::create` builds the sidebar before it starts the loads, so this subscription is
  // in place when the first previews come in.
  subscriptions.push_back(cx.on_notify_entity(previews.entity(), [](AIChatSidebar& sidebar, const auto&,
                                                                    Context<AIChatSidebar>& cx) { recompute(sidebar, cx); }));
  subscriptions.push_back(cx.template on_notify_entity_event<headless::text_input::TextInputEvent>(
      search, [](AIChatSidebar& sidebar, const zuda::Entity<TextField>&, const headless::text_input::TextInputEvent& event,
                 Context<AIChatSidebar>& cx) {
        // Other input events leave the text as it was, so the previews need no new scoring or
        // sorting.
        if (std::holds_alternative<headless::text_input::TextInputEvent::Changed>(event.value)) recompute(sidebar, cx);
      }));
  return AIChatSidebar{
      .conversation_previews = {},
      .subscriptions = std::move(subscriptions),
      .search_text_field = std::move(search),
      .list_scroll_handle = list_scroll,
      .list_scrollbar = zuda::components::ScrollbarState(list_scroll.scroll_handle()),
      .state = std::move(state),
      .app_state = std::move(app_state),
  };
}

zuda::element::AnyElement AIChatSidebar::render(Window&, Context<AIChatSidebar>& cx) {
  App& app = cx.app();
  const lomira_ui::xtheme::Theme& theme = app.global<lomira_ui::xtheme::Theme>();
  Div root = div();
  zuda::style::StyleRefinement& style = root.style();
  style.display = xlayout::Display::Flex;
  style.flex_direction = xlayout::FlexDirection::Column;
  root.size_full_();
  root.interactivity().tab_group = true;
  root.interactivity().tab_index = xconversation_input::kSidebarTabGroup;
  style.gap.width = style.gap.height = geometry::DefiniteLength(geometry::AbsoluteLength(theme.space_scale()[1]));
  style.border_widths.right = geometry::AbsoluteLength(geometry::px(1.0f));
  style.border_color = theme.border_color();
  root = std::move(root).bg(theme.sidebar_bg());

  Div header = div();
  header.style().padding.top = header.style().padding.right = header.style().padding.left = rems(1.0f);
  // The field is an entity held by the view. Its text therefore outlives the elements, which are
  // built anew at each render.
  header = std::move(header).child(search_text_field);

  return zuda::element::into_any_element(
      std::move(root).child(std::move(header)).child(conversation_preview_section(*this, cx)));
}

}  // namespace lomira_ai_chat::ai_chat::ai_chat_sidebar
