/*
 * Lays a conversation's threads side by side as resizable panels, with a divider between
 * neighbours. The lanes are kept in a map by thread id, so a redraw reuses them along with their
 * scroll position and message views. Two subscriptions trim that map: a change of the content tab
 * empties it, and a change of the thread list drops the lanes of threads no longer listed. A
 * render makes the lanes that are missing and puts the panels into the window state's resizable
 * group.
 */
#include "lomira_ai_chat/ai_chat/threads_section/threads_section.h"

#include <algorithm>
#include <utility>

#include "headless/resizable/resizable.h"
#include "lomira_ai_chat/ai_chat/threads_section/actions_section/actions_section.h"
#include "lomira_ui/xtheme/theme.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/element/into_element.h"

namespace lomira_ai_chat::ai_chat::threads_section {

namespace {

using thread_section::ThreadSection;
using xmodels::Thread;

}  // namespace

// resizable_group_ reads the parameter that chat_window_state_ then moves from, so the class must
// declare the group first.
ThreadsSection::ThreadsSection(zuda::Entity<xai_chat::AIChatWindowState> chat_window_state,
                               zuda::Entity<chat_app::AppState> app_state, zuda::Context<ThreadsSection>& cx)
    : resizable_group_(chat_window_state.read(cx.app()).threads_resizable_group),
      chat_window_state_(std::move(chat_window_state)),
      app_state_(std::move(app_state)) {
  const xai_chat::AIChatWindowState& state = chat_window_state_.read(cx.app());
  // After a tab change the next render makes new lanes, which start at the end of their lists.
  subscriptions_.push_back(
      cx.on_notify_entity(state.content_tab, [](ThreadsSection& section, const auto&, zuda::Context<ThreadsSection>& section_cx) {
        section.thread_sections_.clear();
        section_cx.notify();
      }));
  subscriptions_.push_back(cx.on_notify_entity(
      state.conversation_entity.read(cx.app()).thread_vec_entity.entity(),
      [](ThreadsSection& section, const auto&, zuda::Context<ThreadsSection>& section_cx) {
        section.keep_listed_threads(section_cx.app());
        section_cx.notify();
      }));
}

// Lanes are matched by id, not by entity. With lanes for 1, 2 and 3 and threads 1 and 3 listed,
// lane 2 is erased.
void ThreadsSection::keep_listed_threads(zuda::App& app) {
  const xmodels::Conversation& conversation = chat_window_state_.read(app).conversation_entity.read(app);
  const std::vector<zuda::Entity<Thread>>& threads = conversation.thread_vec_entity.entity().read(app).entities;
  std::erase_if(thread_sections_, [&](const auto& entry) {
    return std::ranges::none_of(threads, [&](const zuda::Entity<Thread>& thread) {
      return thread.read(app).id == entry.first;
    });
  });
}

zuda::element::AnyElement ThreadsSection::render(zuda::window::Window&, zuda::Context<ThreadsSection>& cx) {
  zuda::App& app = cx.app();
  const color::Hsla border_color = app.global<lomira_ui::xtheme::Theme>().border_color();

  const xmodels::Conversation& conversation = chat_window_state_.read(app).conversation_entity.read(app);
  std::vector<zuda::Entity<Thread>> threads;
  // A conversation with id 0 gets no panels, whatever its thread list holds.
  if (conversation.id != 0) threads = conversation.thread_vec_entity.entity().read(app).entities;

  std::vector<headless::resizable::Resizable> panels;
  for (std::size_t ix = 0; ix < threads.size(); ++ix) {
    const std::int64_t thread_id = threads[ix].read(app).id;
    auto found = thread_sections_.find(thread_id);
    if (found == thread_sections_.end()) {
      found = thread_sections_
                  .emplace(thread_id, app.new_entity<ThreadSection>([&](zuda::Context<ThreadSection>& section_cx) {
                    return ThreadSection(threads[ix], chat_window_state_, app_state_, section_cx);
                  }))
                  .first;
    }

    zuda::components::Div box = zuda::components::div();
    zuda::style::StyleRefinement& style = box.style();
    style.overflow.x = style.overflow.y = xlayout::Overflow::Hidden;
    // The actions bar is absolute and takes its insets from this box, so the position must stay
    // Relative.
    style.position = xlayout::Position::Relative;
    style.flex_grow = 1.0f;
    // The last panel has no right border: three threads give two dividers, and one thread gives
    // none.
    if (ix + 1 < threads.size()) {
      style.border_widths.right = geometry::AbsoluteLength(geometry::px(1.0f));
      style.border_color = border_color;
    }
    box = std::move(box).child(thread_section::cached_lane(found->second));
    // A lone thread gets no bar, so it can be neither edited nor deleted from here.
    if (threads.size() > 1) {
      box = std::move(box).child(actions_section::actions_section(thread_id, chat_window_state_, app_state_, app));
    }
    panels.push_back(headless::resizable::resizable().child(std::move(box)));
  }

  resizable_group_.update(app, [&](headless::resizable::ResizableGroup& group, auto&) {
    zuda::style::StyleRefinement& style = group.size_full_().style();
    style.display = xlayout::Display::Flex;
    style.flex_direction = xlayout::FlexDirection::Row;
    style.position = xlayout::Position::Relative;
    // Refined after the group's own layout, so the caller's fields win.
    style.refine(style_);
    for (headless::resizable::Resizable& panel : panels) group.child_(std::move(panel));
  });
  return zuda::element::into_any_element(resizable_group_);
}

}  // namespace lomira_ai_chat::ai_chat::threads_section
