// What runs when a component's stored callback fires, one row per owner and
// trigger: the user's gesture (or the application's call) and what the
// owner's code did, written down as it happened. Each row opens its own
// window on the headless platform.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../popper/popper_test_support.h"
#include "headless/menu/menu_content.h"
#include "headless/popper/popper_root.h"
#include "headless/select/select_content.h"
#include "headless/testing/popper.h"
#include "headless/testing/text_input.h"
#include "headless/text_area/text_area.h"
#include "headless/text_field/text_field.h"
#include "headless/tooltip/tooltip.h"
#include "xlog/testing/log_capture.h"
#include "zuda/app/app_manager.h"
#include "zuda/components/canvas.h"
#include "zuda/element/text.h"
#include "zuda/testing/app_peer.h"
#include "zuda/testing/pointer_scenario.h"

namespace headless::tests::component_adapter_tests {
namespace {

using geometry::px;
using zuda::app::App;
using zuda::app::AppManager;
using zuda::components::Div;
using zuda::dispatch::DispatchPhase;
using zuda::entity::Context;
using zuda::entity::Entity;
using zuda::mouse::MouseButton;
using zuda::testing::box_at;
using zuda::testing::PointerScenario;
using zuda::window::Window;

using Log = std::vector<std::string>;

constexpr float kRowHue = 0.3f;

zuda::style::StyleRefinement row_style() {
  zuda::style::StyleRefinement style;
  style.background = zuda::style::Background(shade(kRowHue));
  style.size.width = geometry::Length(px(200));
  style.size.height = geometry::Length(px(20));
  return style;
}

// Queues the window's closing ahead of what the current update queues after
// it: deferred work queued later finds the window gone.
void close_window_first(App& app, zuda::windowing::AnyWindowHandle window) {
  app.defer([window](AppManager& manager) {
    if (Window* open = manager.window_manager().window(window.id)) open->remove();
    manager.flush_windows();
  });
}

// Where an error record was logged from: "window is released @ file.cpp".
Log errors_with_file(const xlog::testing::LogCapture& capture) {
  Log errors;
  for (const xlog::testing::CapturedRecord& record : capture.records()) {
    if (record.level != xlog::Level::Error) continue;
    const std::string file = record.file.value_or("?");
    errors.push_back(record.message + " @ " + file.substr(file.find_last_of('/') + 1));
  }
  return errors;
}

//-----------------------------------------------------------------------------
// Select and menu lists: the pointer over an item
//-----------------------------------------------------------------------------

// What lies over a list's three rows, drawn after them: nothing, a box
// hiding the first two from the pointer, or a listener that stops every
// move in the capture phase, after the rows saw it there.
enum class OverRows { Nothing, Cover, CaptureStop };

zuda::element::AnyElement over_rows(OverRows over) {
  if (over == OverRows::Cover) {
    Div cover = box_at(0, 0, 200, 40);
    cover.interactivity().occlude_mouse();
    return zuda::element::into_any_element(std::move(cover));
  }
  return zuda::element::into_any_element(zuda::components::canvas<bool>(
      [](const geometry::Bounds<geometry::Pixels>&, Window&, App&) { return true; },
      [](const geometry::Bounds<geometry::Pixels>&, bool, Window& window, App&) {
        window.on_mouse_event<zuda::mouse::MouseMoveEvent>(
            [](const zuda::mouse::MouseMoveEvent&, DispatchPhase phase, Window&, App& app) {
              if (phase == DispatchPhase::Capture) app.stop_propagation();
            });
      }));
}

struct SelectList {
  using Item = select::SelectItem;
  using Content = select::SelectContent<Item>;
  using State = select::SelectContentState<Item>;
  static Entity<Content> entity(App& app) { return select::select_content_entity(app, State::new_(app)); }
  static void add(Content& content, Item item) { content.add_select_item_(std::move(item)); }
};

struct MenuList {
  using Item = menu::MenuItem;
  using Content = menu::MenuContent<Item>;
  using State = menu::MenuContentState<Item>;
  static Entity<Content> entity(App& app) { return menu::menu_content_entity(app, State::new_(app)); }
  static void add(Content& content, Item item) { content.add_menu_item_(std::move(item)); }
};

// Opens a list of three 200 × 20 rows below a trigger, moves the pointer
// onto the second row, then the third, and reports after each move the
// list's own "focused_ix=" lines and the highlight.
template <typename List>
Log hover_rows(OverRows over) {
  using Content = typename List::Content;
  xlog::testing::LogCapture capture;
  std::optional<Entity<Content>> list;
  testing::PopperScenario scenario([&](Window&, App&) {
    popper::PopperAnchor anchor = popper::popper_anchor_trigger();
    anchor.trigger_corner = anchor.position_corner = geometry::Corner::BottomLeft;
    return box_at(0, 0, 800, 600)
        .child(popper::PopperRoot<Content>("list")
                   .set_popper_anchor(anchor)
                   .set_popper_trigger(box_at(10, 10, 50, 20))
                   .on_popper_content([&](Window&, App& app) {
                     list = List::entity(app);
                     list->update(app, [&](Content& content, Context<Content>&) {
                       for (int i = 0; i < 3; ++i) List::add(content, typename List::Item().set_style(row_style()));
                       if (over != OverRows::Nothing) {
                         content.state()->borrow_mut()->entries.push_back(popper::ListEntry<
                             typename List::Item, typename List::State>::element([over](const auto&, Window&, App&) {
                           return over_rows(over);
                         }));
                       }
                     });
                     return std::optional(*list);
                   }));
  });
  scenario.open(20, 20);
  std::vector<DrawnQuad> rows = quads_of(scenario, shade(kRowHue));
  if (rows.size() != 3) return {"rows drawn: " + std::to_string(rows.size())};
  std::ranges::sort(rows, {}, [](const DrawnQuad& row) { return row.bounds.origin.y.value; });

  Log happened;
  for (const DrawnQuad& row : {rows[1], rows[2]}) {
    capture.clear();
    scenario.pointer().move_to(row.bounds.origin.x.value + 100, row.bounds.origin.y.value + 10);
    for (const std::string& message : capture.messages(xlog::Level::Debug)) {
      if (message.starts_with("focused_ix=")) happened.push_back("log " + message);
    }
    const std::optional<std::size_t> focused =
        scenario.update([&](Window&, App& app) { return list->read(app).state()->borrow()->focused_ix; });
    happened.push_back(focused ? "highlight " + std::to_string(*focused) : "no highlight");
  }
  return happened;
}

//-----------------------------------------------------------------------------
// A select or menu item on its own: a click
//-----------------------------------------------------------------------------

template <typename Item>
Log click_item(bool perform, bool click) {
  Log happened;
  PointerScenario scenario([&](Window&, App&) {
    Item item = Item().set_style(row_style()).set_element_id(4);
    if (perform) item = std::move(item).on_perform([&](Window&, App&) { happened.push_back("perform"); });
    if (click) item = std::move(item).on_click([&](Window&, App&) { happened.push_back("click"); });
    return box_at(0, 0, 400, 300).child(std::move(item));
  });
  scenario.click(10, 10);
  return happened;
}

//-----------------------------------------------------------------------------
// Text inputs: the pointer, the wheel, the caret, the deferred focus
//-----------------------------------------------------------------------------

// A hitbox over the whole window, of `behavior`.
zuda::element::AnyElement window_cover(zuda::hitbox::HitboxBehavior behavior) {
  auto cover = zuda::components::canvas<zuda::hitbox::Hitbox>(
      [behavior](const geometry::Bounds<geometry::Pixels>& bounds, Window& window, App&) {
        return window.insert_hitbox(bounds, behavior);
      },
      [](const geometry::Bounds<geometry::Pixels>&, zuda::hitbox::Hitbox, Window&, App&) {});
  cover.style().position = zuda::style::Position::Absolute;
  cover.inset_0_();
  return zuda::element::into_any_element(std::move(cover));
}

// A text field or area of `V` in a 200 × 100 box at (10, 10) holding `text`
// (characters 8 px wide on 26 px lines, at most two rows shown), under a
// window cover of behaviour `cover`, if given.
template <typename V>
class InputWindow {
 public:
  using Make = zuda::entity::Entity<V> (*)(Window&, App&);

