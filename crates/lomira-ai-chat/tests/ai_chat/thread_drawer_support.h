#pragma once

// A thread settings drawer in a window of the record tests' chat
// application (a real main loop, MAIN_DB on a SQLite file): a drawer root
// whose trigger opens the stored thread's drawer, or the window's transient
// thread's, driven by the pointer and keys.
//
//   ThreadDrawer t;                        // a stored thread of a stored conversation
//   t.open();                              // the drawer, settled in place
//   t.scenario->click_element({"MessageContextSelectTrigger"});
//   ASSERT_TRUE(t.f.serve_until_stored(t.thread_reads("message_context_limit", "3")));
//
// The entry and exit animations run on the loop's virtual clock: open() and
// close_with_escape() draw a frame every 16 ms of it until the drawer stands
// still, or has gone.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "../operations_support.h"
#include "geometry/pixels.h"
#include "headless/testing/text_input.h"
#include "headless/xinit/init.h"
#include "lomira_ai_chat/ai_chat/xthread/edit_thread/edit_thread_drawer_content.h"
#include "lomira_ai_chat/ai_chat/xthread/edit_thread/edit_transient_thread_drawer_content.h"
#include "lomira_ai_chat/app_asset_manager.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/chat_db/conversation.h"
#include "lomira_ai_chat/chat_db/thread.h"
#include "lomira_ui/components/popper_root.h"
#include "lomira_ui/components/select.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "zuda/components/window_root.h"
#include "zuda/testing/element_locator.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/window/frame.h"

namespace lomira_ai_chat::tests::thread_drawer {

using lomira_ui::components::DrawerContent;
using zuda::App;
using zuda::window::Window;

inline constexpr float kWidth = 800;
inline constexpr float kHeight = 1000;  // every row of the drawer in view

enum class Twin { Stored, Transient };

class ThreadDrawer {
 public:
  explicit ThreadDrawer(Twin twin = Twin::Stored, xmodels::TransientThread settings = {}) : twin_(twin) {
    f.update([](App& app) {
      headless::xinit::init(app);
      app.set_asset_manager(std::make_shared<AppAssetManager>());
      radix_themes::xtheme::Theme radix;
      app.set_global(radix);
      app.set_global(lomira_ui::xtheme::Theme(lomira_ui::xtheme::ThemeVariant::Radix, radix,
                                              quillet_ui::xtheme::Theme().set_density(0)));
    });
    scenario.emplace(
        f.platform, f.cell, [this](Window&, App&) { return build(); }, zuda::testing::ScenarioRoot::WindowRoot);
    scenario->native().simulate_resize({geometry::px(kWidth), geometry::px(kHeight)}, 1.0f);
    scenario->update([&](Window& window, App& app) {
      app_state = chat_app::app_state_entity(nullptr, app);
      state = xai_chat::new_window_state(app_state->read(app).app_config_state_entity, window, app);
    });
    if (twin == Twin::Stored) {
      const auto [conversation, thread_id] = run(f, store(settings));
      conversation_id = conversation;
      f.update([&](App& app) {
        thread = app.new_entity<xmodels::Thread>([&](auto&) {
          return xmodels::Thread{.id = thread_id,
                                 .conversation_id = conversation,
                                 .message_vec_entity = zuda::model::VecEntity<xmodels::Message>(app)}
              .set_from_transient_thread(settings);
        });
        preview = app.new_entity<xmodels::ConversationPreview>([&](auto&) {
          return xmodels::ConversationPreview{.id = conversation, .provider_id = settings.provider_id};
        });
      });
    } else {
      f.update([&](App& app) {
        state->read(app).transient_thread_entity.update(
            app, [&](xmodels::TransientThread& transient, auto&) { transient = settings; });
      });
    }
    scenario->redraw();
  }

  // ---- Opening and closing ----

  void open() {
    scenario->click(20, 20);
    settle_in_place();
  }
  void close_with_escape() {
    scenario->key_down("escape");
    settle_closed();
  }
  void close_with_x() {
    scenario->click_element({"X"});
    settle_closed();
  }
  std::size_t drawer_count() {
    return scenario->update([](Window& window, App& app) {
      return zuda::components::window_root_of(window).read(app).popper_contents().size();
    });
  }

  // Frames until the drawer has slid in (its right edge at the window's).
  void settle_in_place() {
    serve_frames([&] {
      if (!has_element("DrawerContent")) return false;
      const auto panel = scenario->element_bounds({"DrawerContent"});
      return panel && panel->origin.x.value + panel->size.width.value <= kWidth + 0.5f;
    });
  }
  // Frames until the drawer's exit has played and it is gone, and one
  // frame without it, whose hitboxes the next event meets.
  void settle_closed() {
    serve_frames([&] { return drawer_count() == 0; });
    settle();
  }
  // Runs the program until it is idle (focus moves, effects, the writes
  // handed over), then a frame.
  void settle() {
    EXPECT_TRUE(f.settle()) << "the program did not settle";
    scenario->frame();
  }

  // ---- The controls ----

