#include "lomira_ai_chat/ai_chat/thread_section/thread_section.h"

#include <utility>
#include <variant>

#include "lomira_ai_chat/ai_chat/messages_section/message_views.h"
#include "xlog/xlog.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/components/list.h"
#include "zuda/element/into_element.h"

namespace lomira_ai_chat::ai_chat::thread_section {

namespace {

using lomira_ui::rich_text::RichText;
using xmodels::Message;
using zuda::components::Div;
using zuda::components::div;
using zuda::components::ListGravity;
using zuda::components::ListState;
using MessageEvent = zuda::model::VecEntityEvent<Message>;

constexpr std::string_view kTarget = "lomira_ai_chat::ai_chat::thread_section::thread_section";
constexpr geometry::Pixels kOverdraw{1024.0f};
constexpr float kEndRoomRems = 3.0f;

// The room kept above the first and below the last message.
enum class EndRoom { Top, Bottom };

zuda::element::AnyElement with_end_room(zuda::element::AnyElement element, EndRoom room) {
  Div box = div().size_full();
  auto& padding = box.style().padding;
  (room == EndRoom::Top ? padding.top : padding.bottom) = geometry::DefiniteLength(geometry::rems(kEndRoomRems));
  return zuda::element::into_any_element(std::move(box).child(std::move(element)));
}

}  // namespace

ThreadSection::ThreadSection(zuda::Entity<xmodels::Thread> thread,
                             zuda::Entity<xai_chat::AIChatWindowState> chat_window_state,
                             zuda::Entity<chat_app::AppState> app_state, zuda::Context<ThreadSection>& cx)
    : list_state_(0, ListGravity::Bottom, kOverdraw),
      scrollbar_state_(list_state_),
      message_views_(zuda::util::make_shared_cell<MessageViews>()),
      thread_(std::move(thread)),
      messages_(thread_.read(cx.app()).message_vec_entity),
      chat_window_state_(std::move(chat_window_state)),
      app_state_(std::move(app_state)) {
  start_afresh(messages_.entity().read(cx.app()).entities.size());
  subscriptions_.push_back(cx.on_notify_entity(thread_, zuda::entity::propagate_notify_entity));
  subscriptions_.push_back(cx.template on_notify_entity_event<MessageEvent>(
      messages_.entity(), [](ThreadSection& section, const auto&, const MessageEvent& event,
                             zuda::Context<ThreadSection>& section_cx) {
        section.follow(event);
        section_cx.notify();
      }));
}

void ThreadSection::follow(const MessageEvent& event) {
  std::visit(
      [&]<typename Change>(const Change& change) {
        if constexpr (std::is_same_v<Change, MessageEvent::Add>) {
          list_state_.splice(change.index, change.index, 1);
        } else if constexpr (std::is_same_v<Change, MessageEvent::Remove>) {
          list_state_.splice(change.index, change.index + 1, 0);
        } else {
          start_afresh(0);
        }
      },
      event.change);
}

// A new list (no measurements, resting at its end) and a scrollbar over it.
void ThreadSection::start_afresh(std::size_t item_count) {
  list_state_ = ListState(item_count, ListGravity::Bottom, kOverdraw);
  scrollbar_state_ = zuda::components::ScrollbarState(list_state_);
}

zuda::element::AnyElement ThreadSection::render(zuda::window::Window&, zuda::Context<ThreadSection>& cx) {
  zuda::App& app = cx.app();
  const std::int64_t thread_id = thread_.read(app).id;
  const std::size_t message_count = messages_.entity().read(app).entities.size();
  if (list_state_.item_count() != message_count) start_afresh(message_count);

  Div lane = div().size_full();
  lane.interactivity().element_id = zuda::element::ElementId(static_cast<std::size_t>(thread_id));
  zuda::style::StyleRefinement& style = lane.style();
  style.display = xlayout::Display::Flex;
  style.flex_direction = xlayout::FlexDirection::Column;
  style.padding.left = style.padding.right = geometry::DefiniteLength(geometry::rems(1.0f));
  style.refine(style_);
  style.position = xlayout::Position::Relative;

  zuda::components::List list = zuda::components::list(
      list_state_, [messages = messages_, views = message_views_, chat_window_state = chat_window_state_,
                    app_state = app_state_](std::size_t ix, zuda::window::Window& window, zuda::App& app) {
        const std::vector<zuda::Entity<Message>>& entities = messages.entity().read(app).entities;
        if (ix >= entities.size()) return zuda::element::into_any_element(div());
        const std::size_t count = entities.size();
        Message message = entities[ix].read(app);
        XLOG_DEBUG_T(kTarget, "ix={}, message_id={}", ix, message.id);
        auto element = render_message(std::move(message), views, chat_window_state, app_state, window, app);
        if (ix + 1 == count) return with_end_room(std::move(element), EndRoom::Bottom);
        if (ix == 0) return with_end_room(std::move(element), EndRoom::Top);
        return element;
      });
  list.style().flex_grow = 1.0f;

  Div scrollbar_overlay = div().inset_0();
  scrollbar_overlay.style().position = xlayout::Position::Absolute;
  scrollbar_overlay.style().inset.left.reset();
  scrollbar_overlay = std::move(scrollbar_overlay)
                          .child(zuda::components::vertical_scrollbar(scrollbar_state_).set_auto_hide(cx.entity_id(), app));

  return zuda::element::into_any_element(std::move(lane).child(std::move(list)).child(std::move(scrollbar_overlay)));
}

zuda::element::AnyElement render_message(Message message, const MessageViewCache& message_views,
                                         const zuda::Entity<xai_chat::AIChatWindowState>& chat_window_state,
                                         const zuda::Entity<chat_app::AppState>& app_state,
                                         zuda::window::Window& window, zuda::App& app) {
  zuda::Entity<RichText> rich_text = [&] {
    auto views = message_views->borrow_mut();
    auto found = views->find(message.id);
    if (found == views->end()) {
      found = views
                  ->emplace(message.id, app.new_entity<RichText>([&](zuda::Context<RichText>& cx) {
                    return RichText(xstd::SharedString(), window, cx);
                  }))
                  .first;
    }
    return found->second;
  }();

  messages_section::MessageView view{.message = std::move(message),
                                     .rich_text = std::move(rich_text),
                                     .chat_window_state = chat_window_state,
                                     .app_state = app_state};
  view.style.size.width = geometry::Length(geometry::relative(1.0f));
  if (view.message.role == ai::api::Role::Assistant) {
    return zuda::element::into_any_element(messages_section::AssistantMessage{std::move(view)});
  }
  return zuda::element::into_any_element(messages_section::UserMessage{std::move(view)});
}

}  // namespace lomira_ai_chat::ai_chat::thread_section
