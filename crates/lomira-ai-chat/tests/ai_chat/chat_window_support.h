#pragma once

// The whole chat window, as start-up opens it, in a window of the test
// platform over a real database: the application's themes and components,
// the window root, and a local server standing in for the release service
// and the providers that publish their models. The test drives it as a
// user would: it finds controls by their id path, clicks them and presses
// keys, each followed by settle(): the program runs until it is idle (the
// runtime's work under way included), then a frame. serve_until runs it
// until what the test expects holds, the virtual clock moving to the next
// timer whenever the program is idle (chat_app.h).

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "headless/xinit/init.h"
#include "http_client/app_client.h"
#include "http_client/testing/test_server.h"
#include "lomira_ai_chat/ai_chat/ai_chat_window.h"
#include "lomira_ai_chat/ai_chat/conversation_input_section/conversation_input_section.h"
#include "lomira_ai_chat/ai_chat/new_conversation_input_section/new_conversation_input_section.h"
#include "lomira_ai_chat/app_asset_manager.h"
#include "lomira_ai_chat/chat_app/app_state.h"
#include "lomira_ai_chat/testing/chat_app.h"
#include "lomira_ai_chat/testing/heading_face.h"
#include "lomira_ai_chat/xai_chat/conversation_input.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ui/rich_text/files_folder.h"
#include "lomira_ui/window_root.h"
#include "lomira_ui/xinit/init.h"
#include "lomira_ui/xtheme/theme.h"
#include "quillet_ui/xtheme/theme.h"
#include "radix_themes/xtheme/theme.h"
#include "stream_http_client/stream_http_client.h"
#include "syntax/syntax_manager.h"
#include "syntax/syntax_theme.h"
#include "xkeychain/keychain.h"
#include "xupdate/update_manager.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/components/window_root.h"
#include "zuda/element/any_view.h"
#include "zuda/keymap/keymap.h"
#include "zuda/keyboard/keystroke.h"
#include "zuda/mouse/mouse_event.h"
#include "zuda/testing/element_locator.h"
#include "zuda/testing/test_platform.h"
#include "zuda/testing/test_window.h"
#include "zuda/window/window_builder.h"

namespace lomira_ai_chat::ai_chat::testing_support {

using zuda::App;

class ChatWindowScene {
 public:
  using Seed = std::function<void(testing::ChatApp&)>;

  // The credential store's prefix, as start-up installs it.
  static constexpr std::string_view kKeychainPrefix = "lomira-ai-chat";

  // `seed` runs once the database is open, before the window opens (rows an
  // earlier run left).
  explicit ChatWindowScene(const Seed& seed = {}) {
    f.start_http_client(*client);
    if (seed) seed(f);
    auto opened = f.cell->borrow_mut()->update_app([&](zuda::AppManager& manager) {
      install_globals(manager.app());
      lomira_ui::xinit::init(manager);
      manager.app().add_key_bindings(xaction::key_bindings());
      new_conversation_input_section::xaction::init(manager.app());
      conversation_input_section::xaction::init(manager.app());
      return manager.new_window(zuda::window::WindowBuilder(
          xstd::TypeId::of<zuda::components::WindowRoot>(),
          [this](zuda::window::Window& window, App& app) -> zuda::element::AnyView {
            view = ai_chat_window_entity(*app_state, window, app);
            return lomira_ui::window_root_entity("IBM Plex Sans", zuda::element::AnyView(*view), window, app);
          }));
    });
    EXPECT_TRUE(opened.has_value());
    handle = opened.value();
    state = f.update([&](App& app) { return view->read(app).state; });
    draw();
  }

  testing::ChatApp f{testing::ChatApp::kVirtualTime};
  http_client::testing::TestServer server;
  std::shared_ptr<stream_http_client::StreamHttpClient> client =
      std::make_shared<stream_http_client::StreamHttpClient>(
          stream_http_client::StreamHttpClient::new_from_timeout(std::chrono::seconds(30)));
  std::optional<zuda::Entity<chat_app::AppState>> app_state;
  std::optional<zuda::Entity<AIChatWindow>> view;
  std::optional<zuda::Entity<xai_chat::AIChatWindowState>> state;
  std::optional<zuda::AnyWindowHandle> handle;

  zuda::testing::TestWindow& native() { return *f.platform->window(*handle); }

  template <typename F>
  auto in_window(F&& fn) {
    return *f.cell->borrow_mut()->update_window(*handle, std::forward<F>(fn));
  }

  // Draws a frame now, whether or not something changed.
  void draw() { native().simulate_request_frame(true); }
  // The program runs until it is idle, then a frame.
  void settle() {
    EXPECT_TRUE(f.settle()) << "the program did not settle";
    draw();
  }

