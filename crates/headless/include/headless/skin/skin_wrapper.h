#pragma once

// SkinWrapper<Wrapped, State>: what a skin entity holds when it dresses a
// behaviour-only component that lives in an entity of its own (a text
// field, a slider, a dialog's content):
//
//   - the wrapped entity, strongly, so the component lives at least as long
//     as its skin;
//   - the component's shared state handle, read from the entity once, when
//     the skin is built (State is std::monostate for a component that shares
//     none);
//   - the relays: subscriptions that carry events between the two entities,
//     ended with the wrapper. They hold the entity they emit on weakly
//     (zuda/event/propagate.h), so no handle cycle keeps either alive.
//
// A skin entity renders by working out the styles of the frame from its
// theme, handing them to the wrapped component in one update, and standing
// the wrapped entity in its place:
//
//   Entity<headless::text_field::TextField> render(Window&, Context<TextField>& cx) {
//     const Theme& theme = cx.app().global<Theme>();
//     return wrapper_.restyle(cx.app(), [&](auto& field, auto&) { field.set_style_(base_style(theme)); });
//   }
//
// Nothing is kept between renders, so a change of theme shows at the next
// frame. Restyling an entity that is already being updated stops the
// program (the entity store's lease rule).

#include <utility>
#include <variant>
#include <vector>

#include "zuda/app/app_templates.h"
#include "zuda/entity/entity.h"
#include "zuda/subscription/subscription.h"

namespace headless::skin {

template <typename Wrapped, typename State = std::monostate>
class SkinWrapper {
 public:
  SkinWrapper(zuda::entity::Entity<Wrapped> wrapped, State state,
              std::vector<zuda::subscription::Subscription> relays = {})
      : state_(std::move(state)), wrapped_(std::move(wrapped)), relays_(std::move(relays)) {}
  // Over floating content: the relays are its two dismissal links
  // (zuda/event/dismiss.h).
  SkinWrapper(zuda::entity::Entity<Wrapped> wrapped, State state,
              std::pair<zuda::subscription::Subscription, zuda::subscription::Subscription> dismiss_links)
      : state_(std::move(state)), wrapped_(std::move(wrapped)) {
    relays_.reserve(2);
    relays_.push_back(std::move(dismiss_links.first));
    relays_.push_back(std::move(dismiss_links.second));
  }

  const State& state() const { return state_; }
  const zuda::entity::Entity<Wrapped>& wrapped() const { return wrapped_; }

  // Runs `write(Wrapped&, Context<Wrapped>&)` in one update of the wrapped
  // entity and returns a new handle to it, the skin entity's element.
  template <typename Write>
  zuda::entity::Entity<Wrapped> restyle(zuda::app::App& app, Write&& write) const {
    wrapped_.update(app, std::forward<Write>(write));
    return wrapped_;
  }

 private:
  State state_;
  zuda::entity::Entity<Wrapped> wrapped_;
  std::vector<zuda::subscription::Subscription> relays_;
};

}  // namespace headless::skin