  InputWindow(Make make, std::string text, std::optional<zuda::hitbox::HitboxBehavior> cover = std::nullopt)
      : scenario_([this, cover](Window&, App&) {
          Div root = box_at(0, 0, 800, 600);
          if (view_) root = std::move(root).child(box_at(10, 10, 200, 100).child(*view_));
          if (cover) root = std::move(root).child(window_cover(*cover));
          return root;
        }) {
    scenario_.update([&](Window& window, App& app) {
      view_ = make(window, app);
      view_->update(app, [&](V& view, Context<V>& cx) {
        view.state()->borrow_mut()->max_rows = 2;
        view.set_text_(xstd::SharedString(std::move(text)), cx);
      });
    });
    scenario_.redraw();
  }

  PointerScenario& pointer() { return scenario_; }
  // Focuses the input in an active window, lets the loop run and draws.
  void focus() {
    scenario_.native().simulate_active_status_change(true);
    scenario_.update([&](Window&, App& app) { view_->update(app, [](V& view, Context<V>& cx) { view.focus(cx); }); });
    run();
    scenario_.frame();
  }
  // Lets the queued work run, `by` on the virtual clock first.
  void run(std::chrono::nanoseconds by = {}) {
    scenario_.platform().dispatcher().advance_clock(by);
    scenario_.platform().dispatcher().run_until_parked();
  }
  bool caret_shown() {
    return scenario_.update(
        [&](Window&, App& app) { return view_->read(app).state()->borrow()->text_cursor.read(app).is_shown(); });
  }
  std::size_t caret() {
    return scenario_.update([&](Window&, App& app) {
      return view_->read(app).state()->borrow()->text_cursor.read(app).utf8_ix();
    });
  }
  std::string selection() {
    const std::optional<xstd::Range> range = scenario_.update(
        [&](Window&, App& app) { return view_->read(app).state()->borrow()->text_selection->borrow()->utf8_range(); });
    return range ? std::to_string(range->start) + ".." + std::to_string(range->end) : "none";
  }
  float scroll_y() {
    return scenario_.update(
        [&](Window&, App& app) { return view_->read(app).state()->borrow()->scroll_handle.offset().y.value; });
  }

