/*
 * Draws one thread as a scrolling list of message views that rests at its end. Changes to the
 * messages arrive as events, which are mirrored in the list state before a redraw is asked for. A
 * render compares the counts once more, rebuilds the list if they differ, and hands the current
 * scrollbar state to the scrollbar's entity. Message views are cached by message id in a cell
 * shared with the list's item callback, so a view outlives the frame it was made in.
 */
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

constexpr std::string_view kThreadSectionLogTarget = "lomira_ai_chat::ai_chat::thread_section::thread_section";
constexpr geometry::Pixels kOverdraw{1024.0f};
constexpr float kEndRoomRems = 3.0f;

// The box a message's view stands in: the lane's width, with the room
// kept above the first and below the last message. One per room, shared,
// so the cached views compare them at once.
std::shared_ptr<const zuda::style::StyleRefinement> message_box_style(EndRoom room) {
  const auto make = [](EndRoom room) {
    auto style = std::make_shared<zuda::style::StyleRefinement>();
    style->size.width = geometry::Length(geometry::relative(1.0f));
    const geometry::DefiniteLength end_room(geometry::rems(kEndRoomRems));
    if (room == EndRoom::Top) style->padding.top = end_room;
    if (room == EndRoom::Bottom) style->padding.bottom = end_room;
    return std::shared_ptr<const zuda::style::StyleRefinement>(std::move(style));
  };
  // Built at the first call and kept, so equal rooms get the same pointer at later calls.
  static const std::shared_ptr<const zuda::style::StyleRefinement> styles[] = {
      make(EndRoom::None), make(EndRoom::Top), make(EndRoom::Bottom)};
  // The enum's value is the index, so the table must list the rooms in the enum's order, and a new
  // room needs an entry of its own.
  return styles[static_cast<std::size_t>(room)];
}

// The lane's box, filling its panel.
std::shared_ptr<const zuda::style::StyleRefinement> lane_style() {
  static const auto style = [] {
    auto style = std::make_shared<zuda::style::StyleRefinement>();
    style->size.width = style->size.height = geometry::Length(geometry::relative(1.0f));
    return std::shared_ptr<const zuda::style::StyleRefinement>(std::move(style));
  }();
  return style;
}

}  // namespace

LaneScrollbar::LaneScrollbar(zuda::components::ScrollbarState state) : state_(std::move(state)) {}

zuda::element::AnyElement LaneScrollbar::render(zuda::window::Window&, zuda::Context<LaneScrollbar>& cx) {
  Div overlay = div().inset_0();
  overlay.style().position = xlayout::Position::Absolute;
  // Clearing the left inset lets the box keep the scrollbar's width at the right edge instead of
  // stretching over the whole lane.
  overlay.style().inset.left.reset();
  return zuda::element::into_any_element(
      std::move(overlay).child(zuda::components::vertical_scrollbar(state_).set_auto_hide(cx.entity_id(), cx.app())));
}

zuda::element::AnyView cached_lane(zuda::Entity<ThreadSection> section) {
  return zuda::element::AnyView(std::move(section)).cached(lane_style());
}

// The initializers lean on one another: scrollbar_state_ is made from list_state_, messages_ reads
// thread_, and scrollbar_ takes scrollbar_state_. Members are initialised in the order the class
// declares them, so that order must keep each one after what it reads.
ThreadSection::ThreadSection(zuda::Entity<xmodels::Thread> thread,
                             zuda::Entity<xai_chat::AIChatWindowState> chat_window_state,
                             zuda::Entity<chat_app::AppState> app_state, zuda::Context<ThreadSection>& cx)
    : list_state_(0, ListGravity::Bottom, kOverdraw),
      scrollbar_state_(list_state_),
      message_views_(zuda::util::make_shared_cell<MessageViews>()),
      thread_(std::move(thread)),
      messages_(thread_.read(cx.app()).message_vec_entity),
      chat_window_state_(std::move(chat_window_state)),
      app_state_(std::move(app_state)),
      scrollbar_(cx.app().new_entity<LaneScrollbar>(
          [&](zuda::Context<LaneScrollbar>&) { return LaneScrollbar(scrollbar_state_); })) {
  // The list was made with no items above; this gives it the number of messages the thread already
  // has.
  start_afresh(messages_.entity().read(cx.app()).entities.size());
  subscriptions_.push_back(cx.on_notify_entity(thread_, zuda::entity::propagate_notify_entity));
  // The list state is changed before the notify, so the render that follows finds matching counts
  // and keeps the measurements and scroll position.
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
          // Puts one item into an empty range: an add at 3 is splice(3, 3, 1), and the items from
          // 3 on move up by one.
          list_state_.splice(change.index, change.index, 1);
        } else if constexpr (std::is_same_v<Change, MessageEvent::Remove>) {
          // Replaces a range of one with nothing: a remove at 3 is splice(3, 4, 0).
          list_state_.splice(change.index, change.index + 1, 0);
        } else {
          // Other changes are not mapped item by item. The list is emptied here and the next
          // render fills it: with 12 messages it sees 0 against 12 and starts afresh with 12.
          start_afresh(0);
        }
      },
      event.change);
}

