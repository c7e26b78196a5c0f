#pragma once

// The two ways a component's code reaches back into the application later:
//
// - weak_handler: a listener or handler that reaches a component through a
//   weak handle of its entity. Called as `callback(args..., App&)`, it runs
//   `handler(T&, args..., Context<T>&)` in an update of the entity while the
//   entity lives; once it is released the call does nothing and logs
//   nothing, so a frame's listener never keeps a component alive.
//
// - defer_window_step: a step that must run in an update of a window after
//   the current update (focusing an element, say). It runs when the effect
//   flush reaches it; when the window is gone by then, "window is released"
//   is logged at error level with the location of the code that asked, and
//   nothing else happens.
//
// Neither needs the whole window: a step that uses the window it is handed
// includes zuda/window/window.h itself.

#include <cstddef>
#include <tuple>
#include <utility>

#include "xlog/location.h"
#include "xlog/result_ext.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/entity/context.h"
#include "zuda/entity/entity.h"
#include "zuda/windowing/window_id.h"

namespace headless::util {

template <typename T, typename F>
auto weak_handler(zuda::entity::WeakEntity<T> entity, F handler) {
  return [entity = std::move(entity), handler = std::move(handler)](auto&&... args) mutable {
    static_assert(sizeof...(args) >= 1, "the last argument of a handler is the App");
    auto arguments = std::forward_as_tuple(std::forward<decltype(args)>(args)...);
    constexpr std::size_t kLeading = sizeof...(args) - 1;
    zuda::app::App& app = std::get<kLeading>(arguments);
    entity.update(app, [&](T& state, zuda::entity::Context<T>& cx) {
      [&]<std::size_t... I>(std::index_sequence<I...>) {
        handler(state, std::get<I>(std::move(arguments))..., cx);
      }(std::make_index_sequence<kLeading>{});
    });
  };
}

template <typename F>
void defer_window_step(zuda::app::App& app, zuda::windowing::AnyWindowHandle window, F step,
                       xlog::Location caller = xlog::Location::current()) {
  app.defer([window, step = std::move(step), caller](zuda::app::AppManager& manager) mutable {
    xlog::log_on_error(manager.update_window(window, step), caller);
  });
}

}  // namespace headless::util