 private:
  std::optional<zuda::entity::Entity<V>> view_;
  PointerScenario scenario_;
};

constexpr float kBeforeText = 12;  // x before the first character
constexpr float kPastText = 190;   // x past the end of a short line
constexpr float kFirstLine = 20;

Log press_and_release(MouseButton button) {
  InputWindow<text_field::TextField> field(text_field::text_field_entity, "hello");
  field.pointer().click(kPastText, kFirstLine);
  Log happened{"caret " + std::to_string(field.caret())};
  field.pointer().press(kBeforeText, kFirstLine, button);
  field.pointer().release(kBeforeText, kFirstLine, button);
  happened.push_back("caret " + std::to_string(field.caret()));
  return happened;
}

// A press before the text, a move past its end with or without the left
// button held, and the selection after the move.
Log drag_over_text(std::optional<MouseButton> held) {
  InputWindow<text_field::TextField> field(text_field::text_field_entity, "hello");
  field.pointer().press(kBeforeText, kFirstLine);
  field.pointer().move_to(kPastText, kFirstLine, held);
  return {"selection " + field.selection()};
}

// One wheel step down over a two-row area holding four lines.
Log wheel_over_area(std::optional<zuda::hitbox::HitboxBehavior> cover) {
  InputWindow<text_area::TextArea> area(text_area::text_area_entity, "1\n2\n3\n4", cover);
  area.pointer().scroll(50, kFirstLine, zuda::mouse::ScrollDelta(zuda::mouse::ScrollDelta::Lines{0.0f, -1.0f}));
  return {"scrolled " + std::to_string(static_cast<int>(area.scroll_y()))};
}

// A key without a binding, pressed in a focused field while its caret
// blinks hidden.
Log key_while_caret_hidden() {
  InputWindow<text_field::TextField> field(text_field::text_field_entity, "hello");
  field.focus();
  if (field.caret_shown()) field.run(std::chrono::milliseconds(500));
  Log happened{field.caret_shown() ? "shown" : "hidden"};
  field.pointer().key_down("f1");
  happened.push_back(field.caret_shown() ? "after the key, shown" : "after the key, hidden");
  return happened;
}

// A caret blink step with nothing else changing.
Log caret_blink() {
  headless::testing::TextInputScenario scenario;
  scenario.focus();
  scenario.clear_log();
  scenario.run(std::chrono::milliseconds(500));
  return scenario.log();
}

// TextInputLike::focus, its window closed before the step runs.
Log focus_input_in_closed_window() {
  xlog::testing::LogCapture capture;
  headless::testing::TextInputScenario scenario;
  scenario.update([](text_input::TextInput& input, Context<text_input::TextInput>& cx, Window& window) {
    close_window_first(cx, window.handle());
    input.focus(cx);
  });
  return errors_with_file(capture);
}

//-----------------------------------------------------------------------------
// Popper roots: the trigger's deferred focus and the completion subscription
//-----------------------------------------------------------------------------

// A trigger at (10, 10) opening one content, which the test keeps.
struct PopperWindow {
  std::optional<Entity<TestContent>> content;
  testing::PopperScenario scenario{[this](Window&, App&) {
    return box_at(0, 0, 800, 600)
        .child(popper::PopperRoot<TestContent>("popper")
                   .set_popper_trigger(box_at(10, 10, 50, 20))
                   .on_popper_content([this](Window&, App& app) {
                     if (!content) content = test_content(app);
                     return content;
                   }));
  }};
};

// A press on a trigger whose window closes before the content's focus step.
Log open_popper_in_closing_window() {
  xlog::testing::LogCapture capture;
  PopperWindow popper;
  popper.scenario.update([&](Window& window, App& app) {
    close_window_first(app, window.handle());
    const popper::PopperContentBuilder<TestContent> build = [](Window&, App& app) {
      return std::optional(test_content(app));
    };
    popper::on_popper_trigger_mouse_down_event<TestContent>(
        zuda::mouse::MouseDownEvent{.button = MouseButton::Left, .position = {px(20), px(20)}, .modifiers = {},
                                    .click_count = 1, .first_mouse = false},
        zuda::util::make_shared_cell<popper::PopperAnchor>(),
        zuda::element::UniqueElementId({zuda::element::ElementId("popper")}), window, app, build);
  });
  return errors_with_file(capture);
}

// An open popper's window closes; then its content completes its dismissal.
Log complete_popper_after_window_closed() {
  PopperWindow popper;
  popper.scenario.open(20, 20);
  if (popper.scenario.popper_count() != 1) return {"not opened"};
  const zuda::entity::EntityId content_id = popper.content->entity_id();
  const auto listeners = [content_id](App& app) {
    return zuda::testing::AppPeer::entity_event_listeners(app).subscriber_ids(content_id).size();
  };
  App* application = nullptr;  // outlives its window, as long as the scenario
  std::size_t before = 0;
  popper.scenario.update([&](Window& window, App& app) {
    application = &app;
    close_window_first(app, window.handle());
    app.defer([&](AppManager& manager) {
      before = listeners(manager.app());
      popper.content->update(manager.app(), [](TestContent&, Context<TestContent>& cx) {
        cx.emit(zuda::event::DismissCompletedEvent{});
      });
    });
  });
  return {"listeners dropped: " + std::to_string(before - listeners(*application))};
}

//-----------------------------------------------------------------------------
// Tooltips
//-----------------------------------------------------------------------------

Log text_tooltip_children() {
  PointerScenario scenario([](Window&, App&) { return box_at(0, 0, 10, 10); });
  return scenario.update([](Window& window, App& app) {
    const Entity<tooltip::Tooltip> tooltip = tooltip::text_tooltip_entity("Copy", app);
    const std::shared_ptr<const tooltip::TooltipChildren> build = tooltip.read(app).children;
    if (!build) return Log{"no children"};
    Log happened;
    for (const zuda::element::AnyElement& child : (*build)(window, app)) {
      const zuda::element::Text* text = child.downcast<zuda::element::Text>();
      happened.push_back(text ? "text " + std::string(std::string_view(text->text())) : "not a text");
    }
    return happened;
  });
}

TEST(ComponentAdapters, EachOwnersCallbackRunsOnlyWhenItsTriggerPasses) {
  struct Row {
    std::string name;
    std::function<Log()> run;
    Log happened;
  };
  const std::vector<Row> rows = {
      {"select: a move over an item highlights it, logged once", [] { return hover_rows<SelectList>(OverRows::Nothing); },
       {"log focused_ix=1", "highlight 1", "log focused_ix=2", "highlight 2"}},
      {"select: not over a covered item", [] { return hover_rows<SelectList>(OverRows::Cover); },
       {"no highlight", "log focused_ix=2", "highlight 2"}},
      {"select: not in the capture phase", [] { return hover_rows<SelectList>(OverRows::CaptureStop); },
       {"no highlight", "no highlight"}},
      {"menu: a move over an item highlights it", [] { return hover_rows<MenuList>(OverRows::Nothing); },
       {"highlight 1", "highlight 2"}},
      {"menu: not over a covered item", [] { return hover_rows<MenuList>(OverRows::Cover); },
       {"no highlight", "highlight 2"}},
      {"menu: not in the capture phase", [] { return hover_rows<MenuList>(OverRows::CaptureStop); },
       {"no highlight", "no highlight"}},

      {"menu item: perform, then click", [] { return click_item<menu::MenuItem>(true, true); }, {"perform", "click"}},
      {"menu item: click alone", [] { return click_item<menu::MenuItem>(false, true); }, {"click"}},
      {"select item: perform alone", [] { return click_item<select::SelectItem>(true, false); }, {"perform"}},
      {"select item: click alone", [] { return click_item<select::SelectItem>(false, true); }, {"click"}},

      {"text field: a left press places the caret", [] { return press_and_release(MouseButton::Left); },
       {"caret 5", "caret 0"}},
      {"text field: a right press does not", [] { return press_and_release(MouseButton::Right); },
       {"caret 5", "caret 5"}},
      {"text field: a move with the left button held drags", [] { return drag_over_text(MouseButton::Left); },
       {"selection 0..5"}},
      {"text field: a move without it does not", [] { return drag_over_text(std::nullopt); }, {"selection none"}},
      {"text field: a key down holds the caret solid", key_while_caret_hidden, {"hidden", "after the key, shown"}},
      {"text area: a wheel step scrolls a line", [] { return wheel_over_area(std::nullopt); }, {"scrolled -26"}},
      {"text area: not under a box that takes the wheel",
       [] { return wheel_over_area(zuda::hitbox::HitboxBehavior::BlockMouse); }, {"scrolled 0"}},
      {"text input: a caret blink step notifies the input", caret_blink, {"notify"}},
      {"text input: focus in a closed window", focus_input_in_closed_window,
       {"window is released @ component_adapters_test.cpp"}},

      {"popper trigger: focus in a closed window", open_popper_in_closing_window,
       {"window is released @ popper_root.cpp"}},
      {"popper root: the completion ends on a closed window", complete_popper_after_window_closed,
       {"listeners dropped: 1"}},

      {"text tooltip: one text child", text_tooltip_children, {"text Copy"}},
  };
  for (const Row& row : rows) EXPECT_EQ(row.run(), row.happened) << row.name;
}

}  // namespace
}  // namespace headless::tests::component_adapter_tests
