/*
 * Looks after focus as popper content opens and closes, puts that content on the window root and
 * takes it off, and decides which keystrokes open a popper. remember_focus_return records what had
 * the focus before an opening and links it to the open content that held it.
 * complete_popper_dismissal later uses this record to give the focus back, after repairing the
 * records that led into the closing content. The app's global list holds the records weakly, so
 * the shared pointer handed to the caller decides how long each one lives.
 */
#include "headless/popper/popper_root.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zuda/dispatch/dispatch_tree.h"
#include "zuda/focus/focus_id.h"

namespace headless::popper::detail {

struct FocusReturn {
  zuda::focus::FocusId content_focus;
  std::optional<zuda::focus::FocusHandle> previous_focus;
  // The opening whose content held that element when this one opened: its
  // own return is handed on here if it closes first.
  std::weak_ptr<FocusReturn> previous_inside;
};

namespace {

std::string focus_debug(const std::optional<zuda::focus::FocusHandle>& handle) {
  return handle ? "Some(" + handle->debug_text() + ")" : std::string("None");
}

// The openings whose content has not completed its dismissal yet.
struct OpenPopperFocus {
  static constexpr std::string_view type_name = "headless::popper::OpenPopperFocus";
  std::vector<std::weak_ptr<FocusReturn>> open;
};

// Clears out expired entries on each access, so openings whose record was dropped without a
// completed dismissal do not pile up. The reference points into the app's global, so finish with
// it before running code that could change that list.
std::vector<std::weak_ptr<FocusReturn>>& open_poppers(zuda::app::App& app) {
  std::vector<std::weak_ptr<FocusReturn>>& open = app.global_or_default_mut<OpenPopperFocus>().open;
  std::erase_if(open, [](const std::weak_ptr<FocusReturn>& entry) { return entry.expired(); });
  return open;
}

}  // namespace

std::shared_ptr<FocusReturn> remember_focus_return(zuda::focus::FocusId content_focus,
                                                   std::optional<zuda::focus::FocusHandle> previous_focus,
                                                   const zuda::window::Window& window, zuda::app::App& app) {
  auto focus_return = std::make_shared<FocusReturn>(FocusReturn{content_focus, std::move(previous_focus), {}});
  std::vector<std::weak_ptr<FocusReturn>>& open = open_poppers(app);
  if (focus_return->previous_focus) {
    // Containment is judged by the last rendered frame, so content that has not been drawn yet
    // cannot be found as a holder.
    const zuda::dispatch::DispatchTree& tree = window.rendered_frame().dispatch_tree;
    // The innermost open content holding the element, the latest opened.
    for (auto entry = open.rbegin(); entry != open.rend(); ++entry) {
      const std::shared_ptr<FocusReturn> holder = entry->lock();
      if (holder && tree.focus_contains(holder->content_focus, focus_return->previous_focus->focus_id())) {
        focus_return->previous_inside = holder;
        break;
      }
    }
  }
  // Added after the search, so that an opening cannot be found as its own holder.
  open.push_back(focus_return);
  return focus_return;
}

void complete_popper_dismissal(const zuda::element::UniqueElementId& id, const std::shared_ptr<FocusReturn>& focus_return,
                               zuda::window::Window& window, zuda::app::App& app) {
  XLOG_DEBUG_T(kPopperEventLogTarget, "on dismiss completed event, popper_content_id={}", id.debug_text());
  std::vector<std::weak_ptr<FocusReturn>>& open = open_poppers(app);
  // Say B was opened from inside A, and A was opened from button X. If A closes first, B's return
  // target becomes X and its holder becomes whatever held A, so closing B later focuses X.
  for (const std::weak_ptr<FocusReturn>& entry : open) {
    const std::shared_ptr<FocusReturn> other = entry.lock();
    if (!other || other->previous_inside.lock() != focus_return) continue;
    // It would give the focus back into this content, which is gone.
    other->previous_focus = focus_return->previous_focus;
    other->previous_inside = focus_return->previous_inside;
  }
  // Taken out by hand, because the caller's shared pointer still keeps this entry from expiring.
  std::erase_if(open, [&](const std::weak_ptr<FocusReturn>& entry) { return entry.lock() == focus_return; });

  const bool focus_inside = focus_return->content_focus.contains_focused(window, app);
  // The focus moves only if it is still inside the closing content or nothing live has it. Had the
  // user gone to another field meanwhile, pulling the focus back would interrupt them.
  if (focus_inside || !window.live_focus(app)) {
    if (focus_return->previous_focus) {
      XLOG_DEBUG_T(kPopperEventLogTarget, "focus on previous element, focus_handle={}",
                   focus_return->previous_focus->debug_text());
      window.focus(*focus_return->previous_focus);
    } else {
      // With nothing to return to, the focus is cleared, not left in content that is about to be
      // removed.
      window.blur();
    }
  } else {
    XLOG_DEBUG_T(kPopperEventLogTarget, "focus moved on meanwhile, focus stays");
  }
  zuda::components::window_root_of(window).update(
      app, [&](zuda::components::WindowRoot& root, zuda::entity::Context<zuda::components::WindowRoot>&) {
        root.remove_popper_content(id);
      });
  window.refresh();
}

void add_popper_content(const zuda::element::UniqueElementId& id, zuda::element::AnyView content,
                        zuda::window::Window& window, zuda::app::App& app) {
  zuda::components::window_root_of(window).update(
      app, [&](zuda::components::WindowRoot& root, zuda::entity::Context<zuda::components::WindowRoot>&) {
        root.add_popper_content(id, std::move(content));
      });
}

void focus_popper_content_later(std::optional<zuda::focus::FocusHandle> previous_focus,
                                zuda::focus::FocusHandle content_focus, zuda::window::Window& window,
                                zuda::app::App& app) {
  // The step runs later, so it owns both focus handles and gets the window anew through its
  // handle. `previous_focus` serves only the log here.
  util::defer_window_step(app, window.handle(),
                          [previous_focus = std::move(previous_focus), content_focus = std::move(content_focus)](
                              zuda::window::Window& window, zuda::app::App&) {
                            XLOG_DEBUG_T(kPopperEventLogTarget, "focus_handle={}, new_focus_handle={}",
                                         focus_debug(previous_focus), content_focus.debug_text());
                            window.focus(content_focus);
                          });
}

}  // namespace headless::popper::detail

namespace headless::popper {

// Modifiers have to match exactly. Position takes the usual context menu keys, Menu alone or
// Shift+F10; the other types take plain Enter, Space or Down, so Ctrl+Enter opens nothing.
bool opens_from_keyboard(const zuda::keyboard::Keystroke& keystroke, PopperAnchorType type) {
  const zuda::keyboard::Modifiers none{};
  if (type == PopperAnchorType::Position) {
    return (keystroke.key == "menu" && keystroke.modifiers == none) ||
           (keystroke.key == "f10" && keystroke.modifiers == zuda::keyboard::Modifiers{.shift = true});
  }
  return keystroke.modifiers == none &&
         (keystroke.key == "enter" || keystroke.key == "space" || keystroke.key == "down");
}

}  // namespace headless::popper