// A new list (no measurements, resting at its end) and a scrollbar over it.
void ThreadSection::start_afresh(std::size_t item_count) {
  list_state_ = ListState(item_count, ListGravity::Bottom, kOverdraw);
  // The scrollbar state was made from the old list, so it has to be remade whenever the list is
  // replaced.
  scrollbar_state_ = zuda::components::ScrollbarState(list_state_);
}

zuda::element::AnyElement ThreadSection::render(zuda::window::Window&, zuda::Context<ThreadSection>& cx) {
  zuda::App& app = cx.app();
  const std::int64_t thread_id = thread_.read(app).id;
  const std::size_t message_count = messages_.entity().read(app).entities.size();
  // Picks up the emptied list left by follow, and any count that moved without an event. It costs
  // the scroll position, so it must stay behind the comparison.
  if (list_state_.item_count() != message_count) start_afresh(message_count);

  Div lane = div().size_full();
  lane.interactivity().element_id = zuda::element::ElementId(static_cast<std::size_t>(thread_id));
  zuda::style::StyleRefinement& style = lane.style();
  style.display = xlayout::Display::Flex;
  style.flex_direction = xlayout::FlexDirection::Column;
  style.padding.left = style.padding.right = geometry::DefiniteLength(geometry::rems(1.0f));
  // Refined after the lane's own layout, so the caller can change the padding. The position is set
  // after it, because the scrollbar's absolute box is placed against this lane.
  style.refine(style_);
  style.position = xlayout::Position::Relative;

  // The callback owns copies of its handles, since the list calls it after this function has moved
  // on. It reads the messages at each call instead of holding a snapshot.
  zuda::components::List list = zuda::components::list(
      list_state_, [messages = messages_, views = message_views_, chat_window_state = chat_window_state_,
                    app_state = app_state_](std::size_t ix, zuda::window::Window& window, zuda::App& app) {
        const std::vector<zuda::Entity<Message>>& entities = messages.entity().read(app).entities;
        // An index past the end gives an empty box, so a list that is briefly longer than the
        // messages reads nothing out of range.
        if (ix >= entities.size()) return zuda::element::into_any_element(div());
        const std::size_t count = entities.size();
        XLOG_DEBUG_T(kThreadSectionLogTarget, "ix={}, message_id={}", ix, entities[ix].read(app).id);
        // The last message is tested first, so a single message gets the room below and none
        // above. Of three messages, 0 gets Top, 1 gets None and 2 gets Bottom.
        const EndRoom room = ix + 1 == count ? EndRoom::Bottom : ix == 0 ? EndRoom::Top : EndRoom::None;
        return render_message(entities[ix], room, views, chat_window_state, app_state, window, app);
      });
  list.style().flex_grow = 1.0f;

  // Drawn with the lane, so it shows the lane's list as it is now.
  scrollbar_.update(app, [&](LaneScrollbar& scrollbar, auto&) { scrollbar.set_state(scrollbar_state_); });
  return zuda::element::into_any_element(
      std::move(lane).child(std::move(list)).child(zuda::element::AnyView(scrollbar_)));
}

zuda::element::AnyElement render_message(const zuda::Entity<Message>& message, EndRoom room,
                                         const MessageViewCache& message_views,
                                         const zuda::Entity<xai_chat::AIChatWindowState>& chat_window_state,
                                         const zuda::Entity<chat_app::AppState>& app_state,
                                         zuda::window::Window& window, zuda::App& app) {
  using messages_section::MessageView;
  const std::int64_t id = message.read(app).id;
  zuda::Entity<MessageView> view = [&] {
    // The mutable borrow lasts until this lambda returns, so nothing run while the views are being
    // made may borrow the cell again.
    auto views = message_views->borrow_mut();
    auto found = views->find(id);
    // The id alone is not enough: a message read again keeps its id but is another entity, and the
    // cached view would go on showing the old one.
    if (found != views->end() && found->second.read(app).message() == message) return found->second;
    // A new message, or the same one read again as a new entity: its
    // rich text stays.
    zuda::Entity<RichText> rich_text =
        found != views->end() ? found->second.read(app).rich_text()
                              : app.new_entity<RichText>([&](zuda::Context<RichText>& cx) {
                                  return RichText(xstd::SharedString(), window, cx);
                                });
    zuda::Entity<MessageView> made = app.new_entity<MessageView>([&](zuda::Context<MessageView>& cx) {
      return MessageView(message, std::move(rich_text), chat_window_state, app_state, cx);
    });
    // Overwrites an older view under the same id, so found must not be used for the old view after
    // this line.
    views->insert_or_assign(id, made);
    return made;
  }();
  return zuda::element::into_any_element(zuda::element::AnyView(std::move(view)).cached(message_box_style(room)));
}

}  // namespace lomira_ai_chat::ai_chat::thread_section
