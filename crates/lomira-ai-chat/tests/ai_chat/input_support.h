#pragma once

// A chat window's page with its conversation input as the whole window of
// the test platform (800 × 600, inside a window root for the floating
// menus), with the application's themes, key bindings and a window state
// made as the chat window makes it. No database: what the inputs store is
// tested against a ChatApp. The main loop runs to idle before each frame;
// its clock is virtual, moved only by play().

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "headless/xinit/init.h"
#include "lomira_ai_chat/ai_chat/conversation_input_section/conversation_input_section.h"
#include "lomira_ai_chat/ai_chat/new_conversation_input_section/new_conversation_input_section.h"
#include "lomira_ai_chat/app_asset_manager.h"
#include "lomira_ai_chat/testing/chat_app.h"
#include "lomira_ai_chat/testing/heading_face.h"
#include "lomira_ai_chat/testing/shown_toasts.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ui/components/tooltip.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "xruntime/testing/settling_app.h"
#include "zuda/app/app.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/div.h"
#include "zuda/element/any_view.h"
#include "zuda/element/any_view_element.h"
#include "zuda/testing/pointer_scenario.h"
#include "zuda/testing/test_platform.h"

namespace lomira_ai_chat::ai_chat::testing_support {

using zuda::App;
using zuda::window::Window;
using WindowState = zuda::Entity<xai_chat::AIChatWindowState>;
using AppStateEntity = zuda::Entity<chat_app::AppState>;

inline constexpr float kPageWidth = 800;
inline constexpr float kPageHeight = 600;

class InputPage {
 public:
  // `make_page(state, app_state, app)` gives the view the page shows.
  using MakePage = std::function<zuda::element::AnyView(const WindowState&, const AppStateEntity&, App&)>;

  explicit InputPage(MakePage make_page) {
    f_.update(install_globals);
    scenario_.emplace(
        f_.platform, f_.cell,
        [this](Window&, App&) {
          zuda::components::Div root = zuda::testing::sized_box(kPageWidth, kPageHeight);
          root.style().position = xlayout::Position::Relative;
          if (page_) root = std::move(root).child(*page_);
          return root;
        },
        zuda::testing::ScenarioRoot::WindowRoot);
    scenario_->update([&](Window& window, App& app) {
      app_state_ = chat_app::app_state_entity(nullptr, app);
      state_ = xai_chat::new_window_state(app_state_->read(app).app_config_state_entity, window, app);
      page_ = make_page(*state_, *app_state_, app);
      shown_toasts_.emplace(state_->read(app).toaster, app);
    });
    scenario_->redraw();
  }

  zuda::testing::PointerScenario& scenario() { return *scenario_; }
  const WindowState& state() const { return *state_; }
  const AppStateEntity& app_state() const { return *app_state_; }

  template <typename F>
  auto in_app(F&& f) {
    return scenario_->update([&](Window&, App& app) { return f(app); });
  }

  zuda::Entity<headless::text_area::TextArea> text_area() {
    return in_app([&](App& app) { return text_area(app); });
  }
  zuda::Entity<headless::text_area::TextArea> text_area(App& app) const {
    return state_->read(app).conversation_input_text_area;
  }
  std::string text() {
    return in_app([&](App& app) { return text_area(app).read(app).state_ref()->text.to_string(); });
  }
  // The text as typed into the focused input, then a frame.
  void type(std::string text) {
    focus_input();
    in_app([&](App& app) {
      text_area(app).update(app, [&](headless::text_area::TextArea& area, zuda::Context<headless::text_area::TextArea>& cx) {
        area.set_text_notify_(xstd::SharedString(std::move(text)), cx);
      });
    });
    scenario_->frame();
  }
  void focus_input() {
    scenario_->update([&](Window& window, App& app) { window.focus(text_area(app).read(app).focus_handle()); });
    scenario_->frame();
  }
  // Frames every 16 ms of the virtual clock for `duration` (past a drawer's
  // opening by default), the queued work run first.
  void play(std::chrono::milliseconds duration = std::chrono::milliseconds(200)) {
    settle();
    for (std::chrono::milliseconds elapsed{0}; elapsed < duration; elapsed += std::chrono::milliseconds(16)) {
      EXPECT_TRUE(f_.loop.advance_clock(std::chrono::milliseconds(16))) << "the program did not settle";
      scenario_->frame();
    }
  }
  // Every toast the window has shown, oldest first, also those that have
  // closed since.
  std::vector<std::string> toasts() const { return shown_toasts_->texts(); }

 private:
  // The program runs until it is idle, then a frame.
  void settle() {
    EXPECT_TRUE(f_.loop.run_until_idle()) << "the program did not settle";
    scenario_->frame();
  }

  static void install_globals(App& app) {
    headless::xinit::init(app);
    lomira_ui::components::tooltip::xinit::init(app);
    new_conversation_input_section::xaction::init(app);
    conversation_input_section::xaction::init(app);
    lomira_ai_chat::testing::add_heading_face(app);
    app.set_asset_manager(std::make_shared<AppAssetManager>());
    radix_themes::xtheme::Theme radix;
    app.set_global(radix);
    app.set_global(lomira_ui::xtheme::Theme(lomira_ui::xtheme::ThemeVariant::Radix, radix,
                                            quillet_ui::xtheme::Theme().set_density(0)));
  }

  lomira_ai_chat::testing::DataHome home_;
  xruntime::testing::SettlingApp f_;
  // No database opens here: the writes a click hands over wait for it for
  // ever, so the runtime's work never keeps the program from idle.
  xruntime::testing::SettlingLoop::HeldRuntime no_database_ = f_.loop.hold_runtime();
  std::optional<WindowState> state_;
  std::optional<AppStateEntity> app_state_;
  std::optional<zuda::element::AnyView> page_;
  std::optional<zuda::testing::PointerScenario> scenario_;
  std::optional<lomira_ai_chat::testing::ShownToasts> shown_toasts_;
};

}  // namespace lomira_ai_chat::ai_chat::testing_support
