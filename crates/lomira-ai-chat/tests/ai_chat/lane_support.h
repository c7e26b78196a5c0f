#pragma once

// An open conversation (id 1) in a window of the test platform, with the
// application's themes, showing either one thread's lane (Lane) or every
// thread's (ThreadsWindow): for the lanes' tests and their pixel tests. The
// window's root is a WindowRoot, so dialogs and drawers open. The main loop
// runs to idle before each frame; its clock is virtual, moved only by play().

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ai/api/content.h"
#include "headless/xinit/init.h"
#include "lomira_ai_chat/app_asset_manager.h"
#include "lomira_ai_chat/ai_chat/thread_section/thread_section.h"
#include "lomira_ai_chat/ai_chat/xmessage/message_bookmark_drawer_content.h"
#include "lomira_ai_chat/ai_chat/threads_section/threads_section.h"
#include "lomira_ai_chat/testing/chat_app.h"
#include "lomira_ui/components/button.h"
#include "lomira_ui/components/popper_root.h"
#include "lomira_ui/rich_text/files_folder.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "syntax/syntax_manager.h"
#include "syntax/syntax_theme.h"
#include "xruntime/testing/settling_app.h"
#include "xsystem/xtheme/theme_mode.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/components/window_root.h"
#include "zuda/element/any_view.h"
#include "zuda/element/any_view_element.h"
#include "zuda/element/into_element.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"

namespace lomira_ai_chat::ai_chat::thread_section::testing_support {

using ai::api::Role;
using xmodels::AsyncStatus;
using xmodels::Message;
using xsystem::xtheme::ThemeMode;
using zuda::App;
using zuda::window::Window;

inline constexpr float kLaneWidth = 500;
// Wide enough for three lanes whose action rows do not wrap, so their
// messages keep their heights when a lane widens.
inline constexpr float kThreadsWidth = 960;
inline constexpr float kLaneHeight = 600;
inline constexpr float kEndRoom = 48;  // 3 rem

inline Message text_message(std::int64_t id, Role role, std::string text) {
  return Message{.id = id, .thread_id = 1, .role = role, .content = ai::api::Content(xstd::SharedString(text))};
}

// What the window shows of the open conversation. With the bookmarks, a
// button "OpenBookmarks" over the lane's top left opens the bookmarks
// drawer, as the title bar's button does.
enum class Shown { FirstLane, AllLanes, FirstLaneAndBookmarks };

// An open conversation (id 1) whose threads 1, 2, ... hold `threads`, the
// whole window.
using PreparePlatform = xruntime::testing::SettlingApp::PreparePlatform;

class ConversationWindow {
 public:
  ConversationWindow(std::vector<std::vector<Message>> threads, Shown shown, const PreparePlatform& prepare_platform,
                     ThemeMode mode)
      : f_(xruntime::testing::SettlingLoop::Time::Virtual, prepare_platform) {
    f_.update([&](App& app) { install_globals(app, mode); });
    scenario_.emplace(
        f_.platform, f_.cell,
        [this, shown, width = shown == Shown::AllLanes ? kThreadsWidth : kLaneWidth](Window&, App& app) {
          const lomira_ui::xtheme::Theme& theme = app.global<lomira_ui::xtheme::Theme>();
          zuda::components::Div root = zuda::testing::sized_box(width, kLaneHeight).bg(theme.content_bg());
          root.style().text.emplace().color = theme.muted_color_scale().scale.step(12);
          if (view_) root = std::move(root).child(zuda::element::AnyView(*view_));
          if (shown == Shown::FirstLaneAndBookmarks && state_) root = std::move(root).child(bookmarks_button());
          return root;
        },
        zuda::testing::ScenarioRoot::WindowRoot);
    if (shown == Shown::AllLanes) {
      scenario_->native().simulate_resize({geometry::px(kThreadsWidth), geometry::px(kLaneHeight)}, 1.0f);
    }
    scenario_->update([&](Window& window, App& app) {
      // The application's window root gives dialogs and drawers its text
      // colour too.
      zuda::components::window_root_of(window).update(app, [](zuda::components::WindowRoot& root, auto&) {
        root.on_render([](zuda::components::Div box, Window&, zuda::Context<zuda::components::WindowRoot>& cx) {
          box.style().text.emplace().color =
              cx.app().global<lomira_ui::xtheme::Theme>().muted_color_scale().scale.step(12);
          return box;
        });
      });
      app_state_ = chat_app::app_state_entity(nullptr, app);
      state_ = xai_chat::new_window_state(app_state_->read(app).app_config_state_entity, window, app);
      auto conversation = state_->read(app).conversation_entity;
      conversation.update(app, [](xmodels::Conversation& open, auto&) { open.id = 1; });
      auto thread_list = conversation.read(app).thread_vec_entity;
      std::int64_t thread_id = 0;
      for (std::vector<Message>& messages : threads) {
        ++thread_id;
        for (Message& message : messages) message.thread_id = thread_id;
        xmodels::Thread record{.id = thread_id, .conversation_id = 1, .message_vec_entity = Messages(app)};
        record.message_vec_entity.replace(std::move(messages), app);
        thread_list.add_entity_object(std::move(record), app);
      }
      threads_ = thread_list;
      if (shown != Shown::AllLanes) {
        view_ = zuda::element::AnyView(app.new_entity<ThreadSection>([&](zuda::Context<ThreadSection>& cx) {
          return ThreadSection(thread_list.entities(app).front(), *state_, *app_state_, cx);
        }));
      } else {
        view_ = zuda::element::AnyView(
            app.new_entity<threads_section::ThreadsSection>([&](zuda::Context<threads_section::ThreadsSection>& cx) {
              return threads_section::ThreadsSection(*state_, *app_state_, cx);
            }));
      }
    });
    scenario_->redraw();
  }

