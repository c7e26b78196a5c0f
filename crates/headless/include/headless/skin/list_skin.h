#pragma once

// ListSkin<Content, Look>: the skin entity that dresses a floating list, a
// headless menu or select content, in one skin's look:
//
//   using RadixMenu = ListSkin<headless::menu::MenuContent<T>, MenuContentLook>;
//
// Look names the entity (`type_name`), the skin's theme global (`Theme`)
// and `styles(size, theme)`, the three styles of a list of that size
// (ListStyles). At every render the skin reads its theme and the list's
// size, writes the three styles into the list and stands the list in its
// place, so a change of theme or size shows at the next frame and nothing
// is kept between frames.
//
// Dismissal: the list is linked first and the skin second
// (zuda/event/dismiss.h): the list's first DismissEvent is emitted again by
// the skin, and the skin's first DismissCompletedEvent by the list. So
// whoever opened the skin can watch it alone, and a skin that plays a
// closing of its own reports its end through the list.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "headless/skin/skin_wrapper.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/event/dismiss.h"
#include "zuda/event/event_emitter.h"
#include "zuda/style/style.h"
#include "zuda/subscription/subscription.h"

namespace headless::skin {

// What a list skin writes into its list at every render, each style built
// from an empty refinement.
struct ListStyles {
  zuda::style::StyleRefinement panel;
  std::optional<zuda::style::StyleRefinement> top_section;  // none: the list's own stays
  zuda::style::StyleRefinement separator;

  // Replaces the list's three stored styles; notifies no one.
  template <typename ContentLike>
  void write_into(ContentLike& content) && {
    content.set_style_(std::move(panel));
    if (top_section) content.set_top_section_style_(std::move(top_section));
    content.set_separator_style_(std::move(separator));
  }
};

template <typename Content, typename Look>
class ListSkin {
 public:
  static constexpr std::string_view type_name = Look::type_name;
  using Events = zuda::event::Emits<zuda::event::DismissEvent, zuda::event::DismissCompletedEvent>;
  using SharedState = decltype(std::declval<const Content&>().state());

  // Over `content`, built inside the skin entity's creation.
  static ListSkin new_from_entity(zuda::entity::Entity<Content> content, zuda::entity::Context<ListSkin>& cx) {
    SharedState state = content.read(cx.app()).state();
    auto [dismiss, completed] = zuda::event::dismiss_subscriptions(cx.app(), content, cx.entity());
    std::vector<zuda::subscription::Subscription> links;
    links.push_back(std::move(dismiss));
    links.push_back(std::move(completed));
    return ListSkin(SkinWrapper<Content, SharedState>(std::move(content), std::move(state), std::move(links)));
  }

  const SharedState& state() const { return wrapper_.state(); }
  const zuda::entity::Entity<Content>& content() const { return wrapper_.wrapped(); }

  zuda::entity::Entity<Content> render(zuda::window::Window&, zuda::entity::Context<ListSkin>& cx) {
    const auto& theme = cx.app().template global<typename Look::Theme>();
    ListStyles styles = Look::styles(state()->borrow()->size, theme);
    return wrapper_.restyle(cx.app(), [&](Content& content, zuda::entity::Context<Content>&) {
      std::move(styles).write_into(content);
    });
  }

 private:
  explicit ListSkin(SkinWrapper<Content, SharedState> wrapper) : wrapper_(std::move(wrapper)) {}

  SkinWrapper<Content, SharedState> wrapper_;
};

// A skin entity of type S (a ListSkin) over `content`.
template <typename S, typename Content>
zuda::entity::Entity<S> list_skin_entity_from_entity(zuda::entity::Entity<Content> content, zuda::app::App& app) {
  return app.new_entity<S>([&](zuda::entity::Context<S>& cx) { return S::new_from_entity(std::move(content), cx); });
}

}  // namespace headless::skin
