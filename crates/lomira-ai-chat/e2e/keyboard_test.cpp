// The program by keyboard alone, as a user who never reaches for the pointer:
// after the start not one pointer event, only keys through the X server.
// Where a step moves the focus, the window is compared with a reference
// image that shows the focused control's ring.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http_client/testing/reply.h"
#include "lomira_ai_chat/settings/settings_window.h"
#include "lomira_ai_chat/testing/local_providers.h"
#include "lomira_ai_chat/testing/program_run.h"
#include "lomira_ai_chat/testing/typing.h"
#include "support/app_in_process.h"
#include "support/chat_steps.h"
#include "support/settings_steps.h"
#include "support/window_pixels.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/window_manager.h"
#include "zuda/element/element_id.h"
#include "zuda/focus/focus_id.h"
#include "zuda/testing/element_locator.h"
#include "zuda/window/window.h"
#include "zuda_x11/testing/xtest_input.h"

namespace lomira_ai_chat::tests {

using namespace lomira_ai_chat::testing;

// The suite's sources are compiled in batches: this file's helpers keep to
// a namespace of their own.
namespace keyboard_only {
namespace {

using ::testing::HasSubstr;

constexpr std::string_view kQuestion = "What is the capital of France?";
constexpr std::string_view kAnswer = "Paris is the capital of France.";
constexpr std::string_view kEarlierAnswer = "The Seine flows through Paris.";
// Tab presses that reach any control of either window.
constexpr int kMostTabs = 40;

// A conversation of an earlier session, stored as the program stores one:
// the first in the table, so its sidebar entry is "ConversationPreviewButton-1".
void store_earlier_conversation() {
  {
    // The program makes its database; the rows go in once it has quit.
    ProgramRun earlier = ProgramRun::start({{"RUST_LOG", "lomira_ai_chat::xdb::init=debug"}});
    ASSERT_TRUE(earlier.wait_for_output("main db migrated")) << earlier.output();
    type_ctrl("q");
    ASSERT_EQ(earlier.wait(), 0) << earlier.output();
  }
  execute_sql(app_database_file(),
              "INSERT INTO conversations (name, created_at, updated_at) "
              "VALUES ('River of Paris', '2026-12-19 10:00:00', '2026-12-19 10:00:00');"
              "INSERT INTO threads (conversation_id, provider_id, model_id) VALUES (1, 'lm-studio', 'qwen3-8b');"
              "INSERT INTO messages (thread_id, role, content) "
              "VALUES (1, 'User', '\"Which river flows through Paris?\"'), (1, 'Assistant', '\"" +
                  std::string(kEarlierAnswer) + "\"')");
}

void press(std::string_view key) { zuda_x11::testing::XTestInput().type_key(key); }

void press_shift_tab() {
  zuda_x11::testing::XTestInput input;
  input.press_key("Shift_L");
  input.type_key("Tab");
  input.release_key("Shift_L");
}

// What a step expects the focus on: an element, by the end of its id path,
// or a text input, by its handle (a text input's element makes none).
class FocusTarget {
 public:
  using Handle = std::function<std::optional<zuda::focus::FocusId>(zuda::AppManager&)>;

  static FocusTarget element(std::string name, zuda::testing::IdPath ids) {
    std::vector<zuda::element::ElementId> path;
    for (const zuda::testing::PathId& id : ids) path.push_back(id.id);
    return FocusTarget(std::move(name), [path = std::move(path)](const zuda::window::Window& window, zuda::AppManager&) {
      const std::vector<zuda::element::ElementId> focused = zuda::testing::focused_element_ids(window);
      return focused.size() >= path.size() && std::equal(path.rbegin(), path.rend(), focused.rbegin());
    });
  }
  static FocusTarget input(std::string name, Handle handle) {
    return FocusTarget(std::move(name), [handle = std::move(handle)](const zuda::window::Window& window,
                                                                    zuda::AppManager& manager) {
      return window.focused().has_value() && window.focused() == handle(manager);
    });
  }

  const std::string& name() const { return name_; }
  // Whether the focus of `window` rests on the target.
  bool holds(zuda::AppManager& manager, zuda::AnyWindowHandle window) const {
    const zuda::window::Window* shown = manager.window_manager().window(window.id);
    return shown != nullptr && holds_(*shown, manager);
  }