  using Messages = zuda::model::VecEntity<Message>;

  zuda::testing::PointerScenario& scenario() { return *scenario_; }
  const zuda::Entity<xai_chat::AIChatWindowState>& state() const { return *state_; }
  zuda::model::VecEntity<xmodels::Thread> threads() const { return *threads_; }
  Messages messages(std::int64_t thread_id = 1) {
    return scenario_->update([&](Window&, App& app) {
      return state_->read(app).thread(thread_id, app)->message_vec_entity;
    });
  }

  // The bounds of the control `id` of message `message_id`, when drawn.
  std::optional<geometry::Bounds<geometry::Pixels>> control(std::int64_t message_id, const char* id) {
    return scenario_->element_bounds({static_cast<std::size_t>(message_id), zuda::element::ElementId(std::string(id))});
  }
  // The bottom of message `message_id`'s last action, the bottom of what
  // it draws.
  float bottom_of(std::int64_t message_id) {
    const auto bounds =
        scenario_->element_bounds({static_cast<std::size_t>(message_id), "DeleteMessage", "Delete"});
    return bounds ? float(bounds->origin.y + bounds->size.height) : -1.0f;
  }

  // Changes message `message_id` of thread `thread_id` as the engine does:
  // an update, then a notification of the message.
  template <typename F>
  void change(std::int64_t message_id, F&& f, std::int64_t thread_id = 1) {
    scenario_->update([&](Window&, App& app) {
      auto message = state_->read(app).message_entity(thread_id, message_id, app);
      message->update(app, [&](Message& record, zuda::Context<Message>& cx) {
        f(record);
        cx.notify();
      });
    });
    scenario_->frame();
  }

  template <typename F>
  auto in_app(F&& f) {
    return scenario_->update([&](Window&, App& app) { return f(app); });
  }

  // Frames every 16 ms of the virtual clock for `duration` (past every
  // dialog and drawer animation by default), the queued work run first.
  void play(std::chrono::milliseconds duration = std::chrono::milliseconds(200)) {
    settle();
    for (std::chrono::milliseconds elapsed{0}; elapsed < duration; elapsed += std::chrono::milliseconds(16)) {
      EXPECT_TRUE(f_.loop.advance_clock(std::chrono::milliseconds(16))) << "the program did not settle";
      scenario_->frame();
    }
  }