  geometry::Bounds<geometry::Pixels> bounds(zuda::testing::IdPath ids) {
    return scenario->element_bounds(ids).value_or(geometry::Bounds<geometry::Pixels>{});
  }
  // Opens select `trigger` and chooses its option at `position`.
  void choose(const char* trigger, std::size_t position) {
    scenario->click_element({zuda::element::ElementId(xstd::SharedString(std::string(trigger)))});
    settle();
    scenario->click_element({"SelectEntries", position});
    settle();
  }
  // Types `text` one character at a time into the focused input, as the
  // input method commits it.
  void type(std::string_view text) {
    for (const char c : text) {
      headless::testing::InputMethod(scenario->native()).replace_text_in_range(std::nullopt, std::string(1, c));
      scenario->frame();
    }
  }
  // A key to the focused element: "backspace", "end", "ctrl-a".
  void press(std::string_view keystroke) {
    scenario->key_down(keystroke);
    scenario->key_up(keystroke);
  }
  void select_all() { press("ctrl-a"); }
  // The focused input's whole text, as the input method reads it.
  std::string focused_text() {
    const auto answer = headless::testing::InputMethod(scenario->native()).text_for_range({0, 1 << 20});
    return answer ? answer->first : std::string("(no focused input)");
  }
  // Whether the last frame drew an element `id` (without failing when none did).
  bool has_element(const char* id) {
    const zuda::element::ElementId wanted{xstd::SharedString(std::string(id))};
    return scenario->update([&](Window& window, App&) {
      return std::ranges::any_of(window.rendered_frame().hitbox_inserters, [&](const auto& path) {
        return !path.ids().empty() && path.ids().back() == wanted;
      });
    });
  }

  // The thread's settings now: the stored record's, or the transient one's.
  xmodels::TransientThread settings() {
    return f.update([&](App& app) {
      if (!thread) return state->read(app).transient_thread_entity.read(app);
      return thread->read(app).settings;
    });
  }

  // ---- The rows ----

  // A condition: the stored thread's `column` reads `expected` ("NULL" for none).
  ChatApp::StoredCondition thread_reads(std::string column, std::string expected) const {
    return reads(fmt::format("SELECT coalesce(CAST({} AS TEXT), 'NULL') FROM threads WHERE id = {}", column, thread_id()),
                 {std::move(expected)});
  }
  // A condition: the stored thread's real `column` holds exactly `expected`.
  ChatApp::StoredCondition thread_holds(std::string column, double expected) const {
    return reads(fmt::format("SELECT {} = {:.17g} FROM threads WHERE id = {}", column, expected, thread_id()), {"1"});
  }
  std::int64_t thread_id() const {
    return f_thread_id_;
  }
  // The stored thread's record as a restarted application reads it.
  xmodels::Thread read_back() {
    auto task = f.update(
        [&](App& app) { return chat_db::read_conversation_threads_messages(*conversation_id, app); });
    std::vector<xmodels::Thread> threads = ok(finish(f, std::move(task)));
    EXPECT_EQ(threads.size(), 1u);
    return threads.front();
  }
  // Makes the drawer's thread `record` (a restarted application's).
  void replace_thread(xmodels::Thread record) {
    f.update([&](App& app) { thread = app.new_entity<xmodels::Thread>([&](auto&) { return std::move(record); }); });
  }

  ChatApp f{ChatApp::kVirtualTime};
  std::optional<zuda::testing::PointerScenario> scenario;
  std::optional<zuda::Entity<chat_app::AppState>> app_state;
  std::optional<zuda::Entity<AIChatWindowState>> state;
  std::optional<std::int64_t> conversation_id;
  std::optional<zuda::Entity<xmodels::Thread>> thread;
  std::optional<zuda::Entity<xmodels::ConversationPreview>> preview;

 private:
  Future<std::pair<std::int64_t, std::int64_t>> store(xmodels::TransientThread settings) {
    auto connection = ok(co_await chat_db::MAIN_DB.acquire());
    const std::int64_t conversation =
        ok(co_await chat_db::create_conversation(connection, settings.provider_id, std::nullopt, std::nullopt));
    const std::int64_t id = ok(co_await chat_db::create_thread(connection, conversation, settings));
    f_thread_id_ = id;
    co_return std::pair(conversation, id);
  }

  zuda::components::Div build() {
    return zuda::testing::box_at(0, 0, kWidth, kHeight)
        .child(lomira_ui::components::drawer_root("EditThread")
                   .set_popper_trigger(zuda::testing::box_at(10, 10, 40, 20))
                   .on_popper_content([this](Window& window, App& app) {
                     if (twin_ == Twin::Transient) {
                       return std::optional(ai_chat::xthread::edit_thread::edit_transient_thread_drawer_content_entity(
                           *state, *app_state, window, app));
                     }
                     return std::optional(ai_chat::xthread::edit_thread::edit_thread_drawer_content_entity(
                         *thread, preview, state->read(app).write_lanes, *app_state, window, app));
                   }));
  }

  // Draws a frame every 16 ms of the virtual clock, the program settled
  // before each, until `done` holds; fails the test when it does not within
  // kLongestAnimation.
  template <typename Done>
  void serve_frames(Done done) {
    settle();
    for (std::chrono::milliseconds played{0}; !done(); played += kFrame) {
      if (played >= kLongestAnimation) {
        ADD_FAILURE() << "the drawer did not settle";
        return;
      }
      EXPECT_TRUE(f.loop.advance_clock(kFrame)) << "the program did not settle";
      scenario->frame();
    }
  }
  static constexpr std::chrono::milliseconds kFrame{16};
  // Far past any drawer's entry or exit.
  static constexpr std::chrono::milliseconds kLongestAnimation{5000};

  Twin twin_;
  std::int64_t f_thread_id_ = 0;
};

}  // namespace lomira_ai_chat::tests::thread_drawer