 private:
  using Holds = std::function<bool(const zuda::window::Window&, zuda::AppManager&)>;
  FocusTarget(std::string name, Holds holds) : name_(std::move(name)), holds_(std::move(holds)) {}
  std::string name_;
  Holds holds_;
};

// Runs `look` on the application as it is: serve_until asks its condition
// before it serves a turn, and this one holds at once.
void look_now(AppInProcess& program, const std::function<void(zuda::AppManager&)>& look) {
  program.serve_until("a look", [&](zuda::AppManager& manager) {
    look(manager);
    return true;
  });
}

std::optional<zuda::focus::FocusId> focused_in(zuda::AppManager& manager, zuda::AnyWindowHandle handle) {
  const zuda::window::Window* window = manager.window_manager().window(handle.id);
  return window != nullptr ? window->focused() : std::nullopt;
}

bool anything(const zuda::window::Window&) { return true; }

// Waits until the focus rests on `target` and the window has drawn it.
::testing::AssertionResult focus_on(AppInProcess& program, zuda::AnyWindowHandle window, const FocusTarget& target) {
  if (auto held = program.serve_until("the focus on " + target.name(),
                                      [&](zuda::AppManager& manager) { return target.holds(manager, window); });
      !held) {
    return held;
  }
  return program.serve_until_drawn(window, "the focus on " + target.name() + " drawn", anything);
}

enum class Direction { Forward, Backward };

// Tab (or shift-Tab) a press at a time, each once the focus has moved on,
// until `target` holds the focus and the window has drawn it.
::testing::AssertionResult tab_to(AppInProcess& program, zuda::AnyWindowHandle window, const FocusTarget& target,
                                  Direction direction = Direction::Forward) {
  // The ids of each element the focus passed, for a failure.
  std::string passed;
  for (int presses = 0; presses < kMostTabs; ++presses) {
    std::optional<zuda::focus::FocusId> before;
    bool there = false;
    look_now(program, [&](zuda::AppManager& manager) {
      before = focused_in(manager, window);
      there = target.holds(manager, window);
      if (const zuda::window::Window* shown = manager.window_manager().window(window.id); shown && before) {
        const std::vector<zuda::element::ElementId> ids = zuda::testing::focused_element_ids(*shown);
        const std::size_t tail = std::min<std::size_t>(ids.size(), 2);
        passed += " " + zuda::testing::describe_id_path(std::span(ids).last(tail));
      }
    });
    if (there) return program.serve_until_drawn(window, "the focus on " + target.name() + " drawn", anything);
    if (direction == Direction::Forward) {
      press("Tab");
    } else {
      press_shift_tab();
    }
    if (auto moved = program.serve_until("the focus moved on towards " + target.name(),
                                         [&](zuda::AppManager& manager) {
                                           const auto now = focused_in(manager, window);
                                           return now.has_value() && now != before;
                                         });
        !moved) {
      return moved;
    }
  }
  return ::testing::AssertionFailure() << "Tab did not reach " << target.name() << "; it passed" << passed;
}

// The bodies of the chat requests the server received, in order.
std::vector<std::string> chat_requests(const http_client::testing::TestServer& server) {
  std::vector<std::string> bodies;
  for (const auto& request : server.requests()) {
    if (request.method == "POST") bodies.push_back(request.body);
  }
  return bodies;
}

std::vector<std::string> texts_of(const std::optional<std::vector<xmodels::Message>>& messages) {
  std::vector<std::string> texts;
  for (const xmodels::Message& message : messages.value_or(std::vector<xmodels::Message>{})) {
    texts.push_back(text_of(message));
  }
  return texts;
}

TEST(KeyboardOnly, StartsAConversationOpensTheEarlierOneCopiesItsReplyAndTurnsDarkWithoutThePointer) {
  LocalProviders providers;
  providers.list_lm_studio_models({"qwen3-8b", "gemma-3-4b"});
  http_client::testing::Gate rest_of_reply;
  providers.lm_studio_replies(kAnswer, rest_of_reply);
  write_app_config(providers.config());
  store_earlier_conversation();
  if (HasFatalFailure()) return;
  // The pointer goes to the window's corner as it opens, and stays there.
  AppInProcess program;
  const zuda::AnyWindowHandle chat = program.main_window();
  const auto input = FocusTarget::input("the input", [&](zuda::AppManager& manager) {
    const zuda::App& app = manager.app();
    return std::optional(program.window_state().read(app).conversation_input_text_area.read(app).focus_handle().focus_id());
  });

  // ctrl-n, then Tab into the input and the question typed there.
  ASSERT_TRUE(new_conversation_by_keys(program));
  ASSERT_TRUE(tab_to(program, chat, input));
  type_text(kQuestion);
  ASSERT_TRUE(program.serve_until("the question in the input", [&](zuda::AppManager& manager) {
    return input_text(program, manager.app()) == kQuestion;
  }));

  // The model picker: Tab to its trigger, Space opens the list (Enter
  // anywhere in the input sends) with its search field focused, the model's
  // name leaves one row, Down highlights it and Enter picks it; the focus
  // goes back to the trigger.
  const auto trigger = FocusTarget::element("the model picker", {"ProviderModelSelectTrigger"});
  ASSERT_TRUE(model_on_offer(program, "qwen3-8b"));
  ASSERT_TRUE(tab_to(program, chat, trigger));
  press("space");
  ASSERT_TRUE(program.serve_until_drawn("the model list", [](const zuda::window::Window& window) {
    return zuda::testing::element_count(window, {"SelectEntries", 0u}) == 1;
  }));
  type_text("qwen3-8b");
  ASSERT_TRUE(program.serve_until_drawn("the model found", [](const zuda::window::Window& window) {
    return zuda::testing::element_count(window, {"SelectEntries", 0u}) == 1 &&
           zuda::testing::element_count(window, {"SelectEntries", 1u}) == 0;
  }));
  press("Down");
  press("Return");
  ASSERT_TRUE(program.serve_until("the model chosen", [&](zuda::AppManager& manager) {
    const auto& model = program.window_state().read(manager.app()).transient_thread_entity.read(manager.app()).model_id;
    return model && model->view() == "qwen3-8b";
  }));
  ASSERT_TRUE(program.serve_until_drawn("the model list closed", [](const zuda::window::Window& window) {
    return zuda::testing::element_count(window, {"SelectContent"}) == 0;
  }));
  ASSERT_TRUE(focus_on(program, chat, trigger));
  EXPECT_TRUE(program.matches_reference("keyboard_model_chosen"));

  // Tab to Send, whose ring shows on its solid face; Enter sends.
  ASSERT_TRUE(tab_to(program, chat, FocusTarget::element("Send", {"Send"})));
  EXPECT_TRUE(program.matches_reference("keyboard_send_focused"));
  press("Return");
  ASSERT_TRUE(program.serve_until("the chat request", [&](zuda::AppManager&) {
    return chat_requests(providers.lm_studio).size() == 1;
  }));
  EXPECT_THAT(chat_requests(providers.lm_studio)[0], HasSubstr(kQuestion));
  // The title the program asks for once the reply has ended.
  providers.lm_studio_replies("Capital of France");
  rest_of_reply.open();
  ASSERT_TRUE(program.serve_until("the whole reply", [&](zuda::AppManager& manager) {
    return texts_of(thread_messages(program, 0, manager.app())) ==
           std::vector<std::string>{std::string(kQuestion), std::string(kAnswer)};
  }));
  ASSERT_TRUE(program.serve_until("the conversation named", [&](zuda::AppManager& manager) {
    const zuda::App& app = manager.app();
    const auto previews = program.window_state().read(app).conversation_preview_vec_entity.entities(app);
    return previews.size() == 2 && previews[0].read(app).name == xstd::SharedString("Capital of France");
  }));
  EXPECT_EQ(query_text(app_database_file(), "SELECT name FROM conversations WHERE id = 2"), "Capital of France");
  EXPECT_THAT(query_text(app_database_file(), "SELECT content FROM messages WHERE thread_id = 2 AND role = 'Assistant'")
                  .value_or(""),
              HasSubstr(kAnswer));

  // Tab to the title bar's sidebar button, Enter opens the sidebar, Tab
  // goes on into it to the earlier conversation's entry.
  ASSERT_TRUE(tab_to(program, chat, FocusTarget::element("the sidebar button", {"Sidebar"})));
  press("Return");
  ASSERT_TRUE(program.serve_until("the sidebar open", [&](zuda::AppManager& manager) {
    const zuda::App& app = manager.app();
    return program.chat_window().read(app).sidebar.read(app).search_text_field.read(app).state_ref()->bounds.size.width.value >
           100.0f;
  }));
  const zuda::element::ElementId earlier_entry(std::string("ConversationPreviewButton-1"));
  ASSERT_TRUE(tab_to(program, chat, FocusTarget::element("the earlier conversation", {earlier_entry, std::size_t{1}})));
  EXPECT_TRUE(program.matches_reference("keyboard_earlier_conversation_focused"));

  // Enter opens it; Tab goes on to its reply's first action, Copy, and
  // Enter copies the reply for other programs.
  press("Return");
  ASSERT_TRUE(program.serve_until("the earlier conversation open", [&](zuda::AppManager& manager) {
    return texts_of(thread_messages(program, 0, manager.app())) ==
           std::vector<std::string>{"Which river flows through Paris?", std::string(kEarlierAnswer)};
  }));
  // The reply's actions carry its message's id, 2.
  ASSERT_TRUE(program.serve_until_drawn("its reply's actions", [](const zuda::window::Window& window) {
    return zuda::testing::element_count(window, {2u, "CopyMessage"}) == 1;
  }));
  ASSERT_TRUE(tab_to(program, chat, FocusTarget::element("the reply's Copy", {2u, "CopyMessage"})));
  EXPECT_TRUE(program.matches_reference("keyboard_copy_focused"));
  press("Return");
  EXPECT_EQ(clipboard_text(program), kEarlierAnswer);

  // Back to the title bar's settings button; Enter opens the settings
  // window, which takes the keys.
  ASSERT_TRUE(tab_to(program, chat, FocusTarget::element("the settings button", {"Settings"}), Direction::Backward));
  press("Return");
  std::optional<zuda::AnyWindowHandle> settings;
  ASSERT_TRUE(program.serve_until("the settings window", [&](zuda::AppManager& manager) {
    settings = program.app_state().read(manager.app()).settings_window_handle;
    return settings.has_value();
  }));
  ASSERT_TRUE(program.serve_until_drawn(*settings, "the settings window's first frame",
                                        [](const zuda::window::Window& window) {
                                          return !window.rendered_frame().hitbox_inserters.empty();
                                        }));
  // The window asks for the keyboard as it opens; the keys typed from here
  // on go to it once the server has given it.
  ASSERT_TRUE(program.serve_until("the settings window active", [&](zuda::AppManager& manager) {
    return manager.active_window_handle() == settings;
  }));

  // Tab to the AI Providers tab, Enter shows its page, Tab goes on to the
  // OpenAI key field.
  ASSERT_TRUE(tab_to(program, *settings, FocusTarget::element("the AI Providers tab", {"AI Providers"})));
  press("Return");
  ASSERT_TRUE(program.serve_until_drawn(*settings, "the OpenAI entry", [](const zuda::window::Window& window) {
    return zuda::testing::element_count(window, {"OpenAI", "Save"}) == 1;
  }));
  const auto key_field = FocusTarget::input("the OpenAI key field", [&](zuda::AppManager& manager) {
    const auto form = open_ai_form(manager, *settings);
    return form ? std::optional(form->api_key_field->read(manager.app()).state()->borrow()->focus_handle.focus_id())
                : std::nullopt;
  });
  ASSERT_TRUE(tab_to(program, *settings, key_field));
  // The page's scrollbar shows for a second once the page does; the image
  // is of the page after it, as the user goes on to see it.
  ASSERT_TRUE(program.serve_until_pixels(*settings, "the scrollbar hidden", [](const zuda_gl::RgbaImage& image) {
    return pixel_hex(image, 791, 100) == pixel_hex(image, 775, 100);
  }));
  EXPECT_TRUE(program.matches_reference(*settings, "keyboard_provider_key_focused"));

  // Back to the General tab, Enter shows its page; Tab to the appearance
  // select, Enter opens it on the current choice, System, Up goes to Dark
  // and Enter chooses it.
  ASSERT_TRUE(tab_to(program, *settings, FocusTarget::element("the General tab", {"General"}), Direction::Backward));
  press("Return");
  const auto appearance = FocusTarget::element("the appearance select", {"SelectTrigger"});
  ASSERT_TRUE(program.serve_until_drawn(*settings, "the General page", [](const zuda::window::Window& window) {
    return zuda::testing::element_count(window, {"SelectTrigger"}) == 1;
  }));
  ASSERT_TRUE(tab_to(program, *settings, appearance));
  press("Return");
  ASSERT_TRUE(program.serve_until_drawn(*settings, "the appearance list", [](const zuda::window::Window& window) {
    return zuda::testing::element_count(window, {"SelectContent"}) == 1;
  }));
  press("Up");
  press("Return");
  ASSERT_TRUE(program.serve_until("the dark theme", [&](zuda::AppManager& manager) {
    return dark_in_effect(program, manager.app());
  }));
  ASSERT_TRUE(program.serve_until("DARK saved", [](zuda::AppManager&) {
    const std::optional<chat_app::AppConfigState> config = saved_app_config();
    return config && config->app_theme_mode == xsystem::xtheme::AppThemeMode::Dark;
  }));
  ASSERT_TRUE(focus_on(program, *settings, appearance));
  EXPECT_TRUE(program.matches_reference(*settings, "keyboard_appearance_dark"));

  // ctrl-w closes the settings window; the chat window, dark now, keeps its
  // focus on the settings button.
  type_ctrl("w");
  ASSERT_TRUE(program.serve_until("the settings window closed", [&](zuda::AppManager& manager) {
    return !program.app_state().read(manager.app()).settings_window_handle;
  }));
  ASSERT_TRUE(focus_on(program, chat, FocusTarget::element("the settings button", {"Settings"})));
  EXPECT_TRUE(program.matches_reference("keyboard_settings_closed"));
  EXPECT_FALSE(program.quit_seen());
}

}  // namespace
}  // namespace keyboard_only
}  // namespace lomira_ai_chat::tests
