#pragma once

// Window::use_asset: an element asks, every frame, for the output of an
// asset; the first request starts the shared load (App::fetch_asset), every
// request polls it once without waiting, and the request that started it
// has the view being drawn notified at the window's next frame after the
// load ends, so that view draws again and asks once more. Later requests
// that find the load running get nothing and notify nobody: their views draw
// again with the first one's, or on their own next frame. The notifier holds
// only weak handles: a window or application gone by then is told nothing.

#include <optional>

#include "xlog/fatal.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/future/waker.h"
#include "zuda/window/window.h"

namespace zuda::window {

template <asset::AssetType A>
std::optional<typename A::Output> Window::use_asset(const typename A::Source& source, app::App& app) {
  auto [task, created] = app.fetch_asset<A>(source);
  const char waiter = 0;
  if (std::optional<typename A::Output> output = task.poll(&waiter, future::Waker::noop())) return output;
  task.forget(&waiter);
  if (created) {
    const std::optional<entity::EntityId> view = rendered_view_stack().current();
    if (!view) xlog::fatal("use_asset needs a view being drawn");
    app.spawn([task = std::move(task), view = *view, window = handle()](app::WeakApp weak_app) -> future::Future<void> {
       (void)co_await task;
       (void)weak_app.update_window(window, [view](Window& drawn, app::App&) {
         drawn.on_next_frame([view](Window&, app::App& app) { app.notify_entity(view); });
       });
     }).detach();
  }
  return std::nullopt;
}

}  // namespace zuda::window