  std::optional<geometry::Bounds<geometry::Pixels>> bounds(zuda::testing::IdPath ids) {
    return in_window([&](zuda::window::Window& window, App&) { return zuda::testing::element_bounds(window, ids); });
  }
  // The sidebar's search field takes the focus, as a click on it gives.
  void focus_search() {
    in_window([&](zuda::window::Window& window, App& app) {
      const auto sidebar = view->read(app).sidebar;
      window.focus(sidebar.read(app).search_text_field.read(app).state()->borrow()->focus_handle);
      return 0;
    });
    settle();
  }

  // Whether the drawn frame holds an element whose id path ends with `ids`.
  bool shown(zuda::testing::IdPath ids) {
    std::vector<zuda::element::ElementId> tail;
    for (const auto& id : ids) tail.push_back(id.id);
    return in_window([&](zuda::window::Window& window, App&) {
      for (const auto& path : window.rendered_frame().hitbox_inserters) {
        const auto whole = path.ids();
        if (whole.size() >= tail.size() && std::equal(tail.begin(), tail.end(), whole.end() - std::ptrdiff_t(tail.size()))) {
          return true;
        }
      }
      return false;
    });
  }

  // The section the content area shows (an xai_chat::AIChatContentTab value).
  std::uint8_t content_tab() {
    return f.update([&](App& app) { return state->read(app).content_tab.read(app).value; });
  }

  // A press and release at the centre of the control, then a frame.
  void click(zuda::testing::IdPath ids, zuda::mouse::MouseButton button = zuda::mouse::MouseButton::Left) {
    const auto found = bounds(ids);
    ASSERT_TRUE(found.has_value());
    const geometry::Point<geometry::Pixels> at{found->origin.x + found->size.width * 0.5f,
                                               found->origin.y + found->size.height * 0.5f};
    zuda::mouse::MouseMoveEvent move;
    move.position = at;
    (void)native().simulate_input(move);
    zuda::mouse::MouseDownEvent down;
    down.button = button;
    down.position = at;
    down.click_count = 1;
    (void)native().simulate_input(down);
    zuda::mouse::MouseUpEvent up;
    up.button = button;
    up.position = at;
    up.click_count = 1;
    (void)native().simulate_input(up);
    settle();
  }

  void key(std::string_view keystroke) {
    const auto parsed = zuda::keyboard::Keystroke::parse(keystroke);
    ASSERT_TRUE(parsed.has_value());
    (void)native().simulate_input(zuda::keyboard::KeyDownEvent{.keystroke = *parsed});
    (void)native().simulate_input(zuda::keyboard::KeyUpEvent{.keystroke = *parsed});
    settle();
  }

  // Runs the program until `holds` (asked between rounds of work, outside
  // any update, each time after a frame); false after the bound that only
  // stops a hanging test.
  [[nodiscard]] bool serve_until(const std::function<bool()>& holds) {
    draw();
    if (holds()) return true;
    return f.loop.run_until(
        [&] {
          draw();
          return holds();
        },
        testing::ChatApp::kBound);
  }
  // Frames every 16 ms of the virtual clock for `duration`, the program
  // settled before each.
  void play(std::chrono::milliseconds duration) {
    settle();
    for (std::chrono::milliseconds elapsed{0}; elapsed < duration; elapsed += std::chrono::milliseconds(16)) {
      EXPECT_TRUE(f.loop.advance_clock(std::chrono::milliseconds(16))) << "the program did not settle";
      draw();
    }
  }

 private:
  void install_globals(App& app) {
    headless::xinit::init(app);
    xkeychain::init(kKeychainPrefix, app);
    lomira_ai_chat::testing::add_heading_face(app);
    app.set_asset_manager(std::make_shared<AppAssetManager>());
    radix_themes::xtheme::Theme radix;
    app.set_global(radix);
    app.set_global(quillet_ui::xtheme::Theme().set_density(0));
    app.set_global(lomira_ui::xtheme::Theme(lomira_ui::xtheme::ThemeVariant::Radix, radix,
                                            quillet_ui::xtheme::Theme().set_density(0)));
    app.set_global(syntax::SyntaxManager::make(syntax::light_syntax_theme()));
    lomira_ui::rich_text::init_files_folder(f.home.app_dir() / "files", app);
    http_client::init(app, client);
    app_state = chat_app::app_state_entity(client, app);
    const chat_app::AppState& shared = app_state->read(app);
    xupdate::UpdateOptions options;
    options.release_service = server.url("");
    options.tests_only_http_origin = server.url("");
    xupdate::init(shared.update_state_entity, client, app, std::move(options));
    for (const auto& provider : {shared.open_router_provider_entity, shared.lm_studio_provider_entity,
                                 shared.ollama_provider_entity}) {
      ai::provider::save_api_base(app, provider, xstd::SharedString(server.url("")));
    }
  }
};

}  // namespace lomira_ai_chat::ai_chat::testing_support
