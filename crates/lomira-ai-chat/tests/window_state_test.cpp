/*
 * Drives the state of a chat window through a real window and main loop and checks how its parts
 * react to each other. Typed text passes from the text area to the message content of the
 * transient conversation, and a notified section change empties the text area, which in turn
 * updates that content. The Window helper owns the application, the open window and a listener
 * that writes down the text area's events, so tests can check both the resulting state and the
 * events that led to it. State is read and changed inside application updates.
 */
#include "lomira_ai_chat/xai_chat/window_state.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lomira_ai_chat/testing/chat_window.h"
#include "xlog/testing/log_capture.h"
#include "xruntime/testing/loop_app.h"
#include "zuda/app/app_manager.h"
#include "zuda/app/app_templates.h"
#include "zuda/window/window.h"

namespace lomira_ai_chat::xai_chat {
namespace {

using headless::text_input::TextInputEvent;
using ::testing::ElementsAre;
using xmodels::Conversation;
using xmodels::Message;
using xmodels::Thread;
using TextArea = headless::text_area::TextArea;

// A chat window on a real main loop, and what the window state's text area
// emitted, in order ("changed <text>", "focus").
struct Window {
  // Opens the window with a configuration whose sidebar width may be absent, then subscribes to
  // the text area. The listener reaches the text area through state(), so `opened` has to be set
  // up first.
  explicit Window(std::optional<float> sidebar_width = std::nullopt)
      : opened(testing::open_chat_window(f, f.update([&](zuda::App& app) {
          return app.new_entity<chat_app::AppConfigState>(
              [&](auto&) { return chat_app::AppConfigState{.ai_chat_sidebar_width = sidebar_width}; });
        }))),
        listening(f.update([&](zuda::App& app) {
          return app.subscribe<TextInputEvent>(
              state().read(app).conversation_input_text_area,
              [this](const auto&, const TextInputEvent& event, zuda::App&) {
                // An event that is not a change of text is recorded as "focus", whatever it
                // carries.
                const auto* changed = std::get_if<TextInputEvent::Changed>(&event.value);
                emitted.push_back(changed ? "changed " + std::string(changed->text.view()) : "focus");
              });
        })) {}

  // Goes through `opened`, so it must not be called after a test has reset that member.
  const zuda::Entity<AIChatWindowState>& state() const { return opened->state; }

  // Types `text` in place of what the input holds, as the keyboard does.
  void type(std::string_view text) {
    f.cell->borrow_mut()->update_window(opened->handle, [&](zuda::Window& window, zuda::App& app) {
      state().read(app).conversation_input_text_area.update(app, [&](TextArea& area, zuda::Context<TextArea>& cx) {
        // The range runs from 0 to the current length, so the old text is replaced as a whole:
        // typing over "draft" replaces 0 to 5. An empty `text` thus clears the input.
        const auto length = area.state_ref()->text.size();
        area.replace_text_in_range(xstd::Range{0, length}, text, window, cx);
      });
    });
  }
  // Sets the section and notifies it, as every switch of the section does.
  void show(std::uint8_t value) {
    f.update([&](zuda::App& app) {
      state().read(app).content_tab.update(app, [&](AIChatContentTab& tab, zuda::Context<AIChatContentTab>& cx) {
        tab.value = value;
        cx.notify();
      });
    });
  }
  std::optional<xstd::SharedString> message_content() {
    return f.update([&](zuda::App& app) {
      return state().read(app).transient_conversation_entity.read(app).message_content;
    });
  }