 private:
  zuda::element::AnyElement bookmarks_button() const {
    lomira_ui::components::Button trigger =
        lomira_ui::components::button_stateful(xstd::SharedString::from_static("OpenBookmarks"));
    trigger.child_(xstd::SharedString::from_static("Bookmarks"));
    zuda::components::Div corner = zuda::components::div();
    corner.style().position = xlayout::Position::Absolute;
    corner.style().inset.top = corner.style().inset.left = geometry::Length(geometry::px(0.0f));
    return zuda::element::into_any_element(std::move(corner).child(
        lomira_ui::components::drawer_root("Bookmarks")
            .set_popper_trigger(std::move(trigger))
            .on_popper_content([state = *state_](Window&, App& app) {
              return std::optional(xmessage::message_bookmark_drawer_content_entity(state, app));
            })));
  }

  // The program runs until it is idle, then a frame.
  void settle() {
    EXPECT_TRUE(f_.loop.run_until_idle()) << "the program did not settle";
    scenario_->frame();
  }

  static void install_globals(App& app, ThemeMode mode) {
    headless::xinit::init(app);
    app.set_asset_manager(std::make_shared<AppAssetManager>());
    radix_themes::xtheme::Theme radix;
    radix.set_theme_mode_(mode);
    app.set_global(radix);
    app.set_global(lomira_ui::xtheme::Theme(lomira_ui::xtheme::ThemeVariant::Radix, radix,
                                            quillet_ui::xtheme::Theme().set_density(0)));
    app.set_global(syntax::SyntaxManager::make(mode == ThemeMode::Dark ? syntax::dark_syntax_theme()
                                                                          : syntax::light_syntax_theme()));
    lomira_ui::rich_text::init_files_folder(std::filesystem::temp_directory_path(), app);
  }

  testing::DataHome home_;
  xruntime::testing::SettlingApp f_;
  // No database opens here: the writes a click hands over wait for it for
  // ever, so the runtime's work never keeps the program from idle.
  xruntime::testing::SettlingLoop::HeldRuntime no_database_ = f_.loop.hold_runtime();
  std::optional<zuda::Entity<xai_chat::AIChatWindowState>> state_;
  std::optional<zuda::Entity<chat_app::AppState>> app_state_;
  std::optional<zuda::model::VecEntity<xmodels::Thread>> threads_;
  std::optional<zuda::element::AnyView> view_;
  std::optional<zuda::testing::PointerScenario> scenario_;
};

// Thread 1's lane, the whole window.
class Lane : public ConversationWindow {
 public:
  explicit Lane(std::vector<Message> messages,
                const PreparePlatform& prepare_platform = {}, ThemeMode mode = ThemeMode::Light)
      : ConversationWindow({std::move(messages)}, Shown::FirstLane, prepare_platform, mode) {}
};

// Thread 1's lane under the button that opens the bookmarks drawer.
class BookmarksLane : public ConversationWindow {
 public:
  explicit BookmarksLane(
      std::vector<Message> messages,
      const PreparePlatform& prepare_platform = {}, ThemeMode mode = ThemeMode::Light)
      : ConversationWindow({std::move(messages)}, Shown::FirstLaneAndBookmarks, prepare_platform, mode) {}
};

// Every thread's lane side by side, the whole window.
class ThreadsWindow : public ConversationWindow {
 public:
  explicit ThreadsWindow(
      std::vector<std::vector<Message>> threads,
      const PreparePlatform& prepare_platform = {}, ThemeMode mode = ThemeMode::Light)
      : ConversationWindow(std::move(threads), Shown::AllLanes, prepare_platform, mode) {}
};

}  // namespace lomira_ai_chat::ai_chat::thread_section::testing_support
