/*
 * Steps that tests of the chat window share: opening a conversation, picking a model, writing in
 * the input, and reading back what the application holds. A step that acts sends real pointer or
 * key events and then, in most cases, waits first for the state to change and then for the window
 * to draw it, because the next click looks up its target in the last frame. The steps that return
 * an AssertionResult pass on the first failure, so a test sees which wait ran out. The readers
 * take the App from a caller already inside a wait or an update and do not turn the loop
 * themselves.
 */
#include "support/chat_steps.h"

#include <chrono>
#include <cstdint>
#include <future>

#include "lomira_ai_chat/testing/typing.h"
#include "lomira_ai_chat/xai_chat/conversation_input.h"
#include "lomira_ai_chat/xai_chat/conversation_input_animator.h"
#include "lomira_ai_chat/xai_chat/window_state.h"
#include "lomira_ui/xtheme/theme_state.h"
#include "zuda/app/app.h"
#include "zuda/app/app_manager.h"
#include "zuda/element/element_id.h"
#include "zuda/window/window.h"
#include "zuda_x11/testing/xclip.h"
#include "zuda_x11/testing/xtest_input.h"

namespace lomira_ai_chat::tests {

using namespace lomira_ai_chat::testing;

namespace {

// Whatever is drawn, once the window has drawn everything that changed.
bool anything(const zuda::window::Window&) { return true; }

::testing::AssertionResult new_conversation_page_drawn(AppInProcess& program) {
  // The tab in the state changes before the frame does, so the drawing is waited for separately.
  if (auto shown = program.serve_until("the new conversation page", [&](zuda::AppManager& manager) {
        return shown_page(program, manager.app()) == xai_chat::AIChatContentTab::NewConversation;
      });
      !shown) {
    return shown;
  }
  return program.serve_until_drawn("the new conversation page drawn", anything);
}

// Whether the input stands still: once a conversation shows, it slides from
// the middle of the page to the bottom and widens, and a click during the
// slide lands where it was.
bool input_at_rest(const AppInProcess& program, const zuda::App& app) {
  const xai_chat::ConversationInputAnimator& input = program.window_state().read(app).conversation_input_animator;
  // Step 0 is the input at rest in the middle, never played on the new
  // conversation page; step 1 moves it.
  const auto still = [&](const auto& animator_entity) {
    // No step, or step 0, counts as still. For a later step the scene has to be completed; a step
    // that has no scene has nothing to play and counts as still too.
    const auto& animator = animator_entity.read(app);
    if (!animator.step || static_cast<std::uint8_t>(*animator.step) == 0) return true;
    const auto scene = animator.scenes.find(*animator.step);
    return scene == animator.scenes.end() || scene->second.completed();
  };
  // The slide and the widening are separate animations, and either one moves the point a click
  // aims at.
  return still(input.top_animator) && still(input.width_animator);
}

}  // namespace

::testing::AssertionResult open_new_conversation(AppInProcess& program) {
  if (auto clicked = program.click({"NewConversation"}); !clicked) return clicked;
  return new_conversation_page_drawn(program);
}

::testing::AssertionResult new_conversation_by_keys(AppInProcess& program) {
  // The keys go to the window under the pointer when nothing manages the focus, so the pointer has
  // to be over the chat window.
  type_ctrl("n");
  return new_conversation_page_drawn(program);
}

::testing::AssertionResult model_on_offer(AppInProcess& program, std::string_view model_id) {
  return program.serve_until("the model on offer", [&](zuda::AppManager& manager) {
    const zuda::App& app = manager.app();
    for (const auto& model : *program.app_state().read(app).provider_model_vec_entity.read(app)) {
      if (model.model().id() == model_id) return true;
    }
    return false;
  });
}

::testing::AssertionResult pick_model(AppInProcess& program, zuda::testing::IdPath picker,
                                      std::string_view model_id) {
  // The list's backdrop comes and goes with it; another popper (a drawer)
  // may be open below it.
  std::size_t backdrops = 0;
  // Counted before the picker opens. With a drawer open the count is 1, rises to 2 with the list
  // and has to fall back to 1; waiting for 0 would never end.
  program.with_main_window([&](zuda::window::Window& window, zuda::App&) {
    backdrops = zuda::testing::element_count(window, {"PopperBackdrop"});
  });
  if (auto clicked = program.click(picker); !clicked) return clicked;
  // The list opens with its search field focused.
  if (auto listed = program.serve_until_drawn("the model list", [](const zuda::window::Window& window) {
        return zuda::testing::element_count(window, {"SelectEntries", 0u}) == 1;
      });
      !listed) {
    return listed;
  }
  // Typed without a click into the search field, which is why the wait above for the open list has
  // to come first.
  type_text(model_id);
  // Entry 0 present and entry 1 absent means exactly one match. An id that leaves two entries
  // makes this wait fail instead of letting the first one be picked by chance.
  if (auto found = program.serve_until_drawn("the model found", [](const zuda::window::Window& window) {
        return zuda::testing::element_count(window, {"SelectEntries", 0u}) == 1 &&
               zuda::testing::element_count(window, {"SelectEntries", 1u}) == 0;
      });
      !found) {
    return found;
  }
  if (auto picked = program.click({"SelectEntries", 0u}); !picked) return picked;
  // The list and its backdrop both have to be gone, or the backdrop could take the next click.
  return program.serve_until_drawn("the model list closed", [&](const zuda::window::Window& window) {
    return zuda::testing::element_count(window, {"SelectContent"}) == 0 &&
           zuda::testing::element_count(window, {"PopperBackdrop"}) == backdrops;
  });
}

::testing::AssertionResult choose_model(AppInProcess& program, std::string_view model_id) {
  // The models have to be there before the picker opens, since the search can only find what is on
  // offer.
  if (auto offered = model_on_offer(program, model_id); !offered) return offered;
  if (auto picked = pick_model(program, {"ProviderModelSelect", "ProviderModelSelectTrigger"}, model_id); !picked) {
    return picked;
  }
  return program.serve_until("the model chosen", [&](zuda::AppManager& manager) {
    const zuda::App& app = manager.app();
    // The choice is read from the thread not yet saved as a conversation; an unset model id counts
    // as not chosen yet.
    const auto& model = program.window_state().read(app).transient_thread_entity.read(app).model_id;
    return model && model->view() == model_id;
  });
}

::testing::AssertionResult click_into_input(AppInProcess& program) {
  // The order matters: first the animations end in the state, then a frame shows the input in its
  // final place, and only then is the target looked up in that frame.
  if (auto still = program.serve_until(
          "the input at rest", [&](zuda::AppManager& manager) { return input_at_rest(program, manager.app()); });
      !still) {
    return still;
  }
  if (auto drawn = program.serve_until_drawn("the input drawn at rest", anything); !drawn) return drawn;
  // The text area's element id is made from its entity id, which can only be read with the App. It
  // is copied out because click starts a window update of its own, which should not run inside
  // this one.
  zuda::element::ElementId area;
  program.with_main_window([&](zuda::window::Window&, zuda::App& app) {
    area = zuda::element::ElementId(program.window_state().read(app).conversation_input_text_area.entity_id());
  });
  return program.click({area});
}

::testing::AssertionResult write_in_input(AppInProcess& program, std::string_view text) {
  if (auto clicked = click_into_input(program); !clicked) return clicked;
  type_text(text);
  // The whole text has to match, so the input must be empty beforehand: with "a" already there,
  // typing "b" never gives "b". What it held last goes into the failure message.
  std::string held;
  if (auto typed = program.serve_until("the text in the input", [&](zuda::AppManager& manager) {
        held = input_text(program, manager.app());
        return held == text;
      });
      !typed) {
    return typed << "; it holds \"" << held << "\"";
  }
  return ::testing::AssertionSuccess();
}

void click_into_field(AppInProcess& program, zuda::AnyWindowHandle window,
                      const zuda::Entity<lomira_ui::components::TextField>& field) {
  // The bounds come from the field's own state, so the field has to have been laid out before this
  // is called.
  geometry::Bounds<geometry::Pixels> drawn;
  program.with_window(window, [&](zuda::window::Window&, zuda::App& app) { drawn = field.read(app).state_ref()->bounds; });
  program.click_at(window, drawn);
}

std::optional<std::string> clipboard_text(AppInProcess& program) {
  // xclip asks the selection's owner for the text, and that owner may be this very application.
  // The read therefore runs on another thread while this one keeps the loop turning; waiting here
  // without serving would leave the request unanswered.
  std::future<std::optional<std::string>> read =
      std::async(std::launch::async, [] { return zuda_x11::testing::xclip_output("UTF8_STRING"); });
  EXPECT_TRUE(program.serve_until("xclip's read", [&](zuda::AppManager&) {
    // A wait of zero only asks whether the result is there, so the loop is not held up.
    return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }));
  return read.get();
}

void press_enter() { zuda_x11::testing::XTestInput().type_key("Return"); }

// The raw value of the tab, to be compared with the constants of AIChatContentTab.
std::uint8_t shown_page(const AppInProcess& program, const zuda::App& app) {
  return program.window_state().read(app).content_tab.read(app).value;
}

std::string input_text(const AppInProcess& program, const zuda::App& app) {
  return std::string(
      program.window_state().read(app).conversation_input_text_area.read(app).state_ref()->text.view());
}

std::string field_text(const zuda::Entity<lomira_ui::components::TextField>& field, const zuda::App& app) {
  return std::string(field.read(app).state_ref()->text.view());
}

// No value means there is no thread at `position`; an empty list means the thread is there without
// messages. With two threads, positions 0 and 1 are valid and 2 gives no value.
std::optional<std::vector<xmodels::Message>> thread_messages(const AppInProcess& program, std::size_t position,
                                                             const zuda::App& app) {
  const auto threads = program.window_state().read(app).conversation_entity.read(app).thread_vec_entity.entities(app);
  if (position >= threads.size()) return std::nullopt;
  // The messages are copied, so the result can be used after the App is no longer at hand.
  std::vector<xmodels::Message> messages;
  for (const auto& message : threads[position].read(app).message_vec_entity.entities(app)) {
    messages.push_back(message.read(app));
  }
  return messages;
}

// A message without content and one with empty content both give an empty string.
std::string text_of(const xmodels::Message& message) {
  return message.content ? std::string(message.content->text().view()) : std::string();
}

bool dark_in_effect(const AppInProcess& program, const zuda::App& app) {
  return program.app_state().read(app).theme_state_entity.read(app).theme_mode() == xsystem::xtheme::ThemeMode::Dark;
}

// In the window's logical pixels, as of its last frame; no value when the element is not found, so
// a test can also ask whether something is shown.
std::optional<geometry::Bounds<geometry::Pixels>> in_main_window(AppInProcess& program, zuda::testing::IdPath ids) {
  std::optional<geometry::Bounds<geometry::Pixels>> bounds;
  program.with_main_window(
      [&](zuda::window::Window& window, zuda::App&) { bounds = zuda::testing::element_bounds(window, ids); });
  return bounds;
}

}  // namespace lomira_ai_chat::tests