  // The order of these members matters. `opened` is built from `f`, and `listening` reads `opened`
  // and writes to `emitted`, so it comes last. Destruction runs the other way round: the listener
  // goes before the list it writes to, and the application goes last.
  xruntime::testing::LoopApp f;
  // Reset to let go of the state.
  std::optional<testing::ChatWindow> opened;
  std::vector<std::string> emitted;
  zuda::Subscription listening;
};

// Opens conversation 9 with threads 4 (messages 1 and 2), 5, and a second
// thread 4 (message 1).
void open_conversation(Window& w) {
  w.f.update([&](zuda::App& app) {
    const auto& window = w.state().read(app);
    auto with_messages = [&](std::int64_t id, std::vector<std::int64_t> message_ids) {
      zuda::model::VecEntity<Message> messages(app);
      for (const auto message_id : message_ids) messages.add_entity_object(Message{.id = message_id}, app);
      return Thread{.id = id, .message_vec_entity = std::move(messages)};
    };
    // This is a copy of the list object, yet the threads added through it appear in the open
    // conversation, as the lookup test shows.
    auto threads = window.conversation_entity.read(app).thread_vec_entity;
    threads.add_entity_object(with_messages(4, {1, 2}), app);
    threads.add_entity_object(with_messages(5, {}), app);
    threads.add_entity_object(with_messages(4, {1}), app);
    // The fields get values that differ from an empty conversation, so that a test can tell which
    // of them a section change resets and which it keeps.
    window.conversation_entity.update(app, [](Conversation& open, zuda::Context<Conversation>&) {
      open.id = 9;
      open.name = xstd::SharedString("kept while shown");
      open.provider_id = xstd::SharedString("p");
      open.is_temporary = true;
      open.is_web_search_enabled = true;
    });
  });
}

TEST(WindowState, TypedTextBecomesTheMessageAndAnEmptiedInputLeavesAnEmptyMessage) {
  xlog::testing::LogCapture capture;
  Window w;
  // Before anything is typed there is no message at all, which differs from the empty message that
  // remains after the input has been emptied.
  EXPECT_EQ(w.message_content(), std::nullopt);
  w.type("hello");
  EXPECT_EQ(w.message_content(), xstd::SharedString("hello"));
  w.type("");
  EXPECT_EQ(w.message_content(), xstd::SharedString(""));
  // The capture may hold other lines too, so the test asks just for these two.
  EXPECT_THAT(capture.messages(), ::testing::IsSupersetOf({"text=hello", "text="}));
}

TEST(WindowState, EverySectionChangeEmptiesTheInputAndOnlyANewConversationClosesTheOpenOne) {
  Window w;
  open_conversation(w);
  int cleared = 0;
  int conversation_notified = 0;
  // The subscriptions are returned and held in `watching` until the test ends. Their callbacks
  // write to the two counters by reference, and the counters are declared earlier so that they
  // outlive them.
  std::vector<zuda::Subscription> watching = w.f.update([&](zuda::App& app) {
    const auto& window = w.state().read(app);
    std::vector<zuda::Subscription> made;
    made.push_back(app.subscribe<zuda::model::VecEntityEvent<Thread>>(
        window.conversation_entity.read(app).thread_vec_entity.entity(),
        [&](const auto&, const zuda::model::VecEntityEvent<Thread>& event, zuda::App&) {
          if (std::holds_alternative<zuda::model::VecEntityEvent<Thread>::Clear>(event.change)) ++cleared;
        }));
    made.push_back(app.on_notify_entity(window.conversation_entity, [&](zuda::AppManager&) {
      ++conversation_notified;
      return true;
    }));
    return made;
  });

  // The welcome section, the conversation section and the same one again:
  // the input empties every time, the conversation stays open.
  for (const std::uint8_t section : {0, 2, 2}) {
    // Without new text the input would already be empty in the second and third rounds, and there
    // would be nothing to see.
    w.type("draft");
    // Typing has itself recorded "changed draft". Clearing the list leaves just what the section
    // change emits: one change to empty text and no focus event.
    w.emitted.clear();
    w.show(section);
    // Section 2 is shown twice in a row, so the input must be emptied by the notification even
    // when the value stays the same.
    EXPECT_THAT(w.emitted, ElementsAre("changed ")) << "section " << int(section);
    EXPECT_EQ(w.message_content(), xstd::SharedString("")) << "section " << int(section);
  }
  w.f.update([&](zuda::App& app) { EXPECT_EQ(w.state().read(app).conversation_entity.read(app).id, 9); });
  EXPECT_EQ(cleared, 0);

  w.type("draft");
  // Section 1 is the new conversation. It is the one value in this test that closes the open
  // conversation.
  w.show(1);
  EXPECT_EQ(w.message_content(), xstd::SharedString(""));
  w.f.update([&](zuda::App& app) {
    const auto& open = w.state().read(app).conversation_entity.read(app);
    // Closing sets the id to 0 and drops the name, the provider and the threads. The two flags
    // keep the true that open_conversation gave them.
    EXPECT_EQ(open.id, 0);
    EXPECT_FALSE(open.name);
    EXPECT_FALSE(open.provider_id);
    EXPECT_TRUE(open.thread_vec_entity.entities(app).empty());
    EXPECT_TRUE(open.is_temporary);
    EXPECT_TRUE(open.is_web_search_enabled);
  });
  // The thread list reports a single Clear, so its observers hear of the change once. The
  // conversation entity is changed without a notification, so code that watches that entity alone
  // is not told.
  EXPECT_EQ(cleared, 1);
  EXPECT_EQ(conversation_notified, 0);
}

TEST(WindowState, LookupsFindTheFirstMatchOfTheOpenConversationOnly) {
  Window w;
  // Puts the three lookups into one text, so that a failure shows them together. For thread 4 and
  // message 2 it reads "thread of 2, message 2".
  const auto found = [&](std::int64_t thread_id, std::int64_t message_id) {
    return w.f.update([&](zuda::App& app) {
      const AIChatWindowState& window = w.state().read(app);
      const Thread* thread = window.thread(thread_id, app);
      const Message* message = window.message(thread_id, message_id, app);
      const auto entity = window.message_entity(thread_id, message_id, app);
      // Which thread (by its message count), which message, and whether
      // the message's record and entity agree.
      std::string seen = thread == nullptr
                             ? "no thread"
                             : "thread of " + std::to_string(thread->message_vec_entity.entities(app).size());
      seen += message == nullptr ? ", no message" : ", message " + std::to_string(message->id);
      // Compares addresses, not contents: the record found by message() must be the very object
      // inside the entity found by message_entity(). Both must also be absent together.
      if (entity.has_value() != (message != nullptr) || (entity && &entity->read(app) != message)) seen += ", disagree";
      return seen;
    });
  };
  EXPECT_EQ(found(4, 1), "no thread, no message") << "no conversation open";

  open_conversation(w);
  // Two threads have the id 4, one with two messages and one with a single message. The 2 in the
  // text shows that the first was taken.
  EXPECT_EQ(found(4, 2), "thread of 2, message 2") << "the first thread 4";
  EXPECT_EQ(found(5, 1), "thread of 0, no message");
  EXPECT_EQ(found(6, 1), "no thread, no message");
}

TEST(WindowState, TheSidebarWidthComesFromTheConfigurationElse300Px) {
  // A separate window is opened for each width, as the configuration is handed over when the
  // window opens: absent gives 300, and 250 is taken as it is.
  for (const auto& [configured, expected] :
       {std::pair(std::optional<float>(), 300.0f), std::pair(std::optional(250.0f), 250.0f)}) {
    Window w(configured);
    w.f.update([&](zuda::App& app) { EXPECT_EQ(w.state().read(app).sidebar_width.read(app).value, expected); });
  }
}

TEST(WindowState, ClosingTheWindowReleasesTheState) {
  Window w;
  open_conversation(w);
  w.type("draft");
  w.show(2);
  // A weak handle lets the test ask later whether the state still exists without keeping it alive
  // itself.
  const zuda::WeakEntity<AIChatWindowState> weak = w.state().downgrade();
  // The handle is copied out first, because reset() destroys the object it is stored in and
  // closing the window still needs it.
  const auto handle = w.opened->handle;
  // Lets go of the strong handle held by the test; with it, the state would outlive the window.
  // w.listening stays subscribed to the text area, so the check also covers that such a
  // subscription does not hold the state.
  w.opened.reset();
  w.f.cell->borrow_mut()->update_window(handle, [](zuda::Window& window, zuda::App&) { window.remove(); });
  // An update with nothing in it gives the application one more pass after the removal, before the
  // weak handle is tried.
  w.f.update([](zuda::App&) {});
  EXPECT_FALSE(weak.upgrade());
}

TEST(WindowState, AToastIsShownLoggedAndStaysUntilClosed) {
  xlog::testing::LogCapture capture;
  Window w;
  w.f.update([&](zuda::App& app) {
    w.state().read(app).toaster.update(app, [](Toaster& toaster, zuda::Context<Toaster>& cx) {
      xtoaster(toaster, xstd::SharedString("Provide a key"), cx);
    });
  });
  w.f.update([&](zuda::App& app) {
    const auto toasts = w.state().read(app).toaster.read(app).toast_entities().entities(app);
    // Guards the uses of toasts[0] below. ASSERT_EQ leaves just this lambda, so the log check
    // after it runs either way.
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].read(app).state_ref()->message, "Provide a key");
    EXPECT_FALSE(toasts[0].read(app).state_ref()->timeout.has_value()) << "no timer closes it";
    EXPECT_TRUE(toasts[0].read(app).state_ref()->close_icon.has_value()) << "its X closes it";
  });
  EXPECT_THAT(capture.messages(), ::testing::Contains("toast: \"Provide a key\""));
}

}  // namespace
}  // namespace lomira_ai_chat::xai_chat
