#pragma once

// ThreadSection: one thread's lane, its messages top to bottom in a virtual
// list (only the visible ones and 1024 px around them are built), with a
// thin vertical scrollbar over its right edge that hides a second after
// the last scroll or pointer move.
//
// The list rests at its end: a new lane shows the newest message, and while
// it is at the end an appended message or a growing reply stays in view. A
// wheel scroll or a drag elsewhere anchors it to a message, so growth below
// no longer moves it; scrolling or dragging back to the very end follows
// again.
//
// Keeping the list's items in step with the thread's messages:
//   - the list's Add and Remove events splice one item in or out, so the
//     other items keep their measured heights; Clear (a replaced list)
//     starts the list afresh, at its end;
//   - before every draw the item count is checked against the messages; a
//     change that came without events starts the list afresh with the
//     messages' count, so no item is left stale or missing.
//
// Items: the message's view (message_views.h), with 3 rem of room above the
// first and below the last (the last only, when there is one message); an
// index past the end draws as an empty element. Each message's view, and
// the rich text in it, is made on its first draw and kept for the lane's
// life, so a message is parsed again only when its Markdown changes. The
// views are drawn cached: a message renders again only when it changed
// (MessageView), and a lane that draws again because one of its messages
// did replays the others. A message whose entity was replaced (the list
// read again) gets a new view over the same rich text.
//
// The lane is drawn cached by the threads section: it renders again when
// the thread or its list of messages is notified, when it is scrolled or
// resized, and when one of its messages or its scrollbar changes; the
// scrollbar shows and hides in a view of its own, so its timer redraws no
// message. Main thread only.

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lomira_ai_chat/ai_chat/messages_section/message_views.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ai_chat/xmodels/message.h"
#include "lomira_ai_chat/xmodels/thread.h"
#include "lomira_ui/rich_text/rich_text.h"
#include "zuda/components/list_state.h"
#include "zuda/components/scrollbar.h"
#include "zuda/element/any_element.h"
#include "zuda/element/any_view.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/model/vec_entity.h"
#include "zuda/style/style.h"
#include "zuda/subscription/subscription.h"
#include "zuda/util/shared_cell.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::ai_chat::thread_section {

// Each message's view by message id, shared by the lane and its item
// renderer.
using MessageViews = std::unordered_map<std::int64_t, zuda::Entity<messages_section::MessageView>>;
using MessageViewCache = zuda::util::SharedCell<MessageViews>;

// The lane's scrollbar over its right edge. Its visibility timer notifies
// this view, not the lane's messages.
class LaneScrollbar {
 public:
  static constexpr std::string_view type_name = "lomira_ai_chat::ai_chat::thread_section::thread_section::LaneScrollbar";

  explicit LaneScrollbar(zuda::components::ScrollbarState state);

  void set_state(zuda::components::ScrollbarState state) { state_ = std::move(state); }
  zuda::element::AnyElement render(zuda::window::Window& window, zuda::Context<LaneScrollbar>& cx);

 private:
  zuda::components::ScrollbarState state_;
};

class ThreadSection {
 public:
  static constexpr std::string_view type_name = "lomira_ai_chat::ai_chat::thread_section::thread_section::ThreadSection";

  ThreadSection(zuda::Entity<xmodels::Thread> thread, zuda::Entity<xai_chat::AIChatWindowState> chat_window_state,
                zuda::Entity<chat_app::AppState> app_state, zuda::Context<ThreadSection>& cx);

  // Refines the lane's own style.
  zuda::style::StyleRefinement& style() { return style_; }

  zuda::element::AnyElement render(zuda::window::Window& window, zuda::Context<ThreadSection>& cx);

 private:
  void follow(const zuda::model::VecEntityEvent<xmodels::Message>& event);
  void start_afresh(std::size_t item_count);

  zuda::style::StyleRefinement style_;
  std::vector<zuda::Subscription> subscriptions_;
  zuda::components::ListState list_state_;
  zuda::components::ScrollbarState scrollbar_state_;
  MessageViewCache message_views_;
  zuda::Entity<xmodels::Thread> thread_;
  zuda::model::VecEntity<xmodels::Message> messages_;
  zuda::Entity<xai_chat::AIChatWindowState> chat_window_state_;
  zuda::Entity<chat_app::AppState> app_state_;
  zuda::Entity<LaneScrollbar> scrollbar_;
};

// The lane as its owner draws it: a cached view filling its box.
zuda::element::AnyView cached_lane(zuda::Entity<ThreadSection> section);

// Where a message stands in its lane: the end room it gets.
enum class EndRoom { None, Top, Bottom };

// The view of one message, made on first use (with its rich text) and kept
// in `message_views`, drawn cached with `room` around it.
zuda::element::AnyElement render_message(const zuda::Entity<xmodels::Message>& message, EndRoom room,
                                         const MessageViewCache& message_views,
                                         const zuda::Entity<xai_chat::AIChatWindowState>& chat_window_state,
                                         const zuda::Entity<chat_app::AppState>& app_state,
                                         zuda::window::Window& window, zuda::App& app);

}  // namespace lomira_ai_chat::ai_chat::thread_section
